// Provider replies through the host against the page's own fetch, in the same run on the same
// files (playlists from ../shared/bench/gen_m3u.py, 100k entries ≈ 23 MB and 430k ≈ 100 MB).
// Run with: npx vite-node bench/transfers/providerStream.ts
// 1. One body read through the host (provider_open + the streamed body) vs the page's fetch.
// 2. "Load M3U link" (100k) → the browse screen's first cards, server without cross-origin
//    headers vs with them; the absolute time too.
// 3. Memory of the app's processes after that sign-in, against the idle app: 2 s after the first
//    cards, then after a collection forced in the page (first run), and once the app has settled
//    on its own (second run: idle, and the tree's memory no longer falling; no forced collection),
//    and in that run 30 s after the first cards.
// ONLY=bodies or ONLY=signin runs part 1 or parts 2 and 3 alone.
import { createServer } from 'node:http';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from '../../e2e/support/app';
import { ensureDisplay } from '../../e2e/support/display';
import { processKind, residentOfTree } from './appProcesses';
import { playlist, scriptHeapUsage, signInToFirstCards } from './m3uSignIn';

type HostWindow = Window & { tavio: { host: { invoke(name: string, args?: unknown): Promise<unknown> } } };

const RUNS = Number(process.env.RUNS ?? 5);
const ONLY = process.env.ONLY ?? '';

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;
const megabytes = (bytes: number) => (bytes / 1048576).toFixed(1);

/** The page's own timing of its playlist read, where the app records one (diagnostic). */
async function parseTime(page: Page): Promise<string> {
  const timings = await page.evaluate(() =>
    performance.getEntriesByName('playlist-parse').map((entry) => entry.duration),
  );
  return timings.length === 0 ? '' : ` (playlist read in ${timings.map((ms) => ms.toFixed(0)).join(', ')} ms)`;
}

/** Resident memory of the app's processes in all, of the host process alone, and of each process, in bytes. */
function rssOf(pid: number): { tree: number; host: number; each: Map<number, number> } {
  const each = residentOfTree(pid);
  let tree = 0;
  for (const bytes of each.values()) tree += bytes;
  return { tree, host: each.get(pid) ?? 0, each };
}

/** Diagnostic: each process's growth between two readings, largest first. */
function perProcess(idle: Map<number, number>, after: Map<number, number>, hostPid: number): string {
  return [...after]
    .map(([pid, bytes]) => ({ pid, bytes, growth: bytes - (idle.get(pid) ?? 0), fresh: !idle.has(pid) }))
    .sort((a, b) => b.growth - a.growth)
    .map(
      ({ pid, bytes, growth, fresh }) =>
        `${processKind(pid, hostPid)} ${pid}${fresh ? ' (new)' : ''} ${megabytes(bytes)} MiB (${growth >= 0 ? '+' : ''}${megabytes(growth)})`,
    )
    .join(', ');
}

/** Diagnostic: the page's script heap, used of committed. */
async function scriptHeap(page: Page): Promise<string> {
  const usage = await scriptHeapUsage(page);
  return `${megabytes(usage.usedSize)} of ${megabytes(usage.totalSize)} MiB`;
}

/**
 * The process tree's memory once it has settled: read every second until it moved less than
 * 1 MiB over the last 5 s (or 30 s passed), as the idle baseline is read on an app left alone.
 */
async function settledRss(pid: number): Promise<{ reading: ReturnType<typeof rssOf>; seconds: number }> {
  const trees: number[] = [];
  const started = performance.now();
  for (;;) {
    await new Promise((settle) => setTimeout(settle, 1000));
    const reading = rssOf(pid);
    trees.push(reading.tree);
    const seconds = (performance.now() - started) / 1000;
    const window = trees.slice(-6);
    const moved = window.length === 6 ? Math.max(...window) - Math.min(...window) : Infinity;
    if (moved < 1048576 || seconds >= 30) return { reading, seconds };
  }
}

/** The app, started again when a loaded machine keeps its DevTools port from opening in time. */
async function launch(): Promise<RunningApp> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await launchApp({ startTimeoutMs: 120_000 });
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

ensureDisplay();
const small = playlist(100_000);
const large = playlist(430_000);
const server = createServer((request, response) => {
  const [, mode, name] = (request.url ?? '').split('/');
  if (mode === 'cors') response.setHeader('Access-Control-Allow-Origin', '*');
  response.setHeader('content-type', 'audio/x-mpegurl');
  response.end(name === 'large.m3u' ? large : small);
});
await new Promise<void>((listening) => server.listen(0, '127.0.0.1', listening));
const address = server.address();
const origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;

/**
 * One body read in the page, as text: through the host, or the page's own fetch; with DIAG=1 also
 * the page's own XMLHttpRequest read as the host path's page side reads (a diagnostic that
 * separates the host's share from the page's way of reading). `bodyMs` is the time until the
 * whole body was in (before the text decoding).
 */
async function timeBody(
  page: Page,
  url: string,
  path: 'host' | 'own' | 'ownXhr',
): Promise<{ ms: number; bodyMs: number; length: number }> {
  return page.evaluate(
    async (address, through) => {
      const bridge = (window as unknown as HostWindow).tavio.host;
      const started = performance.now();
      let bodyMs = NaN;
      let text: string;
      const readBytes = (from: string) =>
        new Promise<ArrayBuffer>((resolve, reject) => {
          const request = new XMLHttpRequest();
          request.open('GET', from);
          request.responseType = 'arraybuffer';
          request.onload = () => resolve(request.response as ArrayBuffer);
          request.onerror = () => reject(new Error('body failed'));
          request.send();
        });
      if (through === 'ownXhr') {
        const body = await readBytes(address);
        bodyMs = performance.now() - started;
        text = new TextDecoder().decode(body);
      } else if (through === 'host') {
        // As the pages read it (providerBody.ts): the engine refuses fetch() for the app scheme.
        const head = (await bridge.invoke('provider_open', { url: address })) as { id: string };
        const body = await readBytes(`app://tavio/provider-body?id=${head.id}`);
        bodyMs = performance.now() - started;
        // Decoded in one step, as the pages decode a body the host read (m3uSource, and the
        // text and JSON of providerFetch's host replies).
        text = new TextDecoder().decode(body);
      } else {
        text = await (await fetch(address, { cache: 'no-store' })).text();
      }
      return { ms: performance.now() - started, bodyMs, length: text.length };
    },
    url,
    path,
  );
}

const DIAG = process.env.DIAG === '1';

async function bodyTimes(page: Page, url: string): Promise<{ host: number; own: number }> {
  const host: number[] = [];
  const own: number[] = [];
  const hostBody: number[] = [];
  const ownXhr: number[] = [];
  const ownXhrBody: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    // Alternate which path goes first, and start each run on a fresh page (its memory freed).
    await page.goto('app://tavio/index');
    await page.waitForFunction(() => 'tavio' in window);
    const order = run % 2 === 0 ? (['host', 'own'] as const) : (['own', 'host'] as const);
    const figures: Record<string, { ms: number; bodyMs: number; length: number }> = {};
    for (const path of order) figures[path] = await timeBody(page, url, path);
    if (figures.host!.length !== figures.own!.length) throw new Error('bodies differ');
    host.push(figures.host!.ms);
    own.push(figures.own!.ms);
    if (DIAG) {
      // Measured after the pair, on a fresh page, so the pair's figures stay as they were.
      await page.goto('app://tavio/index');
      await page.waitForFunction(() => 'tavio' in window);
      const xhr = await timeBody(page, url, 'ownXhr');
      hostBody.push(figures.host!.bodyMs);
      ownXhr.push(xhr.ms);
      ownXhrBody.push(xhr.bodyMs);
    }
  }
  if (DIAG) {
    console.log(
      `  diagnostic: host path body in ${median(hostBody).toFixed(0)} ms (then text); page's own XMLHttpRequest ${median(ownXhr).toFixed(0)} ms, body in ${median(ownXhrBody).toFixed(0)} ms`,
    );
  }
  return { host: median(host), own: median(own) };
}

try {
  if (ONLY !== 'signin') {
    const app = await launch();
    try {
      const page = await app.page('index');
      for (const [label, name, size] of [
        ['23 MB', 'small.m3u', small.length],
        ['100 MB', 'large.m3u', large.length],
      ] as const) {
        const times = await bodyTimes(page, `${origin}/cors/${name}`);
        console.log(
          `body of ${label} (${megabytes(size)} MiB, median of ${RUNS}): host path ${times.host.toFixed(0)} ms vs page fetch ${times.own.toFixed(0)} ms, ratio ${(times.host / times.own).toFixed(2)}x (target <= 1.2x)`,
        );
      }
    } finally {
      await app.kill();
    }
  }
  if (ONLY === 'bodies') process.exit(0);
  const noCors: number[] = [];
  const cors: number[] = [];
  let idle = { tree: 0, host: 0, each: new Map<number, number>() };
  for (let run = 0; run < Math.max(3, Math.ceil(RUNS / 2)); run++) {
    for (const [mode, into] of [
      ['nocors', noCors],
      ['cors', cors],
    ] as const) {
      // A run the loaded machine breaks (a page lost mid-way) is run once more.
      for (let attempt = 1; ; attempt++) {
        const app = await launch();
        try {
          if (mode === 'nocors' && run <= 1) {
            await app.page('index');
            await new Promise((settle) => setTimeout(settle, 2000));
            idle = rssOf(app.child.pid ?? 0);
          }
          const { ms, browse } = await signInToFirstCards(app, `${origin}/${mode}/small.m3u`);
          const cardsAt = performance.now();
          into.push(ms);
          console.log(`  ${mode} run ${run + 1}: ${ms.toFixed(0)} ms${await parseTime(browse)}`);
          if (mode === 'nocors' && run === 1) {
            const { reading, seconds } = await settledRss(app.child.pid ?? 0);
            const growth = reading.tree - idle.tree;
            console.log(
              `memory of the app processes settled after that sign-in (${seconds.toFixed(0)} s, second run, no forced collection): idle ${megabytes(idle.tree)} MiB, then ${megabytes(reading.tree)} MiB, growth ${megabytes(growth)} MiB = ${(growth / small.length).toFixed(2)}x the playlist's ${megabytes(small.length)} MiB (target <= 3x); of it the host process ${megabytes(reading.host - idle.host)} MiB`,
            );
            console.log(`    per process: ${perProcess(idle.each, reading.each, app.child.pid ?? 0)}`);
            console.log(`    browse page script heap: ${await scriptHeap(browse)}`);
            // The engine's own idle collections come some seconds after the page went quiet; a
            // fixed late reading shows what it frees by itself.
            const late = 30_000 - (performance.now() - cardsAt);
            if (late > 0) await new Promise((settle) => setTimeout(settle, late));
            const atLate = rssOf(app.child.pid ?? 0);
            console.log(
              `memory of the app processes 30 s after the first cards (same run, no forced collection): growth ${megabytes(atLate.tree - idle.tree)} MiB = ${((atLate.tree - idle.tree) / small.length).toFixed(2)}x the playlist; of it the host process ${megabytes(atLate.host - idle.host)} MiB`,
            );
            console.log(`    per process: ${perProcess(idle.each, atLate.each, app.child.pid ?? 0)}`);
            console.log(`    browse page script heap: ${await scriptHeap(browse)}`);
          }
          if (mode === 'nocors' && run === 0) {
            await new Promise((settle) => setTimeout(settle, 2000));
            const after = rssOf(app.child.pid ?? 0);
            const heapBefore = await scriptHeap(browse);
            // The same once the page's collector has run: what the page keeps, not what it dropped.
            await (await browse.createCDPSession()).send('HeapProfiler.collectGarbage');
            await new Promise((settle) => setTimeout(settle, 2000));
            const afterGc = rssOf(app.child.pid ?? 0);
            const heapAfter = await scriptHeap(browse);
            // Printed at once: the memory figures come from the first run only.
            for (const [label, figures] of [
              ['after that sign-in', after],
              ['after it and a garbage collection in the page', afterGc],
            ] as const) {
              const growth = figures.tree - idle.tree;
              console.log(
                `memory of the app processes ${label}: idle ${megabytes(idle.tree)} MiB, then ${megabytes(figures.tree)} MiB, growth ${megabytes(growth)} MiB = ${(growth / small.length).toFixed(2)}x the playlist's ${megabytes(small.length)} MiB (target <= 3x); of it the host process ${megabytes(figures.host - idle.host)} MiB`,
              );
              console.log(`    per process: ${perProcess(idle.each, figures.each, app.child.pid ?? 0)}`);
            }
            // The script heap is one part of the page's process; the rest is the engine's own memory
            // (the decoded playlist text among it: large strings live outside the script heap).
            console.log(`    browse page script heap: ${heapBefore}, after the collection ${heapAfter}`);
          }
          break;
        } catch (error) {
          if (attempt === 2) throw error;
          console.log(`  ${mode} run ${run + 1} failed, once more: ${String(error).split('\n')[0]}`);
        } finally {
          await app.kill();
        }
      }
    }
  }
  const noCorsMs = median(noCors);
  const corsMs = median(cors);
  console.log(
    `"Load M3U link" 100k → first cards (median of ${noCors.length}): without cross-origin headers ${noCorsMs.toFixed(0)} ms, with them ${corsMs.toFixed(0)} ms, ratio ${(noCorsMs / corsMs).toFixed(2)}x (target <= 1.2x)`,
  );
} finally {
  server.close();
}
process.exit(0);
