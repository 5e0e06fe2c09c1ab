// Live captions through the real application and the real sidecar: a film that speaks plays into
// a private sound server, captions are turned on in the overlay, the spoken words appear as the
// caption line over the picture, and captions are back on in the next play.
import { rmSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { SENTENCES, spokenMediaDirectory, startSoundServer, type SoundServer } from './support/speech';
import { waitUntil } from './player.support';

const FILM = { id: '1000001', ext: 'mkv' };
const SPOKEN_WORDS = new Set(
  SENTENCES.join(' ')
    .toLowerCase()
    .match(/[a-z]+/g),
);

let sound: SoundServer;
let mediaDirectory: string;
let provider: DemoProvider;
let app: RunningApp;
let main: Page;

beforeAll(async () => {
  sound = await startSoundServer();
  mediaDirectory = await spokenMediaDirectory(90);
  provider = await startDemoProvider({ port: 0, mediaDirectory });
  // The engine plays into the test's sound server, where the sidecar hears it.
  app = await launchApp({ env: sound.env });
  main = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
  sound?.stop();
  if (mediaDirectory) rmSync(mediaDirectory, { recursive: true, force: true });
});

let lastOverlay: Page | null = null;

async function play(): Promise<Page> {
  // The play before ends as leaving the player would end it; the captions sidecar stays.
  await main.evaluate(async () => {
    const host = (window as unknown as { tavio?: { host: { invoke(name: string): Promise<unknown> } } }).tavio?.host;
    if (host) await Promise.allSettled([host.invoke('mpv_stop'), host.invoke('pctl_close')]);
  });
  await main.evaluate(
    (values) => {
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    },
    {
      iptv_url: provider.url,
      iptv_user: provider.user,
      iptv_pass: provider.pass,
      stream_url: `${provider.url}/movie/${provider.user}/${provider.pass}/${FILM.id}.${FILM.ext}`,
      stream_name: 'Evening News — Repeat',
      stream_section: 'vod',
      stream_id: FILM.id,
      stream_ext: FILM.ext,
    },
  );
  await main.goto('app://tavio/player');
  let overlay: Page | null = null;
  await waitUntil(
    async () => {
      overlay = await app.page('pctl', 5_000).catch(() => null);
      return overlay !== null && overlay !== lastOverlay && !overlay.isClosed();
    },
    30_000,
    'the overlay of the new play',
  );
  lastOverlay = overlay;
  return overlay!;
}

/** The caption line's text once it shows at least `count` of the spoken words. */
async function spokenLine(overlay: Page, count: number): Promise<string> {
  let text = '';
  await waitUntil(
    async () => {
      text = await overlay.$eval('.pctl-caption-line', (line) =>
        (line as HTMLElement).hidden ? '' : (line.textContent ?? ''),
      );
      return (text.toLowerCase().match(/[a-z]+/g) ?? []).filter((word) => SPOKEN_WORDS.has(word)).length >= count;
    },
    90_000,
    'a caption line with the spoken words',
  );
  return text;
}

describe('live captions', () => {
  it('shows the spoken words over the film and stays on in the next play', async () => {
    const first = await play();
    await first.waitForSelector('.pctl-menu-subtitles .pctl-cc-entry', { timeout: 30_000 });
    await first.evaluate(() => {
      document.querySelector<HTMLElement>('.pctl-cc')!.click();
      document.querySelector<HTMLElement>('.pctl-cc-entry')!.click();
    });
    await first.waitForSelector('.pctl-cc-panel:not([hidden])');
    await first.evaluate(() => {
      const items = [...document.querySelectorAll<HTMLElement>('.pctl-cc-targets .pctl-menu-item')];
      items.find((item) => item.textContent?.includes('Transcribe only'))!.click();
    });
    const line = await spokenLine(first, 3);
    expect(line.length).toBeGreaterThan(0);
    expect(await first.evaluate(() => localStorage.getItem('cc_enabled'))).toBe('1');
    expect(app.log()).not.toContain('captions_start failed');

    const second = await play();
    await spokenLine(second, 3);
    expect(await second.$eval('.pctl-cc-entry', (entry) => entry.textContent)).toContain('Transcribe only');
    // The sidecar of the first play is still the one running.
    const running = await second.evaluate(() =>
      (window as unknown as { tavio: { host: { invoke(name: string): Promise<unknown> } } }).tavio.host.invoke(
        'captions_running',
      ),
    );
    expect(running).toBe(true);
  });
});
