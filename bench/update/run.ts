// Accepting an update until the new version's first paint, against the installer's own silent
// run time measured in the same run. The release is a real installer of the built executable
// (one patch version up), published in the local backend and served on loopback; what the
// update adds is the hand-over: download, verify, exit, the script's wait and the new start.
// Run with: npx vite-node bench/update/run.ts   (ROUNDS changes the number of updates, default 3)
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'puppeteer-core';
import { launchApp } from '../../e2e/support/app';
import { configurationFile, startLocalBackend } from '../../e2e/support/localBackend';
import {
  buildInstaller,
  builtVersion,
  installFresh,
  nextVersion,
  pageOf,
  processesOfRun,
  reconnect,
  serveFolder,
} from '../../e2e/support/releases';

const ROUNDS = Number(process.env.ROUNDS ?? 3);

/** Epoch milliseconds of the page's first paint. */
function firstPaint(page: Page): Promise<number> {
  return page.evaluate(async () => {
    for (;;) {
      const paint =
        performance.getEntriesByName('first-paint')[0] ?? performance.getEntriesByName('first-contentful-paint')[0];
      if (paint) return performance.timeOrigin + paint.startTime;
      await new Promise((wake) => setTimeout(wake, 50));
    }
  });
}
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const marker = randomUUID();
const work = mkdtempSync(join(tmpdir(), 'tavio-bench-update-'));
const published = join(work, 'published');
mkdirSync(published);

const backend = await startLocalBackend();
const files = await serveFolder(published);
const version = builtVersion();
const current = buildInstaller(work, version, '');
const next = buildInstaller(work, nextVersion(version), 'Benchmark release');
writeFileSync(join(published, 'TAVIO_update_setup.run'), readFileSync(next.file));
await backend.publishRelease({ ...next.row, download_url: `${files.url}/TAVIO_update_setup.run` });
const config = configurationFile(backend.url, backend.anonKey);

const installerMs: number[] = [];
const coldStartMs: number[] = [];
const totalMs: number[] = [];
const exitMs: number[] = [];
try {
  for (let round = 0; round < ROUNDS; round++) {
    // Baseline: the installer alone, replacing an installed older version, as the update does.
    const baseline = installFresh(current.file);
    const started = performance.now();
    execFileSync(next.file, ['--silent'], {
      env: { ...process.env, HOME: baseline.home, XDG_DATA_HOME: join(baseline.home, '.local/share') },
      stdio: 'ignore',
    });
    installerMs.push(performance.now() - started);

    const { home, executable } = installFresh(current.file);
    const app = await launchApp({ executable, home, configFile: config, env: { TAVIO_E2E_RUN: marker } });
    const page = await app.page('auth');
    await page.waitForSelector('.update-layer .update-install', { timeout: 30_000 });
    let exitedAt = 0;
    void app.exited.then(() => (exitedAt = Date.now()));
    const acceptedAt = Date.now();
    await page.click('.update-install');
    await app.exited;
    app.browser.disconnect();
    const restarted = await reconnect(app.port, 60_000);
    const fresh = await pageOf(restarted, 'auth', 60_000);
    const paintedAt = await fresh.evaluate(async () => {
      for (;;) {
        const paint =
          performance.getEntriesByName('first-paint')[0] ?? performance.getEntriesByName('first-contentful-paint')[0];
        if (paint) return performance.timeOrigin + paint.startTime;
        await new Promise((wake) => setTimeout(wake, 50));
      }
    });
    // The host client appears once the page's bridge has connected, which can come after the paint.
    await fresh.waitForFunction(() => 'tavio' in window, { timeout: 30_000 });
    const reported = await fresh.evaluate(() =>
      (window as unknown as { tavio: { host: { invoke(name: string): Promise<string> } } }).tavio.host.invoke(
        'app_version',
      ),
    );
    if (reported !== next.row.version) throw new Error(`restarted version ${reported}, expected ${next.row.version}`);
    totalMs.push(paintedAt - acceptedAt);
    exitMs.push(exitedAt - acceptedAt);
    restarted.disconnect();
    for (const pid of processesOfRun(marker)) process.kill(pid, 'SIGKILL');

    // Second baseline: the installed new version started directly, to its first paint.
    const spawnedAt = Date.now();
    const direct = await launchApp({ executable, home, configFile: config, env: { TAVIO_E2E_RUN: marker } });
    coldStartMs.push((await firstPaint(await direct.page('auth'))) - spawnedAt);
    await direct.kill();
  }
} finally {
  for (const pid of processesOfRun(marker)) process.kill(pid, 'SIGKILL');
  await files.close();
  await backend.stop();
}

const installer = median(installerMs);
const total = median(totalMs);
const size = readFileSync(next.file).length;
console.log(`installer ${(size / 1_048_576).toFixed(1)} MB, ${ROUNDS} rounds (medians)`);
console.log(
  `installer alone, silent:           ${installer.toFixed(0)} ms   (runs: ${installerMs.map((value) => value.toFixed(0)).join(', ')})`,
);
console.log(`accept → old version exited:       ${median(exitMs).toFixed(0)} ms`);
console.log(
  `accept → new version's first paint: ${total.toFixed(0)} ms   (runs: ${totalMs.map((value) => value.toFixed(0)).join(', ')})`,
);
const coldStart = median(coldStartMs);
console.log(
  `new version started directly → first paint: ${coldStart.toFixed(0)} ms   (runs: ${coldStartMs.map((value) => value.toFixed(0)).join(', ')})`,
);
console.log(`hand-over adds to the installer:   ${((total - installer) / 1000).toFixed(2)} s  (target ≤ 3 s)`);
console.log(
  `of which the application's own start: ${(coldStart / 1000).toFixed(2)} s; download, verify, exit and the script's wait: ${((total - installer - coldStart) / 1000).toFixed(2)} s`,
);
