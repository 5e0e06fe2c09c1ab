// For You in the real application, from a cached catalogue: the whole TV-show list is already in
// the page's memory when the section is chosen. Measures choosing For You until its first rail is
// painted, against choosing TV Shows and opening "All" until the first 50 cards of the same
// catalogue are painted, alternating the two in one run.
// Run with: npx vite-node bench/foryou/firstpaint.ts   (SHOWS and HISTORY change sizes)
import type { Page } from 'puppeteer-core';
import { launchApp } from '../../e2e/support/app';
import { startDemoProvider, type DemoProvider } from '../../e2e/support/demoProvider';
import { replaceStores, signedInKeys } from '../../e2e/support/stores';

const SHOWS = Number(process.env.SHOWS ?? 20_000);
const HISTORY = Number(process.env.HISTORY ?? 300);
const ROUNDS = Number(process.env.ROUNDS ?? 7);

type BrowseWindow = Window & {
  tavioBrowse: {
    openCategory(id: string): void;
    wholeSection(section: string): Promise<Array<Record<string, unknown>>>;
    categoryId: string;
    section: string;
  };
};

async function openBrowse(page: Page, provider: DemoProvider): Promise<void> {
  await replaceStores(page, {
    ...signedInKeys(provider),
    nav_section: 'favourites',
    // No first-run language prompt over the rails.
    recs_lang_prompt_shown: '1',
  });
  await page.goto('app://tavio/browse');
  await page.waitForFunction(() => 'tavioBrowse' in window, { timeout: 120_000 });
}

/** Fills the page's memory with the whole show list and writes a watch signal over it. */
async function prepare(page: Page, history: number): Promise<number> {
  return page.evaluate(async (count) => {
    const screen = (window as unknown as BrowseWindow).tavioBrowse;
    const shows = await screen.wholeSection('series');
    const signal = [];
    for (let index = 0; index < count; index++) {
      const show = shows[(index * 97) % shows.length]!;
      signal.push({
        _section: 'series',
        series_id: show.series_id,
        stream_id: 900_000 + index,
        name: show.name,
        _watchedAt: Date.now() - index * 60_000,
      });
    }
    // Three plays of a few shows make anchors, as a real profile has.
    for (let index = 0; index < 9; index++) {
      const show = shows[Math.floor(index / 3) * 11]!;
      signal.unshift({ _section: 'series', series_id: show.series_id, stream_id: 800_000 + index, name: show.name });
    }
    localStorage.setItem('iptv_recs_hist', JSON.stringify(signal));
    return shows.length;
  }, history);
}

/** Time from the click to the frame after the wanted element count is reached. */
async function timed(page: Page, click: string, then: string | null, selector: string, count: number): Promise<number> {
  return page.evaluate(
    async (clickSelector, category, wanted, atLeast) => {
      const screen = (window as unknown as BrowseWindow).tavioBrowse;
      const started = performance.now();
      document.querySelector<HTMLElement>(clickSelector)!.click();
      if (category !== null) screen.openCategory(category);
      await new Promise<void>((done) => {
        const check = () => {
          if (document.querySelectorAll(wanted).length >= atLeast) done();
          else setTimeout(check, 1);
        };
        check();
      });
      await new Promise((painted) => requestAnimationFrame(() => setTimeout(painted)));
      return performance.now() - started;
    },
    click,
    then,
    selector,
    count,
  );
}

async function leave(page: Page): Promise<void> {
  await page.click('.section-button[data-section="favourites"]');
  await page.evaluate(() => new Promise((settled) => setTimeout(settled, 300)));
}

function median(values: number[]): number {
  const sorted = [...values].sort((left, right) => left - right);
  return sorted[Math.floor(sorted.length / 2)]!;
}

const provider = await startDemoProvider({ port: 0, live: 100, vod: 100, series: SHOWS, cors: true });
const app = await launchApp();
try {
  const page = await app.page('index');
  await openBrowse(page, provider);
  const shows = await prepare(page, HISTORY);
  const forYou: number[] = [];
  const grid: number[] = [];
  // One untimed round of each: first compilation of both paths.
  await timed(page, '.section-button[data-section="foryou"]', null, '.foryou-main .rail-card', 1);
  await leave(page);
  await timed(page, '.section-button[data-section="series"]', 'all', '.grid .card', 50);
  await leave(page);
  for (let round = 0; round < ROUNDS; round++) {
    forYou.push(await timed(page, '.section-button[data-section="foryou"]', null, '.foryou-main .rail-card', 1));
    await leave(page);
    grid.push(await timed(page, '.section-button[data-section="series"]', 'all', '.grid .card', 50));
    await leave(page);
  }
  const rails = await page.evaluate(async () => {
    document.querySelector<HTMLElement>('.section-button[data-section="foryou"]')!.click();
    await new Promise((settled) => setTimeout(settled, 1500));
    return [...document.querySelectorAll('.foryou-main .rail-heading')].map((heading) => heading.textContent);
  });
  const forYouMs = median(forYou);
  const gridMs = median(grid);
  console.log(`${shows} shows in memory, ${HISTORY} history entries; rails: ${rails.join(' | ')}`);
  console.log(
    `For You chosen to first rail painted: ${forYouMs.toFixed(0)} ms (median of ${ROUNDS}; ${forYou.map((value) => value.toFixed(0)).join(', ')})`,
  );
  console.log(
    `TV Shows "All" chosen to 50 cards painted: ${gridMs.toFixed(0)} ms (${grid.map((value) => value.toFixed(0)).join(', ')})`,
  );
  console.log(`ratio For You / TV Shows grid: ${(forYouMs / gridMs).toFixed(2)}x`);
} finally {
  await app.kill();
  await provider.close();
}
process.exit(0);
