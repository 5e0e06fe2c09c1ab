// The programme guide, catch-up and live rewind against the demo provider with the real engine:
// guide rows filled at once and upgraded by the XMLTV guide, pages, "▶ Now", a past programme
// played from the archive, live rewind and back to live, the in-player guide, and channel search
// by programme.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, onTestFinished } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import {
  playWatcher,
  clickElement,
  colourful,
  mainWindowArea,
  pixelShare,
  screenPixels,
  videoPatch,
  waitForTime,
  waitUntil,
} from './player.support';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';

let provider: DemoProvider;
let app: RunningApp;
let main: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 120, cors: true });
  const home = mkdtempSync(join(tmpdir(), 'tavio-home-'));
  writeFileSync(join(home, '.asoundrc'), 'pcm.!default { type null }\n');
  app = await launchApp({ home });
  main = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

async function openGuide(keys: Record<string, string> = {}): Promise<void> {
  await main.evaluate(async () => {
    const host = (window as unknown as { tavio?: { host: { invoke(name: string): Promise<unknown> } } }).tavio?.host;
    if (host) await Promise.allSettled([host.invoke('mpv_stop'), host.invoke('pctl_close')]);
  });
  await main.evaluate(
    (values) => {
      localStorage.clear();
      sessionStorage.clear();
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    },
    {
      iptv_url: provider.url,
      iptv_user: provider.user,
      iptv_pass: provider.pass,
      iptv_view: 'table',
      nav_section: 'live',
      ...keys,
    },
  );
  await main.goto('app://tavio/browse');
  await main.waitForSelector('.guide-row, .grid .card');
}

/** The whole section in the open view. */
async function openAll(): Promise<void> {
  await main.waitForSelector('.cat-entry.cat-all');
  await main.click('.cat-entry.cat-all');
  await waitUntil(
    () => main.evaluate(() => document.querySelectorAll('.guide-row').length >= 40),
    20_000,
    'all channels',
  );
}

/** The player page and the overlay of the play that is starting now. */
const playing = playWatcher(() => app);

/** Row index of the channel with this stream id in the drawn guide. */
async function rowOf(streamNumber: number): Promise<number> {
  return main.evaluate(
    (number) =>
      [...document.querySelectorAll('.guide-channel-number')].findIndex((node) => node.textContent === String(number)),
    streamNumber,
  );
}

describe('programme guide', () => {
  it('draws rows at once, upgrades them from the XMLTV guide, pages on scroll and jumps to now', async () => {
    await openGuide();
    await openAll();
    expect(await main.$$eval('.guide-row', (rows) => rows.length)).toBe(40);
    expect(await main.$$eval('.guide-time', (labels) => labels.length)).toBe(10);
    await waitUntil(
      () => main.evaluate(() => document.querySelectorAll('.guide-row[data-filled="1"]').length >= 30),
      30_000,
      'rows filled from the XMLTV guide',
    );
    // The guide is stored just after the rows have drawn from it.
    await waitUntil(
      () => main.evaluate(() => localStorage.getItem('epg_xmltv')?.startsWith('{"url":') === true),
      10_000,
      'the stored guide',
    );
    // Channels whose guide id differs only in case and blanks are filled too (every 13th).
    const thirteen = await rowOf(13);
    expect(
      await main.evaluate(
        (index) => document.querySelectorAll('.guide-row')[index]?.getAttribute('data-filled'),
        thirteen,
      ),
    ).toBe('1');

    await main.$eval('.guide-area', (area) => area.scrollBy(0, 100_000));
    await waitUntil(
      () => main.evaluate(() => document.querySelectorAll('.guide-row').length >= 80),
      10_000,
      'page two',
    );

    await main.click('.guide-now-button');
    const left = await main.$eval('.guide-area', (area) => area.scrollLeft);
    expect(left).toBeGreaterThan(100);
    expect(left).toBeLessThan(200);
    expect(await main.$eval('.guide-corner', (corner) => corner.textContent)).toBe('Now');
  });

  it('finds a channel by a programme it shows soon and switches back to the grid when emptied', async () => {
    await openGuide({ iptv_view: 'grid' });
    await main.waitForSelector('.grid .card');
    await main.click('.view-button[data-view="table"]');
    await waitUntil(() => main.evaluate(() => localStorage.getItem('epg_xmltv') !== null), 30_000, 'the stored guide');
    const title = await main.evaluate(() => {
      const stored = JSON.parse(localStorage.getItem('epg_xmltv')!) as {
        map: Record<string, Array<{ t: string; s: number; e: number }>>;
      };
      const now = Date.now() / 1000;
      for (const list of Object.values(stored.map))
        for (const record of list)
          if (record.e > now && record.s < now + 3 * 3600 && record.t.length > 6) return record.t;
      return '';
    });
    expect(title).not.toBe('');
    await main.click('.view-button[data-view="grid"]');
    await main.type('.search-field', title);
    await waitUntil(() => main.evaluate(() => localStorage.getItem('iptv_view') === 'table'), 15_000, 'the guide view');
    await main.waitForSelector('.guide-row');
    expect(await main.$$eval('.guide-row', (rows) => rows.length)).toBeGreaterThan(0);
    await main.$eval('.search-field', (field) => {
      (field as HTMLInputElement).value = '';
      field.dispatchEvent(new Event('input'));
    });
    await waitUntil(() => main.evaluate(() => localStorage.getItem('iptv_view') === 'grid'), 15_000, 'the grid again');
  });
});

describe('catch-up and live rewind', () => {
  it('plays a past programme from the guide from the archive', async () => {
    await openGuide();
    await openAll();
    // The guide draws the last half hour only, so whether an ended programme is on screen depends
    // on the time of day. The page's clock is set a minute after the end of the first programme
    // drawn for the channel, so one has always just ended.
    const firstRow = await rowOf(1);
    expect(firstRow).toBeGreaterThanOrEqual(0);
    const startMs = await main.evaluate((index) => {
      const block = document.querySelectorAll('.guide-row')[index]!.querySelector<HTMLElement>('.guide-programme')!;
      const [hours, minutes] = block.title.split('\n')[1]!.split(' – ')[0]!.split(':').map(Number);
      const date = new Date();
      date.setHours(hours!, minutes!, 0, 0);
      if (date.getTime() > Date.now()) date.setDate(date.getDate() - 1);
      return date.getTime();
    }, firstRow);
    const clock = await main.evaluateOnNewDocument(
      (shift: number) => {
        const real = Date.now.bind(Date);
        Date.now = () => real() - shift;
      },
      Date.now() - (startMs + 60_000),
    );
    onTestFinished(() => main.removeScriptToEvaluateOnNewDocument(clock.identifier));
    await openGuide();
    await openAll();
    const row = await rowOf(1);
    expect(row).toBeGreaterThanOrEqual(0);
    await main.waitForFunction(
      (index) => !!document.querySelectorAll('.guide-row')[index]?.querySelector('.guide-programme.catchable'),
      { timeout: 30_000 },
      row,
    );
    await main.evaluate((index) => {
      const rows = document.querySelectorAll('.guide-row');
      const blocks = rows[index]!.querySelectorAll<HTMLElement>('.guide-programme.catchable');
      blocks[blocks.length - 1]!.click();
    }, row);
    const { player, overlay } = await playing();
    expect(await player.evaluate(() => localStorage.getItem('stream_section'))).toBe('catchup');
    expect(await player.evaluate(() => localStorage.getItem('stream_url'))).toMatch(/timeshift/);
    await waitForTime(overlay, (event) => event.pos > 0.5, 30_000);
    const area = mainWindowArea(app);
    await waitUntil(() => pixelShare(screenPixels(videoPatch(area)), colourful) > 0.4, 20_000, 'the picture');
    expect(await overlay.$eval('.pctl-watch-live', (node) => node.textContent)).toBe('◉ Watch live');
  });

  it('rewinds a live archive channel by dragging the bar, goes live again, and plays from the in-player guide', async () => {
    await openGuide({ iptv_view: 'grid' });
    await main.waitForSelector('.grid .card');
    await main.evaluate(() => {
      const screen = (window as unknown as { tavioBrowse: { play(item: unknown, history: boolean): void } })
        .tavioBrowse;
      screen.play(
        { stream_id: 1, name: 'Archive channel', tv_archive: 1, tv_archive_duration: 3, _section: 'live' },
        false,
      );
    });
    const { overlay } = await playing();
    await waitForTime(overlay, (event) => event.pos > 0, 30_000);
    await waitUntil(
      () => overlay.evaluate(() => !document.querySelector<HTMLElement>('.pctl-seek')!.hidden),
      15_000,
      'the bar',
    );
    await waitUntil(
      // The time of day joins "LIVE" once the programme airing now is known; a seek before that
      // has no programme to place itself in and is ignored.
      () => overlay.evaluate(() => /\d.*LIVE/.test(document.querySelector('.pctl-time')?.textContent ?? '')),
      15_000,
      'the live readout with the time of day',
    );
    const area = mainWindowArea(app);
    await overlay.mouse.move(30, 30);
    const bar = await overlay.$eval('.pctl-seek-track', (track) => {
      const rect = track.getBoundingClientRect();
      return { x: rect.left + rect.width * 0.5, y: rect.top + rect.height / 2 };
    });
    await overlay.mouse.move(bar.x, bar.y);
    await overlay.mouse.down();
    await overlay.mouse.up();
    await waitUntil(() => app.log().includes('dvr load catchup at vt='), 15_000, 'the archive load');
    await waitUntil(
      () => overlay.evaluate(() => !document.querySelector<HTMLElement>('.pctl-golive')!.hidden),
      15_000,
      'Go Live',
    );
    await waitForTime(overlay, (event) => event.pos > 0.5, 30_000);
    await clickElement(overlay, '.pctl-golive', area);
    await waitUntil(
      () => overlay.evaluate(() => document.querySelector<HTMLElement>('.pctl-golive')!.hidden === true),
      15_000,
      'back to live',
    );

    await overlay.keyboard.press('g');
    await overlay.waitForSelector('.pctl-guide-row.focused', { timeout: 30_000 });
    const focused = await overlay.$eval('.pctl-guide-row.focused .pctl-guide-row-title', (node) => node.textContent);
    expect(focused).not.toBe('◉ Watch live');
    // The play closes this overlay page before the key comes up.
    await overlay.keyboard.down('Enter');
    await overlay.keyboard.up('Enter').catch(() => undefined);
    const next = await playing();
    expect(await next.player.evaluate(() => localStorage.getItem('stream_section'))).toBe('catchup');
    await waitForTime(next.overlay, (event) => event.pos > 0.5, 30_000);
  });
});
