// Programme guide view against a 7-day guide for 2,000 channels (from bench/guide/gen_xmltv.py,
// served gzip by the demo provider), each figure next to a baseline from the same run:
//  1. cold open: click on the Guide view to all 40 visible rows filled from the XMLTV guide,
//     against the host's guide-convert of the same file alone;
//  2. warm open (stored guide younger than an hour): click to 40 rows filled, and one more page
//     (all main-thread work: the guide is held), median of GUIDE_BENCH_WARM_ROUNDS (3) fresh loads
//     of the browse screen, with JSON.parse of the stored map in the same page for scale;
//  3. page memory growth after the cold open, against the size of the map text received.
// Times end when a mutation observer sees the 40th (80th) row filled, and again once the rows are
// laid out. GUIDE_BENCH_PROFILE=<folder> writes a CPU profile of the page for each open.
// Run with: npx vite-node bench/guide-view/run.ts [BUILD_DIR]   (default build/ci; needs a display)
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Page } from 'puppeteer-core';
import { launchApp, ROOT } from '../../e2e/support/app';
import { startDemoProvider } from '../../e2e/support/demoProvider';

const build = resolve(ROOT, process.argv[2] ?? 'build/ci');
const work = process.env.GUIDE_BENCH_DIR ?? '/tmp/tavio-guide-view-bench';
const warmRounds = Number(process.env.GUIDE_BENCH_WARM_ROUNDS ?? '3');
mkdirSync(work, { recursive: true });
const guideFile = `${work}/guide-7d.xml.gz`;
if (!existsSync(guideFile)) {
  execFileSync('sh', ['-c', `python3 ${ROOT}/bench/guide/gen_xmltv.py 2000 7 24 today | gzip -c > ${guideFile}`]);
}
const convert = `${build}/host/guide/guide-convert`;

function convertAloneMs(): number {
  const now = Math.floor(Date.now() / 1000);
  let best = Infinity;
  for (let run = 0; run < 3; run++) {
    const started = performance.now();
    const result = spawnSync(convert, [guideFile, String(now - 3_600), String(now + 21_600)], {
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    if (result.status !== 0) throw new Error(`guide-convert failed (${result.status})`);
    best = Math.min(best, performance.now() - started);
  }
  return best;
}

async function heapUsed(page: Page): Promise<number> {
  const session = await page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  const { usedSize } = (await session.send('Runtime.getHeapUsage')) as { usedSize: number };
  await session.detach();
  return usedSize;
}

interface Opened {
  /** Start to the last wanted row filled from the XMLTV guide. */
  filledMs: number;
  /** The same, and those rows styled and laid out. */
  laidOutMs: number;
}

/**
 * Clicks the Guide view (or scrolls it to its end) in the page and answers the time until `rows`
 * guide rows are filled from the XMLTV guide, and until they are laid out. A mutation observer
 * sees each fill as it happens, so no polling interval is added to the figures.
 */
async function untilFilled(page: Page, start: 'click' | 'scroll', rows: number): Promise<Opened> {
  return page.evaluate(
    async (how, wanted) => {
      const filled = () => document.querySelectorAll('.guide-row[data-filled="1"]').length;
      let filledAt = 0;
      const reached = new Promise<void>((resolve) => {
        const observer = new MutationObserver(() => {
          if (filledAt === 0 && filled() >= wanted) {
            filledAt = performance.now();
            observer.disconnect();
            resolve();
          }
        });
        observer.observe(document.body, { subtree: true, childList: true, attributeFilter: ['data-filled'] });
      });
      const started = performance.now();
      if (how === 'click') {
        document.querySelector<HTMLElement>('.view-button[data-view="table"]')!.click();
      } else {
        const area = document.querySelector<HTMLElement>('.guide-area')!;
        area.scrollTop = area.scrollHeight;
        area.dispatchEvent(new Event('scroll'));
      }
      if (filledAt === 0 && filled() >= wanted) filledAt = performance.now();
      await reached;
      document.querySelector<HTMLElement>('.guide-area')!.getBoundingClientRect();
      return { filledMs: filledAt - started, laidOutMs: performance.now() - started };
    },
    start,
    rows,
  );
}

/** Runs `run`, with a CPU profile of the page written to GUIDE_BENCH_PROFILE/<name> when set. */
async function profiled<T>(page: Page, name: string, run: () => Promise<T>): Promise<T> {
  const folder = process.env.GUIDE_BENCH_PROFILE;
  if (!folder) return run();
  const session = await page.createCDPSession();
  await session.send('Profiler.enable');
  await session.send('Profiler.setSamplingInterval', { interval: 200 });
  await session.send('Profiler.start');
  try {
    return await run();
  } finally {
    const { profile } = (await session.send('Profiler.stop')) as { profile: unknown };
    mkdirSync(folder, { recursive: true });
    writeFileSync(`${folder}/${name}.cpuprofile`, JSON.stringify(profile));
    await session.detach();
  }
}

const ms = (value: number) => `${value.toFixed(0)} ms`;
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

const provider = await startDemoProvider({ port: 0, live: 2_000, vod: 10, series: 10, cors: true, guideFile });
process.env.TAVIO_EXECUTABLE ??= `${build}/host/app/tavio`;
const app = await launchApp();
try {
  const page = await app.page('index');
  const prepare = async (keys: Record<string, string>) => {
    await page.evaluate((values) => {
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    }, keys);
    await page.goto('app://tavio/browse');
    await page.waitForSelector('.grid .card, .guide-row', { timeout: 120_000 });
    await page.click('.cat-entry.cat-all');
    await page.waitForFunction(() => document.querySelectorAll('.grid .card').length >= 50, { timeout: 120_000 });
  };
  await page.evaluate(() => localStorage.clear());
  await prepare({
    iptv_url: provider.url,
    iptv_user: provider.user,
    iptv_pass: provider.pass,
    nav_section: 'live',
    iptv_view: 'grid',
  });
  const before = await heapUsed(page);
  const cold = await profiled(page, 'cold', () => untilFilled(page, 'click', 40));
  // The page stores the guide in a task of its own once the rows are drawn, through a transient
  // copy of the text; the growth is measured once that write is done, so that copy is never
  // counted in one run and left out in the next.
  await page
    .waitForFunction(
      () => Array.from({ length: localStorage.length }, (_, index) => localStorage.key(index)).includes('epg_xmltv'),
      { timeout: 60_000, polling: 100 },
    )
    .catch(() => undefined);
  const after = await heapUsed(page);
  const mapChars = await page.evaluate(() => (localStorage.getItem('epg_xmltv') ?? '').length);
  const aloneMs = convertAloneMs();
  console.log(
    `cold open, click to 40 rows from the XMLTV guide: ${ms(cold.filledMs)} (laid out ${ms(cold.laidOutMs)}); ` +
      `guide-convert alone ${ms(aloneMs)}; ratio ${(cold.filledMs / aloneMs).toFixed(2)}x (target <= 1.5x)`,
  );
  console.log(
    `guide file ${(statSync(guideFile).size / 1_048_576).toFixed(1)} MB gzip; map text ${(mapChars / 1_048_576).toFixed(2)} M characters (stored: ${mapChars > 0 ? 'yes' : 'no, too large for the store'})`,
  );
  const growthMb = (after - before) / 1_048_576;
  console.log(
    `browse page heap growth after the cold open: ${growthMb.toFixed(1)} MB; map text ${(mapChars / 1_048_576).toFixed(1)} MB; ratio ${mapChars > 0 ? (growthMb / (mapChars / 1_048_576)).toFixed(2) : 'n/a'}x (target <= 3x)`,
  );

  // Warm: the stored guide is younger than an hour; each round loads the browse screen afresh.
  const warm: Opened[] = [];
  const nextPage: Opened[] = [];
  for (let round = 0; round < warmRounds; round++) {
    await page.evaluate(() => localStorage.setItem('iptv_view', 'grid'));
    await prepare({});
    warm.push(await profiled(page, `warm-${round}`, () => untilFilled(page, 'click', 40)));
    // The guide is held by now, so nothing of the next page waits for the network: the time from
    // the scroll to its rows laid out is main-thread work.
    nextPage.push(await profiled(page, `page-${round}`, () => untilFilled(page, 'scroll', 80)));
  }
  const parseMs = await page.evaluate(() => {
    const text = localStorage.getItem('epg_xmltv') ?? '{}';
    const started = performance.now();
    JSON.parse(text);
    return performance.now() - started;
  });
  const warmFilled = median(warm.map((run) => run.filledMs));
  console.log(
    `warm open, click to 40 rows filled: median ${ms(warmFilled)} of ${warmRounds}, laid out ` +
      `${ms(median(warm.map((run) => run.laidOutMs)))} (runs ${warm.map((run) => run.filledMs.toFixed(0)).join(', ')}; ` +
      `target <= 150 ms); JSON.parse of the stored map ${ms(parseMs)}, ratio ${(warmFilled / Math.max(1, parseMs)).toFixed(2)}x`,
  );
  console.log(
    `one more page, scroll to 40 more rows filled and laid out: median ${ms(median(nextPage.map((run) => run.laidOutMs)))} ` +
      `(runs ${nextPage.map((run) => run.laidOutMs.toFixed(0)).join(', ')}; target <= 50 ms)`,
  );
} finally {
  await app.kill();
  await provider.close();
}
process.exit(0);
