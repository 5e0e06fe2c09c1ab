// Self-update for real: installers of two versions made by our own packaging, the older one
// installed per user, the newer one published as a release row in the local backend and served
// on loopback. The running older version offers it, downloads it with progress, hands over and
// ends; the installer runs silently, and the newer version starts and shows its notes once.
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'puppeteer-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { configurationFile, startLocalBackend, type LocalBackend } from './support/localBackend';
import {
  buildInstaller,
  builtVersion,
  installFresh,
  nextVersion,
  pageOf,
  processesOfRun,
  reconnect,
  serveFolder,
  type ReleaseRow,
} from './support/releases';

async function fill(page: Page, selector: string, value: string): Promise<void> {
  await page.$eval(selector, (field, text) => ((field as HTMLInputElement).value = text), value);
}

const marker = randomUUID();
const work = mkdtempSync(join(tmpdir(), 'tavio-self-update-'));
const published = join(work, 'published');

let backend: LocalBackend;
let provider: DemoProvider;
let files: { url: string; close(): Promise<void> };
let filesUrl: string;
let running: RunningApp | undefined;
let restarted: Browser | undefined;
let current: { file: string; row: ReleaseRow };
let next: { file: string; row: ReleaseRow };

async function publish(row: ReleaseRow): Promise<void> {
  await backend.publishRelease({ ...row });
}

beforeAll(async () => {
  mkdirSync(published);
  [backend, provider] = await Promise.all([
    startLocalBackend(),
    startDemoProvider({ port: 0, live: 5, vod: 5, series: 1, cors: true }),
  ]);
  files = await serveFolder(published);
  filesUrl = files.url;
  const version = builtVersion();
  current = buildInstaller(work, version, '');
  next = buildInstaller(work, nextVersion(version), '🚀 Faster start\n<b>not markup</b>');
}, 240_000);

afterAll(async () => {
  restarted?.disconnect();
  await running?.kill();
  for (const pid of processesOfRun(marker)) process.kill(pid, 'SIGKILL');
  await files?.close();
  await provider?.close();
  await backend?.stop();
});

describe('self-update from a published release', () => {
  it('offers the newer release, installs it silently and starts it, which shows its notes once', async () => {
    const { home, executable } = installFresh(current.file);
    const config = configurationFile(backend.url, backend.anonKey);
    running = await launchApp({ executable, home, configFile: config, welcome: true, env: { TAVIO_E2E_RUN: marker } });

    // A viewer with an account and a provider reaches the browse screen, welcomed once.
    let page = await running.page('auth');
    await page.waitForSelector('.account:not([hidden]) #account-identifier');
    await page.click('.account-tab:nth-child(2)');
    await fill(page, '#account-username', 'update.viewer');
    await fill(page, '#account-email', 'update@example.com');
    await fill(page, '#account-create-password', 'secret-pass');
    await page.click('#account-create-submit');
    page = await running.page('index');
    await page.waitForSelector('#signin-server');
    await fill(page, '#signin-server', provider.url);
    await fill(page, '#signin-user', provider.user);
    await fill(page, '#signin-password', provider.pass);
    await page.click('.signin-submit');
    page = await running.page('browse', 30_000);
    await page.waitForSelector('.news-layer .news-title');
    expect(await page.$eval('.news-title', (node) => node.textContent)).toBe('Welcome to TAVIO 👋');
    await page.click('.news-button');

    // The newer installer is published; the next load of the browse screen offers it.
    writeFileSync(join(published, 'TAVIO_update_setup.run'), readFileSync(next.file));
    await publish({ ...next.row, download_url: `${filesUrl}/TAVIO_update_setup.run` });
    await page.reload();
    page = await running.page('browse');
    await page.waitForSelector('.update-layer .update-install', { timeout: 20_000 });
    const offer = await page.$eval('.update-card', (card) => ({
      heading: card.querySelector('.update-heading')?.textContent,
      line: card.querySelector('.update-line')?.textContent,
      notes: card.querySelector('.update-notes')?.textContent,
      markup: card.querySelector('.update-notes b') !== null,
    }));
    expect(offer).toEqual({
      heading: '⬆️ Update available',
      line: `TAVIO ${next.row.version} is available (you have ${current.row.version})`,
      notes: '🚀 Faster start\n<b>not markup</b>',
      markup: false,
    });

    const phases: string[] = [];
    await page.exposeFunction('recordPhase', (text: string) => void phases.push(text));
    await page.evaluate(() => {
      const phase = document.querySelector('.update-phase');
      if (!phase) return;
      const record = (window as unknown as { recordPhase(text: string): void }).recordPhase;
      new MutationObserver(() => record(phase.textContent ?? '')).observe(phase, {
        childList: true,
        characterData: true,
        subtree: true,
      });
    });
    await page.click('.update-install');
    expect(await running.exited).toBe(0);
    expect(phases).toContain('Installing — the app will restart…');
    running.browser.disconnect();

    // The installer replaced the installation in place; the new version starts from it.
    restarted = await reconnect(running.port, 60_000);
    page = await pageOf(restarted, 'browse', 60_000);
    await page.waitForFunction(() => 'tavio' in window);
    const version = await page.evaluate(() =>
      (window as unknown as { tavio: { host: { invoke(name: string): Promise<string> } } }).tavio.host.invoke(
        'app_version',
      ),
    );
    expect(version).toBe(next.row.version);
    expect(readFileSync(join(home, '.local/share/tavio/VERSION'), 'utf8').trim()).toBe(next.row.version);
    await page.waitForSelector('.news-layer .news-title');
    expect(await page.$eval('.news-title', (node) => node.textContent)).toBe(`What’s new in TAVIO ${next.row.version}`);
    const stored = await page.evaluate(() => [
      localStorage.getItem('tavio_update_pending'),
      localStorage.getItem('tavio_seen_version'),
    ]);
    // What the old version stored just before it ended is on disk: the pending update until a check finds it landed.
    expect(stored).toEqual([next.row.version, next.row.version]);
    // Once: the next load shows nothing, and the landed update clears the pending version.
    await page.reload();
    page = await pageOf(restarted, 'browse', 15_000);
    await page.waitForFunction(() => document.readyState === 'complete');
    await new Promise((wake) => setTimeout(wake, 3_500));
    expect(await page.$('.news-layer')).toBeNull();
    expect(await page.$('.update-layer')).toBeNull();
    expect(await page.evaluate(() => localStorage.getItem('tavio_update_pending'))).toBeNull();
  }, 240_000);

  it('a release whose digest does not match falls back to the browser and the running version stays', async () => {
    for (const pid of processesOfRun(marker)) process.kill(pid, 'SIGKILL');
    restarted?.disconnect();
    restarted = undefined;
    const { home, executable } = installFresh(current.file);
    // The desktop's browser is a stand-in that notes the address it was asked to open.
    const bin = mkdtempSync(join(tmpdir(), 'tavio-bin-'));
    const opened = join(bin, 'opened');
    writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
    chmodSync(join(bin, 'xdg-open'), 0o755);
    const wrong = nextVersion(next.row.version);
    await publish({
      ...next.row,
      version: wrong,
      sha256: '0'.repeat(64),
      download_url: `${filesUrl}/TAVIO_update_setup.run`,
    });

    running = await launchApp({
      executable,
      home,
      configFile: configurationFile(backend.url, backend.anonKey),
      env: { TAVIO_E2E_RUN: marker, PATH: `${bin}:${process.env.PATH ?? ''}` },
    });
    // Nobody is signed in: the account screen offers the release a second after showing its form.
    const page = await running.page('auth');
    await page.waitForSelector('.update-layer .update-install', { timeout: 20_000 });
    await page.click('.update-install');
    await page.waitForFunction(
      () =>
        document.querySelector('.update-status')?.textContent === 'Auto-update failed — opening the download instead.',
      { timeout: 30_000 },
    );
    expect(await page.$eval('.update-install', (button) => (button as HTMLButtonElement).hidden)).toBe(false);
    await expect
      .poll(() => (existsSync(opened) ? readFileSync(opened, 'utf8') : ''), { timeout: 10_000 })
      .toBe(`${filesUrl}/TAVIO_update_setup.run\n`);
    expect(running.child.exitCode).toBeNull();
    const version = await page.evaluate(() =>
      (window as unknown as { tavio: { host: { invoke(name: string): Promise<string> } } }).tavio.host.invoke(
        'app_version',
      ),
    );
    expect(version).toBe(current.row.version);
    expect(await page.evaluate(() => localStorage.getItem('tavio_update_pending'))).toBe(wrong);
    expect(running.log()).toContain('checksum mismatch');
  }, 120_000);
});

describe('the installer', () => {
  it('leaves the installed version as it was when it is truncated or the target is not an installation', () => {
    const { home } = installFresh(current.file);
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, '.local/share') };
    const truncated = join(work, 'truncated.run');
    const whole = readFileSync(next.file);
    writeFileSync(truncated, whole.subarray(0, Math.floor(whole.length / 2)));
    chmodSync(truncated, 0o755);
    expect(() => execFileSync(truncated, ['--silent'], { env, stdio: 'pipe' })).toThrow(/damaged/);
    expect(readFileSync(join(home, '.local/share/tavio/VERSION'), 'utf8').trim()).toBe(current.row.version);
    expect(readdirSync(join(home, '.local/share')).sort()).toEqual(['applications', 'tavio']);

    const foreign = join(home, 'documents');
    mkdirSync(join(foreign, 'letters'), { recursive: true });
    expect(() => execFileSync(next.file, ['--silent', `--prefix=${foreign}`], { env, stdio: 'pipe' })).toThrow(
      /not a TAVIO installation/,
    );
    expect(readdirSync(foreign)).toEqual(['letters']);
  });
});
