// A real-world M3U playlist against the local demo provider: a channel whose server answers only
// to the user agent and referrer the playlist names plays, from the channel list and from History.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';

type HostWindow = Window & { tavio: { host: { invoke(name: string, args?: unknown): Promise<unknown> } } };

let provider: DemoProvider;
let app: RunningApp;
let page: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 60, vod: 4, series: 2, cors: true });
  app = await launchApp();
  page = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

function loadsShown(): number {
  return app.log().split('[mpv] video child shown at FILE_LOADED').length - 1;
}

async function waitFor(test: () => boolean, what: string, timeoutMs = 20_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!test()) {
    if (Date.now() > deadline) throw new Error(`never: ${what}`);
    await new Promise((wake) => setTimeout(wake, 100));
  }
}

describe('a playlist channel that needs its headers', () => {
  it('plays with the user agent and referrer its entry names, also again from History', async () => {
    const link = `${provider.url}/world/playlist.m3u`;
    const record = { id: 'world', source_type: 'm3u', name: 'World', url: link, m3u_url: link, m3u_text: '' };
    await page.evaluate(
      (keys) => {
        localStorage.clear();
        sessionStorage.clear();
        for (const [key, value] of Object.entries(keys)) localStorage.setItem(key, value);
      },
      {
        iptv_playlists: JSON.stringify([record]),
        iptv_active_playlist: 'world',
        iptv_url: link,
        iptv_user: '',
        iptv_pass: '',
      },
    );
    await page.goto('app://tavio/browse');
    await page.waitForSelector('.grid .card');
    // The first group holds the guarded channels; its first one names its headers in attributes.
    const before = loadsShown();
    await page.click('.grid .card');
    await page.waitForFunction(() => location.pathname === '/player');
    const options = JSON.parse((await page.evaluate(() => localStorage.getItem('stream_options'))) ?? 'null');
    expect(options).toMatchObject({ userAgent: 'TavioDemo/1.0 (Guarded, like Gecko)' });
    await waitFor(() => loadsShown() > before, 'the guarded stream opened');

    // A new engine instance reports its first opened file again.
    await page.evaluate(() => (window as unknown as HostWindow).tavio.host.invoke('mpv_stop', {}));
    await page.evaluate(() => localStorage.setItem('nav_section', 'history'));
    await page.goto('app://tavio/browse');
    await page.waitForSelector('.grid .card');
    const again = loadsShown();
    await page.click('.grid .card');
    await page.waitForFunction(() => location.pathname === '/player');
    await waitFor(() => loadsShown() > again, 'the guarded stream opened from History');
  });
});
