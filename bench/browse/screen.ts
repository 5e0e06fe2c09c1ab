// Browse screen against big catalogues in the real application, each figure next to JSON.parse
// of the same provider reply in the same page and run:
//  1. opening a category of 100k films until the first 50 cards are painted;
//  2. the whole-section fetch of 350k films until the screen answers again;
//  3. page memory with those 350k films held, against the size of their JSON.
// Run with: npx vite-node bench/browse/screen.ts   (OPEN_FILMS and PREFETCH_FILMS change sizes)
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from '../../e2e/support/app';
import { startDemoProvider, type DemoProvider } from '../../e2e/support/demoProvider';
import { replaceStores, signedInKeys } from '../../e2e/support/stores';

const OPEN_FILMS = Number(process.env.OPEN_FILMS ?? 100_000);
const PREFETCH_FILMS = Number(process.env.PREFETCH_FILMS ?? 350_000);

type BrowseWindow = Window & {
  tavioBrowse: {
    openCategory(id: string): void;
    wholeSection(section: string): Promise<unknown[]>;
    categoryId: string;
  };
};

async function openBrowse(page: Page, provider: DemoProvider, section: string): Promise<void> {
  await replaceStores(page, { ...signedInKeys(provider), nav_section: section });
  await page.goto('app://tavio/browse');
  await page.waitForSelector('.grid .card', { timeout: 120_000 });
}

/** JSON.parse of the whole-section reply, in the page (the text fetched first, untimed). */
async function parseBaseline(
  page: Page,
  provider: DemoProvider,
): Promise<{ fetchMs: number; parseMs: number; bytes: number }> {
  const address = `${provider.url}/player_api.php?username=${provider.user}&password=${provider.pass}&action=get_vod_streams`;
  return page.evaluate(async (url) => {
    await (await fetch(url)).text();
    const fetchStarted = performance.now();
    const text = await (await fetch(url)).text();
    const started = performance.now();
    JSON.parse(text);
    const parseMs = performance.now() - started;
    return { fetchMs: started - fetchStarted, parseMs, bytes: new TextEncoder().encode(text).length };
  }, address);
}

async function heapUsed(page: Page): Promise<number> {
  const session = await page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  const { usedSize } = (await session.send('Runtime.getHeapUsage')) as { usedSize: number };
  await session.detach();
  return usedSize;
}

async function openCategory(app: RunningApp, provider: DemoProvider): Promise<void> {
  const page = await app.page('index');
  await openBrowse(page, provider, 'series');
  const { fetchMs, parseMs } = await parseBaseline(page, provider);
  const openMs = await page.evaluate(async () => {
    const screen = (window as unknown as BrowseWindow).tavioBrowse;
    const started = performance.now();
    document.querySelector<HTMLElement>('.section-button[data-section="vod"]')!.click();
    screen.openCategory('all');
    await new Promise<void>((done) => {
      const check = () => {
        if (screen.categoryId === 'all' && document.querySelectorAll('.grid .card').length >= 50) done();
        else setTimeout(check, 2);
      };
      check();
    });
    await new Promise((painted) => requestAnimationFrame(() => setTimeout(painted)));
    return performance.now() - started;
  });
  console.log(
    `open a category of ${OPEN_FILMS} films to 50 cards painted: ${openMs.toFixed(0)} ms; JSON.parse of the reply ${parseMs.toFixed(0)} ms; ratio ${(openMs / parseMs).toFixed(2)}x; against fetch + JSON.parse (${(fetchMs + parseMs).toFixed(0)} ms) ${(openMs / (fetchMs + parseMs)).toFixed(2)}x`,
  );
}

async function prefetch(app: RunningApp, provider: DemoProvider): Promise<void> {
  const page = await app.page('browse');
  await openBrowse(page, provider, 'series');
  const { fetchMs, parseMs, bytes } = await parseBaseline(page, provider);
  const before = await heapUsed(page);
  const prefetchMs = await page.evaluate(async () => {
    const screen = (window as unknown as BrowseWindow).tavioBrowse;
    const started = performance.now();
    await screen.wholeSection('vod');
    await new Promise((answered) => requestAnimationFrame(() => setTimeout(answered)));
    return performance.now() - started;
  });
  const after = await heapUsed(page);
  const heldMb = (after - before) / 1_048_576;
  const jsonMb = bytes / 1_048_576;
  console.log(
    `whole-section fetch of ${PREFETCH_FILMS} films to an answering screen: ${prefetchMs.toFixed(0)} ms; JSON.parse of the reply ${parseMs.toFixed(0)} ms; ratio ${(prefetchMs / parseMs).toFixed(2)}x; against fetch + JSON.parse (${(fetchMs + parseMs).toFixed(0)} ms) ${(prefetchMs / (fetchMs + parseMs)).toFixed(2)}x`,
  );
  console.log(
    `page memory for the ${PREFETCH_FILMS} films held: ${heldMb.toFixed(0)} MB; their JSON ${jsonMb.toFixed(0)} MB; ratio ${(heldMb / jsonMb).toFixed(2)}x`,
  );
}

const small = await startDemoProvider({ port: 0, live: 20_000, vod: OPEN_FILMS, series: 20_000, cors: true });
const large = await startDemoProvider({ port: 0, live: 100, vod: PREFETCH_FILMS, series: 100, cors: true });
const app = await launchApp();
try {
  await openCategory(app, small);
  await prefetch(app, large);
} finally {
  await app.kill();
  await small.close();
  await large.close();
}
process.exit(0);
