// Remote-control navigation with keys only (no pointer) against the demo provider: from the
// sidebar to a playing episode, a long OK that favourites a channel, reordering a category,
// the guide's controls, Back out of each panel, and the sign-in screen's form.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { openSignedInBrowse, replaceStores } from './support/stores';

let provider: DemoProvider;
let app: RunningApp;
let page: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 60, vod: 60, series: 12, cors: true });
  app = await launchApp();
  page = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

async function openBrowse(extra: Record<string, string> = {}): Promise<void> {
  await openSignedInBrowse(page, provider, { recs_lang_prompt_shown: '1', iptv_view: 'grid', ...extra });
}

const nextFrame = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(null))));

/** A short press of a key, then two frames so the move has run. */
async function press(key: Parameters<Page['keyboard']['press']>[0], times = 1): Promise<void> {
  for (let index = 0; index < times; index++) {
    await page.keyboard.press(key);
    await nextFrame();
    await nextFrame();
  }
}

/** OK held past the hold time. */
async function holdOk(): Promise<void> {
  await page.keyboard.down('Enter');
  await new Promise((resolve) => setTimeout(resolve, 800));
  await page.keyboard.up('Enter');
  await nextFrame();
}

const focusedMatches = (selector: string) =>
  page.evaluate((wanted) => document.querySelector('.tv-focus')?.matches(wanted) ?? false, selector);

const focusedText = () => page.evaluate(() => document.querySelector('.tv-focus')?.textContent?.trim() ?? '');

/** Presses `key` until the focused control matches `selector`. */
async function pressUntil(key: Parameters<Page['keyboard']['press']>[0], selector: string, max = 40): Promise<void> {
  for (let index = 0; index < max; index++) {
    if (await focusedMatches(selector)) return;
    await press(key);
  }
  throw new Error(`${key} never reached ${selector}; focus is on "${await focusedText()}"`);
}

describe('remote-control navigation', () => {
  it('goes from the sidebar through a category, a show card and its episode list to a playing episode', async () => {
    await openBrowse({ nav_section: 'live' });
    await page.waitForSelector('.grid .card');
    expect(await page.evaluate(() => document.documentElement.classList.contains('tv-mode'))).toBe(false);
    await press('ArrowDown');
    expect(await focusedMatches('.section-button.active[data-section="live"]')).toBe(true);
    await pressUntil('ArrowDown', '.section-button[data-section="series"]');
    await press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('.cat-entry').length > 2);
    await pressUntil('ArrowDown', '.cat-entry:not(.cat-all)');
    expect(await page.evaluate(() => document.documentElement.classList.contains('tv-cats-expanded'))).toBe(true);
    const category = await page.evaluate(() => (document.querySelector('.tv-focus') as HTMLElement).dataset.id);
    await press('Enter');
    await page.waitForFunction(
      (id) =>
        document.querySelector('.cat-entry.active')?.getAttribute('data-id') === id &&
        !!document.querySelector('.grid .card'),
      {},
      category,
    );
    await press('ArrowRight');
    expect(await focusedMatches('.grid .card')).toBe(true);
    await press('ArrowRight');
    await press('Enter');
    await page.waitForSelector('.episode-row');
    await pressUntil('ArrowDown', '.episode-row');
    // OK leaves the page: no frame to wait for.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => location.pathname === '/player', { timeout: 20_000 });
  });

  it('favourites a channel with a long OK', async () => {
    await openBrowse({ nav_section: 'live' });
    await page.waitForSelector('.grid .card');
    await press('ArrowDown');
    await pressUntil('ArrowRight', '.grid .card');
    const title = await page.evaluate(() => document.querySelector('.tv-focus .card-title')?.textContent ?? '');
    await holdOk();
    await page.waitForSelector('.popup');
    expect(await focusedMatches('.popup-option')).toBe(true);
    expect(await focusedText()).toBe('Add to favourites');
    await press('Enter');
    await page.waitForFunction(() => !document.querySelector('.popup'));
    const favourites = await page.evaluate(() => localStorage.getItem('iptv_favs') ?? '');
    expect(favourites).toContain(title);
    expect(await page.evaluate(() => document.querySelector('.tv-focus .card-heart')?.textContent)).toBe('❤️');
  });

  it('reorders a category with a long OK, Down and OK, storing the order once', async () => {
    await openBrowse({ nav_section: 'live' });
    await page.waitForFunction(() => document.querySelectorAll('.cat-entry').length > 4);
    await press('ArrowDown');
    await pressUntil('ArrowDown', '.cat-entry:not(.cat-all)');
    const before = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('.cat-entry:not(.cat-all)')].map((entry) => entry.dataset.id),
    );
    const moved = before[0]!;
    await holdOk();
    expect(await page.evaluate(() => !!document.querySelector('.cat-entry.tv-reorder'))).toBe(true);
    await press('ArrowDown', 2);
    await press('Enter');
    expect(await page.evaluate(() => document.querySelector('.tv-reorder'))).toBeNull();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('catOrder_live') ?? '[]') as string[]);
    expect(stored.indexOf(moved)).toBe(2);
    expect(await focusedMatches(`.cat-entry[data-id="${moved}"]`)).toBe(true);
  });

  it('reaches every control of the guide: view buttons, refresh, channels, programmes and the Now button', async () => {
    await openBrowse({ nav_section: 'live', iptv_view: 'table' });
    await page.waitForSelector('.guide-row .guide-programme');
    const kinds = ['view-button', 'refresh-button', 'guide-channel', 'guide-programme', 'guide-now-button'];
    const reached = new Set<string>();
    const note = async () => {
      for (const kind of kinds) if (await focusedMatches(`.${kind}`)) reached.add(kind);
    };
    const walk = async (key: Parameters<Page['keyboard']['press']>[0], times: number) => {
      for (let index = 0; index < times; index++) {
        await press(key);
        await note();
      }
    };
    await press('ArrowDown');
    await walk('ArrowRight', 5);
    await walk('ArrowLeft', 2);
    await walk('ArrowRight', 2);
    await pressUntil('ArrowDown', '.guide-now-button', 40);
    await note();
    await pressUntil('ArrowUp', '.toolbar *', 60);
    // Along the whole toolbar, however many tools are registered: to its left end, then to its
    // right end. A press is repeated when the focus did not move, since a busy page can fold two
    // presses into one frame.
    const step = async (key: Parameters<Page['keyboard']['press']>[0]): Promise<boolean> => {
      for (let attempt = 0; attempt < 2; attempt++) {
        await page.evaluate(() => document.querySelector('.tv-focus')?.setAttribute('data-walk-mark', ''));
        await press(key);
        await note();
        const moved = await page.evaluate(() => {
          const stayed = document.querySelector('.tv-focus')?.hasAttribute('data-walk-mark') ?? true;
          for (const marked of document.querySelectorAll('[data-walk-mark]')) marked.removeAttribute('data-walk-mark');
          return !stayed;
        });
        if (moved) return true;
      }
      return false;
    };
    for (let index = 0; index < 20 && (await focusedMatches('.toolbar *')); index++) {
      if (!(await step('ArrowLeft'))) break;
    }
    if (!(await focusedMatches('.toolbar *'))) await pressUntil('ArrowUp', '.toolbar *', 60);
    for (let index = 0; index < 30 && (await focusedMatches('.toolbar *')); index++) {
      if (!(await step('ArrowRight'))) break;
    }
    expect([...reached].sort()).toEqual([...kinds].sort());
  });

  it('Back closes each panel and the focus returns to where it was', async () => {
    await openBrowse({ nav_section: 'series' });
    await page.waitForSelector('.grid .card');
    await press('ArrowDown');
    await pressUntil('ArrowRight', '.grid .card');
    const card = await focusedText();

    // The episode list.
    await press('Enter');
    await page.waitForSelector('.episode-panel');
    await press('ArrowDown');
    await press('Backspace');
    await page.waitForFunction(() => !document.querySelector('.episode-panel'));
    await nextFrame();
    expect(await focusedText()).toBe(card);

    // A choice popup (the long-press prompt).
    await holdOk();
    await page.waitForSelector('.popup');
    await press('Backspace');
    await page.waitForFunction(() => !document.querySelector('.popup'));
    await nextFrame();
    expect(await focusedText()).toBe(card);

    // The features menu on the Menu key, then the playlists panel opened from it.
    await press('ContextMenu');
    await page.waitForSelector('.features-menu');
    expect(await focusedMatches('.features-menu .popup-option')).toBe(true);
    await press('Backspace');
    await page.waitForFunction(() => !document.querySelector('.features-menu'));
    await press('ContextMenu');
    await page.waitForSelector('.features-menu');
    for (let index = 0; index < 8 && !(await focusedText()).includes('Playlists'); index++) await press('ArrowDown');
    await press('Enter');
    await page.waitForSelector('.playlists-menu');
    await press('ArrowDown');
    expect(await focusedMatches('.playlists-menu *')).toBe(true);
    await press('Backspace');
    await page.waitForFunction(() => !document.querySelector('.playlists-menu'));

    // Content → the active section button; then Back changes nothing and stays on the page.
    await pressUntil('ArrowRight', '.grid .card');
    await press('Backspace');
    expect(await focusedMatches('.section-button.active')).toBe(true);
    await press('Backspace');
    expect(page.url()).toMatch(/\/browse$/);
  });

  it('fills the provider sign-in form with arrows and OK only', async () => {
    await replaceStores(page, {});
    await page.goto('app://tavio/index');
    await page.waitForSelector('input');
    await press('ArrowDown');
    expect(await page.evaluate(() => !!document.querySelector('.tv-focus'))).toBe(true);
    await pressUntil('ArrowDown', 'input[type="text"], input[type="url"], input:not([type])');
    // Passing over a field leaves the text cursor out; OK puts it there.
    expect(await page.evaluate(() => document.activeElement === document.querySelector('.tv-focus'))).toBe(false);
    await press('Enter');
    expect(await page.evaluate(() => document.activeElement === document.querySelector('.tv-focus'))).toBe(true);
  });
});
