// Start-up and bridge benchmarks. Run with: npx vite-node bench/foundation/run.ts
// Start-up: process start until the first page has loaded, for the application (its account
// page, which forwards to the provider page) and for a bare Qt WebEngine window, alternating
// runs so both see the same machine load. Bridge: round trips of a trivial command and of a
// 1 MiB result, against the page's own fetch of the same document.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { executablePath, freePort, launchApp, ROOT } from '../../e2e/support/app';
import { ensureDisplay } from '../../e2e/support/display';

const RUNS = Number(process.env.RUNS ?? 7);

async function timeToLoadedPage(program: string, urlPattern: RegExp): Promise<number> {
  const port = await freePort();
  const home = mkdtempSync(join(tmpdir(), 'tavio-bench-'));
  const started = performance.now();
  const child = spawn(program, [], {
    env: {
      ...process.env,
      HOME: home,
      TMPDIR: home,
      QTWEBENGINE_REMOTE_DEBUGGING: String(port),
      // The bare program has no sandbox switch of its own; both run without it as root.
      QTWEBENGINE_DISABLE_SANDBOX: '1',
    },
    stdio: 'ignore',
  });
  try {
    for (const deadline = Date.now() + 60_000; ;) {
      if (Date.now() > deadline) throw new Error(`${program} showed no page`);
      try {
        const targets = (await (await fetch(`http://127.0.0.1:${port}/json/list`)).json()) as { url: string }[];
        if (targets.some((target) => urlPattern.test(target.url))) break;
      } catch {
        // not up yet
      }
      await new Promise((wake) => setTimeout(wake, 5));
    }
    const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    const page = (await browser.pages()).find((candidate) => urlPattern.test(candidate.url()));
    await page?.waitForFunction(() => document.readyState === 'complete', { polling: 5 });
    const elapsed = performance.now() - started;
    browser.disconnect();
    return elapsed;
  } finally {
    child.kill('SIGKILL');
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;

async function startup(): Promise<void> {
  const bare = join(ROOT, 'build/dev/bench/foundation/bench_bare_webengine');
  const ours: number[] = [];
  const baseline: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    baseline.push(await timeToLoadedPage(bare, /bare\.invalid/));
    ours.push(await timeToLoadedPage(executablePath(), /^app:\/\/tavio\/index/));
  }
  const oursMs = median(ours);
  const bareMs = median(baseline);
  console.log(
    `start-up to first page loaded (median of ${RUNS}): app ${oursMs.toFixed(0)} ms, bare Qt WebEngine ${bareMs.toFixed(0)} ms, ratio ${(oursMs / bareMs).toFixed(2)}x`,
  );
}

async function bridge(): Promise<void> {
  const megabyte = Buffer.alloc(1 << 20, 'a');
  // The page's own fetch needs the cross-origin permission; the host's transfer does not.
  const server = createServer((_request, response) => {
    response.setHeader('Access-Control-Allow-Origin', '*');
    response.end(megabyte);
  });
  await new Promise<void>((listening) => server.listen(0, '127.0.0.1', listening));
  const address = server.address();
  const url = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/`;
  const app = await launchApp();
  try {
    const page = await app.page('index');
    const figures = await page.evaluate(async (documentUrl) => {
      const host = (
        window as unknown as { tavio: { host: { invoke(name: string, args?: unknown): Promise<unknown> } } }
      ).tavio.host;
      const time = async (count: number, action: () => Promise<unknown>) => {
        await action();
        const started = performance.now();
        for (let index = 0; index < count; index++) await action();
        return (performance.now() - started) / count;
      };
      return {
        trivialMs: await time(500, () => host.invoke('app_version')),
        resolvedPromiseMs: await time(500, () => Promise.resolve()),
        bridgedMegabyteMs: await time(30, () => host.invoke('fetch_text', { url: documentUrl })),
        pageFetchMegabyteMs: await time(30, () => fetch(documentUrl).then((reply) => reply.text())),
      };
    }, url);
    console.log(`bridge round trip, trivial command: ${figures.trivialMs.toFixed(3)} ms`);
    console.log(
      `bridge 1 MiB result (fetch_text): ${figures.bridgedMegabyteMs.toFixed(2)} ms vs the page's own fetch ${figures.pageFetchMegabyteMs.toFixed(2)} ms, ratio ${(figures.bridgedMegabyteMs / figures.pageFetchMegabyteMs).toFixed(2)}x`,
    );
  } finally {
    await app.kill();
    server.close();
  }
}

ensureDisplay();
await startup();
await bridge();
process.exit(0);
