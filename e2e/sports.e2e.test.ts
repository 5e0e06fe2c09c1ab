// The Sports section against the local demo provider: the sidebar entry, the hero with what is on
// now, rails in the order of the viewer's interests, and the interest prompt.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { openSignedInBrowse } from './support/stores';

let provider: DemoProvider;
let app: RunningApp;
let page: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 40, vod: 10, series: 6, cors: true });
  app = await launchApp();
  page = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

async function openSports(extra: Record<string, string>): Promise<void> {
  await openSignedInBrowse(page, provider, { recs_lang_prompt_shown: '1', ...extra });
  await page.evaluate(() =>
    (window as unknown as { tavioBrowse: { switchSection(name: string): void } }).tavioBrowse.switchSection('sports'),
  );
}

const railCodes = () =>
  page.$$eval('.sports-rail', (rails) => rails.map((rail) => (rail as HTMLElement).dataset.sport ?? ''));

describe('Sports', () => {
  it('shows the hero on now and rails in the order of the chosen interests', async () => {
    await openSports({ sports_prefs: '["golf","hockey","tennis"]', sports_prompt_shown: '1' });
    expect(
      await page.$eval('.section-button[data-section="sports"]', (button) => [
        button.querySelector('.section-label')?.textContent,
        button.querySelector('.section-badge')?.textContent,
      ]),
    ).toEqual(['Sports', 'BETA']);
    await page.waitForSelector('.sports-hero');
    expect(await page.$eval('.section-title', (title) => title.textContent)).toBe('Sports');
    // The demo's golf channel has a round on all day: the hero shows it with its times.
    await page.waitForFunction(
      () => /\d\d:\d\d – \d\d:\d\d/.test(document.querySelector('.sports-hero-time')?.textContent ?? ''),
      { timeout: 30_000 },
    );
    expect(await page.$eval('.sports-hero-title', (title) => title.textContent)).toMatch(/^Golf/);
    const codes = await railCodes();
    expect(codes.slice(0, 3)).toEqual(['golf', 'hockey', 'tennis']);
    expect(codes.at(-1)).toBe('more');
    expect(codes).toContain('football');
    // Cards near the visible area read what is on now.
    await page.waitForSelector('.sports-rail[data-sport="golf"] .sports-card.on-air', { timeout: 30_000 });
    expect(await page.$eval('.search-field', (field) => (field as HTMLElement).hidden)).toBe(true);
  });

  it('asks once for interests, and a favourite leads the hero', async () => {
    await openSports({});
    await page.waitForSelector('.sports-hero');
    await page.waitForSelector('.picker .chip', { timeout: 10_000 });
    expect(await page.$eval('.picker-title', (title) => title.textContent)).toBe('Which sports are you into?');
    await page.click('.picker-skip');
    expect(await page.evaluate(() => localStorage.getItem('sports_prompt_shown'))).toBe('1');

    await page.click('.sports-rail[data-sport="basketball"] .sports-heart');
    await page.waitForSelector('.sports-favourites');
    expect(await page.$eval('.sports-hero-name', (name) => name.textContent)).toBe('US: NBA TV');
    expect(await railCodes()).toContain('favourites');
  });
});
