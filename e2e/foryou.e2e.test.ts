// For You against the local demo provider: it opens first with rows under the hero, the
// first-run language prompt, a card opening the episode list, the type toggle, a "Because you
// watched" row after three episodes, and the film side with a local OMDb stand-in.
import { createServer, type Server } from 'node:http';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { openSignedInBrowse } from './support/stores';

let provider: DemoProvider;
let omdbServer: Server;
const omdbQueries: string[] = [];
let app: RunningApp;
let page: Page;

/** Answers every title as a drama thriller rated 7.5; titles starting "Unknown" are not found. */
function startOmdb(): Promise<number> {
  omdbServer = createServer((request, response) => {
    const query = new URL(request.url ?? '/', 'http://x').searchParams;
    const title = query.get('t') ?? '';
    omdbQueries.push(title);
    response.setHeader('content-type', 'application/json');
    response.setHeader('access-control-allow-origin', '*');
    if (query.get('apikey') !== 'abcd1234' || title.startsWith('Unknown')) {
      response.end(JSON.stringify({ Response: 'False', Error: 'Movie not found!' }));
      return;
    }
    response.end(
      JSON.stringify({ Response: 'True', Title: title, Genre: 'Drama, Thriller', imdbRating: '7.5', Plot: '<b>x</b>' }),
    );
  });
  return new Promise((resolve) =>
    omdbServer.listen(0, '127.0.0.1', () => resolve((omdbServer.address() as { port: number }).port)),
  );
}

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 40, vod: 120, series: 60, cors: true });
  const omdbPort = await startOmdb();
  const folder = mkdtempSync(join(tmpdir(), 'tavio-config-'));
  const configFile = join(folder, 'config.json');
  writeFileSync(configFile, JSON.stringify({ OMDB_KEY: 'abcd1234', OMDB_URL: `http://127.0.0.1:${omdbPort}/` }));
  app = await launchApp({ configFile });
  page = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
  await new Promise((resolve) => omdbServer?.close(resolve));
});

async function openBrowse(extra: Record<string, string> = {}): Promise<void> {
  await openSignedInBrowse(page, provider, extra);
}

const text = (selector: string) => page.$eval(selector, (element) => element.textContent ?? '');
const store = (key: string) => page.evaluate((name) => localStorage.getItem(name), key);
const railHeadings = () => page.$$eval('.foryou-main .rail-heading', (list) => list.map((entry) => entry.textContent));

describe('For You', () => {
  it('opens first with the cold-start row and the hero, then asks once for languages', async () => {
    await openBrowse();
    expect(await text('.section-title')).toBe('For You');
    expect(await page.$eval('.section-button', (button) => (button as HTMLElement).dataset.section)).toBe('foryou');
    await page.waitForSelector('.foryou-main .rail-card');
    expect(await railHeadings()).toEqual(['Highly rated — start exploring']);
    expect(await page.$eval('.search-field', (field) => (field as HTMLElement).hidden)).toBe(true);
    await page.waitForFunction(() => (document.querySelector('.foryou-hero .hero-title')?.textContent ?? '') !== '');

    await page.waitForSelector('.picker');
    expect(await text('.picker-title')).toBe('Which languages do you want recommendations in?');
    await page.click('.picker-skip');
    expect(await store('recs_lang_prompt_shown')).toBe('1');
    expect(await store('recs_lang_prefs')).toBeNull();
  });

  it('opens the episode list from a card, and shows a new row after three episodes of a show', async () => {
    await openBrowse({ recs_lang_prompt_shown: '1' });
    await page.waitForSelector('.foryou-main .rail-card');
    const caption = await text('.foryou-main .rail-card .rail-caption');
    await page.click('.foryou-main .rail-card');
    await page.waitForSelector('.episode-panel');
    expect(await text('.episode-panel .hero-title')).toBe(caption.replace(/ \(\d{4}\)$/, ''));

    // Three played episodes of the first drama show.
    const entries = [0, 1, 2].map((index) => ({
      _section: 'series',
      series_id: 1,
      stream_id: 5_000_100 + index,
      name: 'EN - Lantern Bay',
      _watchedAt: Date.now() - index * 1000,
    }));
    await openBrowse({ recs_lang_prompt_shown: '1', iptv_recs_hist: JSON.stringify(entries) });
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.foryou-main .rail-heading')].some((heading) =>
        heading.textContent?.startsWith('Because you watched '),
      ),
    );
    expect((await railHeadings()).filter((label) => label?.startsWith('Because'))).toEqual([
      'Because you watched Lantern Bay',
    ]);
  });

  it('toggles to films: the taste prompt, the title entry form and the recommendation grid', async () => {
    await openBrowse({ recs_lang_prompt_shown: '1' });
    await page.click('.foryou-type-button[data-type="vod"]');
    expect(await store('foryou_type')).toBe('vod');
    await page.waitForSelector('.foryou-message-title');
    expect(await text('.foryou-message-title')).toBe("Let's learn your taste first");
    expect(await text('.foryou-message-text')).toContain('Watch 3 more movies');
    await page.click('.foryou-enter-button');
    await page.waitForSelector('.entry-field');
    const fields = await page.$$('.entry-field');
    const checks = await page.$$('.entry-check');
    const titles = ['EN - The Silent Harbour', 'Midnight Protocl', 'Unknown title xyz'];
    for (const [index, title] of titles.entries()) {
      await fields[index]!.type(title);
      await checks[index]!.click();
    }
    await page.waitForFunction(
      () =>
        document.querySelectorAll('.entry-hint').length === 3 &&
        ![...document.querySelectorAll('.entry-hint')].some((hint) => hint.textContent === 'Searching…'),
    );
    const hints = await page.$$eval('.entry-hint', (list) => list.map((hint) => hint.textContent));
    expect(hints[0]).toBe('✓ Found');
    expect(hints[1]).toMatch(/^Did you mean .*Midnight Protocol.*\? Yes, use this$/);
    expect(hints[2]).toBe('Not found in your catalog — try a different title.');
    await page.click('.entry-yes');
    await fields[2]!.click({ clickCount: 3 });
    await fields[2]!.type('EN - Last Train to Northfield');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !(document.querySelector('.entry-start') as HTMLButtonElement).disabled);
    await page.click('.entry-start');
    await page.waitForSelector('.foryou-grid .card', { timeout: 30_000 });
    expect(await text('.foryou-title')).toBe('⭐ Recommended Movies for You');
    expect(await text('.foryou-sub')).toMatch(/^Based on your watch history • Drama, Thriller/);
    expect(await text('.foryou-count')).toMatch(/^10 of \d+ recommendations$/);
    const seeds = JSON.parse((await store('foryou_seeds_vod')) ?? '[]') as Array<{ genre: string }>;
    expect(seeds.map((seed) => seed.genre)).toEqual(['Drama, Thriller', 'Drama, Thriller', 'Drama, Thriller']);
    expect(omdbQueries.length).toBeGreaterThan(3);

    await page.click('.foryou-type-button[data-type="series"]');
    await page.waitForSelector('.foryou-main .rail-card');
    expect(await store('foryou_type')).toBe('series');
  });
});
