// The browse screen against the local demo provider: sections and categories, playing and coming
// back to the same place, History show cards, favourites, the episode list's one-time return,
// start page rules, region tokens and logout.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';

let provider: DemoProvider;
let app: RunningApp;
let page: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 120, vod: 400, series: 30, cors: true });
  app = await launchApp();
  page = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

/** Fresh settings and session stores with the provider signed in, then the browse screen. */
async function openBrowse(extra: Record<string, string> = {}, sessionKeys: Record<string, string> = {}): Promise<void> {
  await page.evaluate(
    (keys, sessionValues) => {
      localStorage.clear();
      sessionStorage.clear();
      for (const [key, value] of Object.entries(keys)) localStorage.setItem(key, value);
      for (const [key, value] of Object.entries(sessionValues)) sessionStorage.setItem(key, value);
    },
    // The first-run language prompt of For You is answered, so it never covers what a test clicks.
    {
      iptv_url: provider.url,
      iptv_user: provider.user,
      iptv_pass: provider.pass,
      recs_lang_prompt_shown: '1',
      ...extra,
    },
    sessionKeys,
  );
  await page.goto('app://tavio/browse');
  await page.waitForSelector('.section-title');
}

async function comeBack(): Promise<void> {
  await page.goto('app://tavio/browse');
  await page.waitForSelector('.section-title');
}

const text = (selector: string) => page.$eval(selector, (element) => element.textContent ?? '');
const store = (key: string) => page.evaluate((name) => localStorage.getItem(name), key);

async function clickSection(name: string): Promise<void> {
  await page.click(`.section-button[data-section="${name}"]`);
}

async function waitForCards(): Promise<void> {
  await page.waitForSelector('.grid .card');
}

beforeEach(async () => {
  if (!page.url().endsWith('/browse') && !page.url().endsWith('/index')) await page.goto('app://tavio/index');
});

describe('browse screen', () => {
  it('plays a film and comes back to the same section, category, search and scroll offset', async () => {
    await openBrowse();
    expect(await text('.section-title')).toBe('For You');
    await page.waitForSelector('.foryou .rail-card');
    await clickSection('vod');
    await page.waitForFunction(() => document.querySelectorAll('.cat-entry').length > 2);
    const category = await page.$eval('.cat-entry:nth-child(3)', (entry) => (entry as HTMLElement).dataset.id ?? '');
    await page.click('.cat-entry:nth-child(3)');
    await page.waitForFunction(
      (id) =>
        document.querySelector('.cat-entry.active')?.getAttribute('data-id') === id &&
        !!document.querySelector('.card'),
      {},
      category,
    );
    // One letter finds many films across the whole section.
    await page.type('.search-field', 'e');
    await page.waitForFunction(() => sessionStorage.getItem('nav_qres_vod') !== null);
    await page.waitForFunction(() => document.querySelectorAll('.grid .card').length >= 50);
    await page.$eval('.item-list', (list) => (list.scrollTop = 500));
    const offset = await page.$eval('.item-list', (list) => list.scrollTop);
    const chosen = await page.evaluate(() => {
      const cards = [...document.querySelectorAll<HTMLElement>('.grid .card')];
      const visible = cards.find((card) => card.getBoundingClientRect().top > 200)!;
      const name = visible.querySelector('.card-title')!.textContent;
      visible.click();
      return name;
    });
    await page.waitForFunction(() => location.pathname === '/player');
    expect(await store('stream_section')).toBe('vod');
    expect(await store('stream_name')).toBe(chosen);
    expect(await store('stream_url')).toMatch(/\/movie\/demo\/demo\/\d+\.\w+$/);
    const history = JSON.parse((await store('iptv_history')) ?? '[]') as Array<{ name: string; _section: string }>;
    expect(history[0]).toMatchObject({ name: chosen, _section: 'vod' });

    await comeBack();
    await waitForCards();
    expect(await text('.section-title')).toBe('Movies');
    expect(await page.$eval('.cat-entry.active', (entry) => (entry as HTMLElement).dataset.id)).toBe(category);
    expect(await page.$eval('.search-field', (field) => (field as HTMLInputElement).value)).toBe('e');
    await page.waitForFunction((wanted) => document.querySelector('.item-list')!.scrollTop === wanted, {}, offset);
    expect(await page.evaluate(() => sessionStorage.getItem('nav_scroll_y'))).toBeNull();
  });

  it('rolls a show up in History, opens its episodes, and "✕" removes all of them', async () => {
    const entries = [
      { stream_id: 5000101, series_id: 1, name: 'Two', series_name: 'The Show', _section: 'series', _watchedAt: 3 },
      { stream_id: 1000001, name: 'A Film', _section: 'vod', _watchedAt: 2 },
      { stream_id: 5000100, series_id: 1, name: 'One', series_name: 'The Show', _section: 'series', _watchedAt: 1 },
    ];
    await openBrowse({ iptv_history: JSON.stringify(entries), nav_section: 'history' });
    await waitForCards();
    expect(await page.$$eval('.card-title', (titles) => titles.map((title) => title.textContent))).toEqual([
      'The Show',
      'A Film',
    ]);
    await page.click('.grid .card');
    await page.waitForSelector('.episode-panel .episode-area');
    await page.waitForFunction(() => !document.querySelector('.episode-loading'));
    await page.click('.panel-close');
    await page.click('.grid .card .card-delete');
    const left = JSON.parse((await store('iptv_history')) ?? '[]') as Array<{ name: string }>;
    expect(left.map((entry) => entry.name)).toEqual(['A Film']);
    expect(await page.$$eval('.card-title', (titles) => titles.map((title) => title.textContent))).toEqual(['A Film']);
  });

  it('toggles favourites from the card, the long-press question and the show hero', async () => {
    await openBrowse({ nav_section: 'series' });
    await waitForCards();
    await page.click('.grid .card:nth-child(1) .card-heart');
    let favourites = JSON.parse((await store('iptv_favs')) ?? '{}') as Record<string, { _section: string }>;
    expect(Object.values(favourites).map((item) => item._section)).toEqual(['series']);
    expect(await text('.grid .card:nth-child(1) .card-heart')).toBe('❤️');

    // Holding OK on the second card asks first.
    await page.evaluate(() => {
      const screen = (window as unknown as { tavioBrowse: { longPress(target: Element): boolean } }).tavioBrowse;
      screen.longPress(document.querySelector('.grid .card:nth-child(2)')!);
    });
    await page.waitForSelector('.popup');
    expect(await text('.popup-title')).toMatch(/^Add “.+” to favourites\?$/);
    await page.click('.popup-cancel');

    await page.click('.grid .card:nth-child(1)');
    await page.waitForSelector('.hero-heart');
    expect(await text('.hero-heart')).toBe('❤️');
    await page.click('.hero-heart');
    expect(await text('.hero-heart')).toBe('🤍');
    favourites = JSON.parse((await store('iptv_favs')) ?? '{}');
    expect(favourites).toEqual({});
    await page.click('.panel-close');
    expect(await text('.grid .card:nth-child(1) .card-heart')).toBe('🤍');
  });

  it('reopens the episode list after playback exactly once', async () => {
    await openBrowse({ nav_section: 'series' });
    await waitForCards();
    await page.click('.grid .card:nth-child(1)');
    await page.waitForSelector('.episode-row');
    await page.click('.episode-row');
    await page.waitForFunction(() => location.pathname === '/player');
    expect(await store('stream_section')).toBe('series');
    expect(await store('stream_url')).toMatch(/\/series\/demo\/demo\/\d+\.\w+$/);
    await comeBack();
    await page.waitForSelector('.episode-panel');
    await comeBack();
    await waitForCards();
    await new Promise((wake) => setTimeout(wake, 500));
    expect(await page.$('.episode-panel')).toBeNull();
  });

  it('opens the start page over the last section and sets it by holding a section button', async () => {
    await openBrowse({ tavio_start_section: 'history', nav_section: 'vod' });
    expect(await text('.section-title')).toBe('Recently Watched');
    await openBrowse({ tavio_start_section: 'foryou', nav_section: 'vod' });
    expect(await text('.section-title')).toBe('For You');

    const button = await page.$('.section-button[data-section="series"]');
    const box = (await button!.boundingBox())!;
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await new Promise((wake) => setTimeout(wake, 750));
    await page.mouse.up();
    await page.waitForSelector('.popup');
    expect(await text('.popup-title')).toBe('Set “TV Shows” as the screen shown when you open the app?');
    expect(await text('.section-title')).toBe('For You');
    await page.click('.popup-option');
    expect(await store('tavio_start_section')).toBe('series');
  });

  it('reorders categories by region tokens without reloading', async () => {
    await openBrowse({ nav_section: 'live' });
    await waitForCards();
    await page.evaluate(() => ((window as unknown as { marker: number }).marker = 1));
    await page.click('.region-button');
    await page.waitForSelector('.region-field');
    await page.type('.region-field', 'uk, de');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() =>
      document.querySelector('.cat-entry:nth-child(2) .cat-name')?.textContent?.startsWith('UK|'),
    );
    expect(await store('iptv_locale_prefixes')).toBe('["UK","DE"]');
    expect(await text('.region-tokens')).toBe('UK, DE');
    expect(await page.evaluate(() => (window as unknown as { marker?: number }).marker)).toBe(1);
  });

  it('logs out by clearing the whole settings store', async () => {
    await openBrowse({ iptv_sb_w: '300', player_volume: '0.5' });
    await page.click('.logout-button');
    await page.waitForFunction(() => location.pathname === '/index');
    // Only what the sign-in screen writes on arrival is there.
    const keys = await page.evaluate(() => Object.keys(localStorage));
    expect(keys.filter((key) => key !== 'tavio_signin_recheck')).toEqual([]);
  });
});
