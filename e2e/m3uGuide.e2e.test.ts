// A real-world M3U playlist's own guide and catch-up against the local demo provider with the real
// engine: the guide named in its #EXTM3U line fills the guide view, a past programme of a
// catch-up channel plays from the address the channel's attributes describe, and live rewind of
// such a channel reaches into that archive.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import {
  playWatcher,
  colourful,
  mainWindowArea,
  pixelShare,
  screenPixels,
  videoPatch,
  waitForTime,
  waitUntil,
} from './player.support';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { replaceStores } from './support/stores';

let provider: DemoProvider;
let app: RunningApp;
let main: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 60, vod: 4, series: 2, cors: true });
  const home = mkdtempSync(join(tmpdir(), 'tavio-home-'));
  writeFileSync(join(home, '.asoundrc'), 'pcm.!default { type null }\n');
  app = await launchApp({ home });
  main = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

async function openPlaylist(view: 'table' | 'grid'): Promise<void> {
  await main.evaluate(async () => {
    const host = (window as unknown as { tavio?: { host: { invoke(name: string): Promise<unknown> } } }).tavio?.host;
    if (host) await Promise.allSettled([host.invoke('mpv_stop'), host.invoke('pctl_close')]);
  });
  const link = `${provider.url}/world/playlist.m3u`;
  const record = { id: 'world', source_type: 'm3u', name: 'World', url: link, m3u_url: link, m3u_text: '' };
  await replaceStores(main, {
    iptv_playlists: JSON.stringify([record]),
    iptv_active_playlist: 'world',
    iptv_url: link,
    iptv_user: '',
    iptv_pass: '',
    iptv_view: view,
    nav_section: 'live',
  });
  await main.goto('app://tavio/browse');
  await main.waitForSelector('.guide-row, .grid .card');
  // Every group: the catch-up channels are not in the first one.
  await main.waitForSelector('.cat-entry.cat-all');
  await main.click('.cat-entry.cat-all');
}

/** The player page and the overlay of the play that is starting now. */
const playing = playWatcher(() => app);

/** Stream id of the playlist's first catch-up channel (its archive has a `catchup-source` of its own). */
async function firstCatchupChannel(): Promise<string> {
  const playlist = await (await fetch(`${provider.url}/world/playlist.m3u`)).text();
  return /catchup-source="[^"]*\/world\/archive\/(\d+)\.ts/.exec(playlist)![1]!;
}

async function pictureShown(): Promise<void> {
  const area = mainWindowArea(app);
  await waitUntil(() => pixelShare(screenPixels(videoPatch(area)), colourful) > 0.4, 20_000, 'the picture');
}

describe("a playlist's own guide and catch-up", () => {
  it('fills the guide from the address in the playlist and plays a past programme from the archive', async () => {
    const id = await firstCatchupChannel();
    await openPlaylist('table');
    await waitUntil(
      () => main.evaluate(() => document.querySelectorAll('.guide-row[data-filled="1"]').length >= 3),
      30_000,
      'rows filled from the playlist guide',
    );
    // The guide draws the last half hour only. The first programme drawn for the first catch-up
    // channel (in file order after three guarded ones) began when the one before it ended: the
    // page's clock is set a minute after that, so an ended programme is drawn and can be played.
    const startMs = await main.evaluate(() => {
      const block = document.querySelectorAll('.guide-row')[3]!.querySelector<HTMLElement>('.guide-programme')!;
      const [hours, minutes] = block.title.split('\n')[1]!.split(' – ')[0]!.split(':').map(Number);
      const date = new Date();
      date.setHours(hours!, minutes!, 0, 0);
      if (date.getTime() > Date.now()) date.setDate(date.getDate() - 1);
      return date.getTime();
    });
    await main.evaluateOnNewDocument(
      (shift: number) => {
        const real = Date.now.bind(Date);
        Date.now = () => real() - shift;
      },
      Date.now() - (startMs + 60_000),
    );
    await openPlaylist('table');
    // In file order, three guarded channels come first, then the first catch-up one.
    await main.waitForFunction(() => !!document.querySelectorAll('.guide-row')[3]?.querySelector('.catchable'), {
      timeout: 30_000,
    });
    await main.evaluate(() => {
      const blocks = document.querySelectorAll('.guide-row')[3]!.querySelectorAll<HTMLElement>('.catchable');
      blocks[blocks.length - 1]!.click();
    });
    const { player, overlay } = await playing();
    expect(await player.evaluate(() => localStorage.getItem('stream_section'))).toBe('catchup');
    const address = (await player.evaluate(() => localStorage.getItem('stream_url'))) ?? '';
    expect(address).toMatch(new RegExp(`/world/archive/${id}\\.ts\\?start=\\d+&end=\\d+$`));
    await waitForTime(overlay, (event) => event.pos > 0.5, 30_000);
    await pictureShown();
  });

  it('rewinds a catch-up channel played live into the archive its attributes describe', async () => {
    await openPlaylist('grid');
    const id = await firstCatchupChannel();
    const source = `${provider.url}/world/archive/${id}.ts?start={utc}&end={utcend}`;
    await main.evaluate(
      (item) =>
        (window as unknown as { tavioBrowse: { play(item: unknown, history: boolean): void } }).tavioBrowse.play(
          item,
          false,
        ),
      {
        stream_id: `m3u_${id}`,
        name: 'Playlist archive channel',
        url: `${provider.url}/world/plain/${id}.ts`,
        tv_archive: 1,
        tv_archive_duration: 1,
        catchup_type: 'default',
        catchup_source: source,
        _section: 'live',
      },
    );
    const { player, overlay } = await playing();
    expect(await player.evaluate(() => localStorage.getItem('stream_dvr'))).toBe('1');
    await waitForTime(overlay, (event) => event.pos > 0, 30_000);
    await waitUntil(
      // The time of day joins "LIVE" once the rewind window is set; a seek before that is ignored.
      () => overlay.evaluate(() => /\d.*LIVE/.test(document.querySelector('.pctl-time')?.textContent ?? '')),
      15_000,
      'the live readout',
    );
    await overlay.mouse.move(30, 30);
    const bar = await overlay.$eval('.pctl-seek-track', (track) => {
      const rect = track.getBoundingClientRect();
      return { x: rect.left + rect.width * 0.5, y: rect.top + rect.height / 2 };
    });
    await overlay.mouse.move(bar.x, bar.y);
    await overlay.mouse.down();
    await overlay.mouse.up();
    await waitUntil(() => app.log().includes('dvr load catchup at vt='), 15_000, 'the archive load').catch(
      (error: unknown) => {
        const lines = app
          .log()
          .split('\n')
          .filter((line) => line.includes('pctl') || line.includes('mpv'));
        throw new Error(`${String(error)}\n${lines.slice(-40).join('\n')}`);
      },
    );
    expect(app.log()).toMatch(/dvr load catchup at vt=\d+ dur=\d+ url=\S*\/\d+\.ts\?start=\d+&end=\d+/);
    await waitForTime(overlay, (event) => event.pos > 0.5, 30_000);
    await pictureShown();
  });
});
