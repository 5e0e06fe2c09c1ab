// A kids profile against the local demo provider: the language prompt that cannot be skipped,
// only kids categories of the chosen languages in the chosen order, and no adult channel by search.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { openSignedInBrowse } from './support/stores';

let provider: DemoProvider;
let app: RunningApp;
let page: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 40, vod: 20, series: 12, cors: true });
  app = await launchApp();
  page = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

async function openBrowse(extra: Record<string, string>): Promise<void> {
  await openSignedInBrowse(page, provider, { recs_lang_prompt_shown: '1', ...extra });
}

const categoryNames = () => page.$$eval('.cat-entry:not(.cat-all) .cat-name', (list) => list.map((e) => e.textContent));

async function switchSection(name: string): Promise<void> {
  await page.evaluate((section) => {
    (window as unknown as { tavioBrowse: { switchSection(name: string): void } }).tavioBrowse.switchSection(section);
  }, name);
}

/** Types a channel search and answers the names of the stored results. */
async function searchChannels(query: string): Promise<string[]> {
  await page.evaluate(() => sessionStorage.removeItem('nav_qres_live'));
  await page.$eval('.search-field', (field) => ((field as HTMLInputElement).value = ''));
  await page.type('.search-field', query);
  await page.waitForFunction(() => sessionStorage.getItem('nav_qres_live') !== null, { timeout: 30_000 });
  return page.evaluate(() =>
    (JSON.parse(sessionStorage.getItem('nav_qres_live') ?? '[]') as Array<{ name: string }>).map((item) => item.name),
  );
}

describe('kids profile', () => {
  it('asks for languages first and cannot skip the question', async () => {
    await openBrowse({ iptv_is_kids: '1' });
    await page.waitForSelector('.kids-language-prompt');
    expect(await page.$eval('.kids-language-prompt .picker-title', (title) => title.textContent)).toBe(
      'What language(s) should this kids profile show?',
    );
    expect(await page.$('.kids-language-prompt .picker-skip')).toBeNull();
    // Nothing shows meanwhile, and the backdrop does not close the question.
    await switchSection('live');
    await page.click('.kids-language-prompt', { offset: { x: 5, y: 5 } });
    expect(await page.$('.kids-language-prompt')).not.toBeNull();
    expect(await categoryNames()).toEqual([]);
    await page.click('.kids-language-prompt .picker-save');
    expect(await page.$eval('.kids-language-prompt .picker-error', (line) => line.textContent)).not.toBe('');

    await page.click('.kids-language-prompt .chip[data-code="sv"]');
    await page.click('.kids-language-prompt .chip[data-code="en"]');
    await page.click('.kids-language-prompt .picker-save');
    expect(await page.evaluate(() => localStorage.getItem('iptv_kids_langs'))).toBe('["sv","en"]');
  });

  it('lists only kids categories of Swedish, then English, and finds no adult channel', async () => {
    await openBrowse({ iptv_is_kids: '1', iptv_kids_langs: '["sv","en"]', nav_section: 'live' });
    // The general Swedish category holding a kids channel joins once the channels are scanned.
    await page.waitForFunction(
      () => [...document.querySelectorAll('.cat-name')].some((name) => name.textContent === 'SE| Allmänt'),
      { timeout: 30_000 },
    );
    expect(await categoryNames()).toEqual(['SE| Barn', 'SVENSKA BARN', 'SE| Allmänt', 'UK| KIDS', 'EN - KIDS', 'KIDS']);

    await page.click('.cat-entry[title="SE| Allmänt"]');
    await page.waitForFunction(
      () => document.querySelector('.cat-entry.active')?.getAttribute('title') === 'SE| Allmänt',
    );
    // The previous category's cards stay until the new list is drawn: wait for the list itself.
    await page
      .waitForFunction(
        () =>
          [...document.querySelectorAll('.grid .card-title')].map((title) => title.textContent).join('|') ===
          'SE: SVT Barn',
        { timeout: 15_000 },
      )
      .catch(() => undefined);
    expect(await page.$$eval('.grid .card-title', (titles) => titles.map((title) => title.textContent))).toEqual([
      'SE: SVT Barn',
    ]);

    expect(await searchChannels('news')).toEqual([]);
    expect(await searchChannels('boomerang')).toEqual([]);
    expect(await searchChannels('toon box')).toContain('UK: Toon Box Junior');
  });

  it('shows only the kids show categories of the languages', async () => {
    await openBrowse({ iptv_is_kids: '1', iptv_kids_langs: '["en","sv"]', nav_section: 'series' });
    // The series list, not whatever list was drawn while the screen was starting.
    await page.waitForFunction(
      () =>
        (window as unknown as { tavioBrowse?: { section: string } }).tavioBrowse?.section === 'series' &&
        document.querySelectorAll('.cat-entry:not(.cat-all)').length > 0,
    );
    expect(await categoryNames()).toEqual(['UK| Kids Series', 'SE| Barnserier']);
  });
});
