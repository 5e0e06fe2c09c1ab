// Remote-control navigation under a held arrow key, in the real page: 30 key presses a second
// over a grid of 500 film cards and over a 40-row programme guide page. For each press the
// engine's work (finding candidates, the geometric search, focusing and scrolling) is timed
// against a baseline from the same run: a press that only moves the focus to a fixed neighbour
// (the card a row below, the next guide row) with the same focusing and scrolling. Long tasks
// (over 50 ms) seen by the page during the holds are counted.
// Run with: npx vite-node bench/focus/run.ts   (needs a display and a built application)
// With FOCUS_BENCH_TRACE=<folder> each hold is also recorded as a page trace (<name>.json, for
// bench/focus/traceSummary.ts or the DevTools Performance panel); with FOCUS_BENCH_PROFILE=<folder>
// as a script profile (<name>.cpuprofile, for bench/focus/profileSummary.ts or DevTools). Either
// slows the page: their timings are not the benchmark's figures. FOCUS_BENCH_FIXED_FIRST=1 holds
// the fixed neighbour first over the grid, to tell what the first crossing of its rows costs
// from what the engine costs.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'puppeteer-core';
import { launchApp } from '../../e2e/support/app';
import { startDemoProvider } from '../../e2e/support/demoProvider';
import { replaceStores, signedInKeys } from '../../e2e/support/stores';

const PRESSES = 90;
const PRESS_INTERVAL_MS = 33;
const TRACE_FOLDER = process.env.FOCUS_BENCH_TRACE ?? '';
const PROFILE_FOLDER = process.env.FOCUS_BENCH_PROFILE ?? '';
const FIXED_FIRST = process.env.FOCUS_BENCH_FIXED_FIRST === '1';
const TRACE_CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'disabled-by-default-devtools.timeline.frame',
  'disabled-by-default-devtools.timeline.stack',
  'v8.execute',
  'disabled-by-default-v8.cpu_profiler',
];

const provider = await startDemoProvider({ port: 0, live: 500, vod: 520, series: 10, cors: true });
const app = await launchApp();

interface Figures {
  moves: number;
  medianMs: number;
  p95Ms: number;
  maxMs: number;
  longTasks: number;
}

async function open(page: Page, keys: Record<string, string>, ready: string): Promise<void> {
  await replaceStores(page, {
    ...signedInKeys(provider),
    recs_lang_prompt_shown: '1',
    ...keys,
  });
  await page.goto('app://tavio/browse');
  await page.waitForSelector('.cat-entry.cat-all');
  // The whole section ("All").
  await page.evaluate(() => document.querySelector<HTMLElement>('.cat-entry.cat-all')!.click());
  await page.waitForFunction((selector) => document.querySelectorAll(selector).length > 0, {}, ready);
}

/**
 * Instruments the engine: every move is timed; with `fixedNeighbour` a move only focuses the
 * control `step` places further in the list of `selector` (the baseline). The focus starts on the
 * first of them, or on the first control matching `start`.
 */
async function instrument(
  page: Page,
  selector: string,
  mode: 'engine' | 'fixed',
  step: number,
  start: string = selector,
): Promise<void> {
  await page.evaluate(
    (wanted, how, stride, from) => {
      interface Engine {
        current: HTMLElement | null;
        runMove(direction: string): void;
        focusControl(control: HTMLElement): void;
        focusRequest(control: Element): boolean;
      }
      const engine = (window as unknown as { tavioFocus: Engine }).tavioFocus;
      const record = window as unknown as {
        benchTimes: number[];
        benchLong: number;
        benchObserver?: PerformanceObserver;
      };
      const original = Object.getPrototypeOf(engine).runMove as Engine['runMove'];
      record.benchTimes = [];
      record.benchLong = 0;
      record.benchObserver?.disconnect();
      record.benchObserver = new PerformanceObserver((list) => {
        record.benchLong += list.getEntries().filter((entry) => entry.duration > 50).length;
      });
      record.benchObserver.observe({ type: 'longtask', buffered: false });
      engine.runMove = (direction: string) => {
        const started = performance.now();
        if (how === 'engine') original.call(engine, direction);
        else {
          const all = [...document.querySelectorAll<HTMLElement>(wanted)];
          const at = engine.current ? all.indexOf(engine.current) : -1;
          const next = all[at + stride];
          if (next) engine.focusControl(next);
        }
        record.benchTimes.push(performance.now() - started);
      };
      const first = document.querySelector<HTMLElement>(from)!;
      first.scrollIntoView({ block: 'start' });
      engine.focusRequest(first);
    },
    selector,
    mode,
    step,
    start,
  );
}

async function hold(page: Page, key: 'ArrowDown' | 'ArrowRight', name: string): Promise<Figures> {
  if (TRACE_FOLDER !== '') {
    mkdirSync(TRACE_FOLDER, { recursive: true });
    await page.tracing.start({ path: join(TRACE_FOLDER, `${name}.json`), categories: TRACE_CATEGORIES });
  }
  const profiler = PROFILE_FOLDER !== '' ? await page.createCDPSession() : null;
  if (profiler) {
    mkdirSync(PROFILE_FOLDER, { recursive: true });
    await profiler.send('Profiler.enable');
    await profiler.send('Profiler.setSamplingInterval', { interval: 250 });
    await profiler.send('Profiler.start');
  }
  const started = Date.now();
  for (let press = 0; press < PRESSES; press++) {
    await page.keyboard.down(key);
    const due = started + (press + 1) * PRESS_INTERVAL_MS;
    const wait = due - Date.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  }
  await page.keyboard.up(key);
  await new Promise((resolve) => setTimeout(resolve, 300));
  if (TRACE_FOLDER !== '') await page.tracing.stop();
  if (profiler) {
    const { profile } = await profiler.send('Profiler.stop');
    writeFileSync(join(PROFILE_FOLDER, `${name}.cpuprofile`), JSON.stringify(profile));
    await profiler.detach();
  }
  const { times, longTasks } = await page.evaluate(() => {
    const record = window as unknown as { benchTimes: number[]; benchLong: number };
    return { times: record.benchTimes, longTasks: record.benchLong };
  });
  const sorted = [...times].sort((a, b) => a - b);
  const at = (share: number) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))] ?? 0;
  return { moves: times.length, medianMs: at(0.5), p95Ms: at(0.95), maxMs: sorted.at(-1) ?? 0, longTasks };
}

function line(name: string, engine: Figures, fixed: Figures): string {
  const ms = (value: number) => value.toFixed(2);
  return (
    `${name}: engine median ${ms(engine.medianMs)} ms, p95 ${ms(engine.p95Ms)} ms, max ${ms(engine.maxMs)} ms ` +
    `(${engine.moves} moves for ${PRESSES} presses) | fixed neighbour median ${ms(fixed.medianMs)} ms, ` +
    `p95 ${ms(fixed.p95Ms)} ms | ratio of medians ${(engine.medianMs / Math.max(fixed.medianMs, 0.001)).toFixed(2)}, ` +
    `extra per press ${ms(engine.medianMs - fixed.medianMs)} ms | long tasks > 50 ms: engine ${engine.longTasks}, fixed neighbour ${fixed.longTasks}`
  );
}

async function columnsOf(page: Page, selector: string): Promise<number> {
  return page.evaluate((wanted) => {
    const cards = [...document.querySelectorAll<HTMLElement>(wanted)];
    const top = cards[0]!.getBoundingClientRect().top;
    return cards.filter((card) => Math.abs(card.getBoundingClientRect().top - top) < 4).length;
  }, selector);
}

try {
  const page = await app.page('index');
  await page.setViewport(null);

  // Grid: the whole film section, 500 cards.
  await open(page, { nav_section: 'vod', iptv_view: 'grid' }, '.grid .card');
  await page.waitForFunction(
    () => (window as unknown as { tavioBrowse: { grid: { shown: unknown[] } } }).tavioBrowse.grid.shown.length >= 500,
  );
  // Every card on the page from the start, so each press searches all 500.
  await page.evaluate(() => {
    interface PagedGrid {
      pageCount: number;
      shown: readonly unknown[];
      appendPage(): void;
    }
    const grid = (window as unknown as { tavioBrowse: { grid: PagedGrid } }).tavioBrowse.grid;
    while (grid.pageCount * 50 < grid.shown.length) grid.appendPage();
  });
  const columns = await columnsOf(page, '.grid .card');
  const gridRuns: Array<[Figures, Figures]> = [];
  for (let round = 0; round < 2; round++) {
    const holdGrid = async (mode: 'engine' | 'fixed') => {
      await instrument(page, '.grid .card', mode, columns);
      return hold(page, 'ArrowDown', `grid-${mode}-${round + 1}`);
    };
    if (FIXED_FIRST) {
      const fixed = await holdGrid('fixed');
      gridRuns.push([await holdGrid('engine'), fixed]);
    } else {
      const engine = await holdGrid('engine');
      gridRuns.push([engine, await holdGrid('fixed')]);
    }
  }
  const cards = await page.evaluate(() => document.querySelectorAll('.grid .card').length);
  for (const [index, [engine, fixed]] of gridRuns.entries())
    console.log(line(`grid (${cards} cards, ${columns} a row) Down, round ${index + 1}`, engine, fixed));

  // Guide: the whole live section in the guide view, 40 rows a page.
  await open(page, { nav_section: 'live', iptv_view: 'table' }, '.guide-row');
  await page.waitForFunction(() => document.querySelectorAll('.guide-channel').length >= 40);
  for (let round = 0; round < 2; round++) {
    await instrument(page, '.guide-channel', 'engine', 1);
    const down = await hold(page, 'ArrowDown', `guide-down-engine-${round + 1}`);
    await instrument(page, '.guide-channel', 'fixed', 1);
    const fixed = await hold(page, 'ArrowDown', `guide-down-fixed-${round + 1}`);
    console.log(line(`guide Down, round ${round + 1}`, down, fixed));
  }
  await instrument(page, '.guide-programme', 'engine', 1);
  const right = await hold(page, 'ArrowRight', 'guide-right-engine');
  await instrument(page, '.guide-programme', 'fixed', 1);
  const rightFixed = await hold(page, 'ArrowRight', 'guide-right-fixed');
  console.log(line('guide Right along programmes', right, rightFixed));
  // A Right hold that starts where nothing lies to the right: on the programme that starts last
  // among those that end the rows (told by its inline style, so no row is laid out), its row
  // at the top. Its first search reaches every row out of view. The page is opened afresh, as
  // after a section change, so no row out of view was measured before, and scrolled down for
  // 160 rows, as after a while of reading the guide.
  await open(page, { nav_section: 'live', iptv_view: 'table' }, '.guide-row');
  for (let rows = 40; rows <= 160; rows += 40) {
    await page.waitForFunction(
      (count) => document.querySelectorAll('.guide-row[data-filled]').length >= count,
      {},
      rows,
    );
    if (rows < 160) {
      await page.evaluate(() => {
        const area = document.querySelector('.guide-area')!;
        area.scrollTop = area.scrollHeight;
      });
    }
  }
  await page.evaluate(() => {
    const ends = [...document.querySelectorAll<HTMLElement>('.guide-row .guide-programme:last-child')];
    const last = ends.reduce((best, end) => (parseFloat(end.style.left) > parseFloat(best.style.left) ? end : best));
    last.dataset.benchStart = '';
  });
  const rowsEnd = '[data-bench-start]';
  // The page settles from the focusing first.
  const settle = () => new Promise((resolve) => setTimeout(resolve, 300));
  await instrument(page, '.guide-programme', 'engine', 1, rowsEnd);
  await settle();
  const fromEnd = await hold(page, 'ArrowRight', 'guide-right-row-end-engine');
  await instrument(page, '.guide-programme', 'fixed', 1, rowsEnd);
  await settle();
  const fromEndFixed = await hold(page, 'ArrowRight', 'guide-right-row-end-fixed');
  console.log(line('guide Right from the end of the rows', fromEnd, fromEndFixed));
} finally {
  await app.kill();
  await provider.close();
}
