// Programme guide view against a 7-day guide for 2,000 channels (from bench/guide/gen_xmltv.py,
// served gzip by the demo provider), each figure next to a baseline from the same run:
//  1. cold open: click on the Guide view to all 40 visible rows filled from the XMLTV guide,
//     against the host's guide-convert of the same file alone;
//  2. warm open (stored guide younger than an hour): click to 40 rows filled, and one more page,
//     against JSON.parse of the stored map in the same page;
//  3. page memory growth after the cold open, against the size of the map text received.
// Run with: npx vite-node bench/guide-view/run.ts [BUILD_DIR]   (default build/ci; needs a display)
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Page } from 'puppeteer-core';
import { launchApp, ROOT } from '../../e2e/support/app';
import { startDemoProvider } from '../../e2e/support/demoProvider';

const build = resolve(ROOT, process.argv[2] ?? 'build/ci');
const work = process.env.GUIDE_BENCH_DIR ?? '/tmp/tavio-guide-view-bench';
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

/** Clicks the Guide view and waits for 40 rows filled from the XMLTV guide; answers ms. */
async function openGuideView(page: Page): Promise<number> {
  return page.evaluate(async () => {
    const started = performance.now();
    document.querySelector<HTMLElement>('.view-button[data-view="table"]')!.click();
    await new Promise<void>((done) => {
      const check = () => {
        if (document.querySelectorAll('.guide-row[data-filled="1"]').length >= 40) done();
        else setTimeout(check, 2);
      };
      check();
    });
    return performance.now() - started;
  });
}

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
  const coldMs = await openGuideView(page);
  const after = await heapUsed(page);
  const mapChars = await page.evaluate(() => (localStorage.getItem('epg_xmltv') ?? '').length);
  const aloneMs = convertAloneMs();
  console.log(
    `cold open, click to 40 rows from the XMLTV guide: ${coldMs.toFixed(0)} ms; guide-convert alone ${aloneMs.toFixed(0)} ms; ratio ${(coldMs / aloneMs).toFixed(2)}x`,
  );
  console.log(
    `guide file ${(statSync(guideFile).size / 1_048_576).toFixed(1)} MB gzip; map text ${(mapChars / 1_048_576).toFixed(2)} M characters (stored: ${mapChars > 0 ? 'yes' : 'no, too large for the store'})`,
  );
  const growthMb = (after - before) / 1_048_576;
  console.log(
    `browse page heap growth after the cold open: ${growthMb.toFixed(1)} MB; map text ${(mapChars / 1_048_576).toFixed(1)} MB; ratio ${mapChars > 0 ? (growthMb / (mapChars / 1_048_576)).toFixed(2) : 'n/a'}x`,
  );

  await page.evaluate(() => localStorage.setItem('iptv_view', 'grid'));
  await prepare({});
  const warmMs = await openGuideView(page);
  const pageMs = await page.evaluate(async () => {
    const area = document.querySelector<HTMLElement>('.guide-area')!;
    const started = performance.now();
    area.scrollTop = area.scrollHeight;
    area.dispatchEvent(new Event('scroll'));
    await new Promise<void>((done) => {
      const check = () => {
        if (document.querySelectorAll('.guide-row[data-filled="1"]').length >= 80) done();
        else setTimeout(check, 1);
      };
      check();
    });
    return performance.now() - started;
  });
  const parseMs = await page.evaluate(() => {
    const text = localStorage.getItem('epg_xmltv') ?? '{}';
    const started = performance.now();
    JSON.parse(text);
    return performance.now() - started;
  });
  console.log(
    `warm open, click to 40 rows filled: ${warmMs.toFixed(0)} ms (JSON.parse of the stored map ${parseMs.toFixed(0)} ms; ratio ${(warmMs / Math.max(1, parseMs)).toFixed(2)}x); one more page ${pageMs.toFixed(0)} ms`,
  );
} finally {
  await app.kill();
  await provider.close();
}
process.exit(0);
