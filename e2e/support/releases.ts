// Releases for the update tests and benchmarks: installers of the built executable under a chosen
// version (made by the release script), per-user installs, the release file server, and
// reconnecting to an application that the update hand-over started again.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import { ROOT, executablePath } from './app';

/** The version compiled into the built executable. */
export function builtVersion(): string {
  const text = readFileSync(executablePath()).toString('latin1');
  const match = /TAVIO-VERSION=([0-9A-Za-z.-]+)/.exec(text);
  if (!match?.[1]) throw new Error('the built executable carries no version field');
  return match[1];
}

export interface ReleaseRow {
  platform: string;
  version: string;
  download_url: string;
  sha256: string;
  changelog: string;
  mandatory: boolean;
}

/** Builds the Linux installer of the built executable under `version` with the release script. */
export function buildInstaller(work: string, version: string, changelog: string): { file: string; row: ReleaseRow } {
  const out = join(work, version);
  const notes = join(work, `${version}.txt`);
  writeFileSync(notes, changelog);
  const printed = execFileSync(
    join(ROOT, 'scripts/release'),
    [
      '--build-dir',
      resolve(dirname(executablePath()), '../..'),
      '--no-build',
      '--only-installer',
      '--version',
      version,
      '--out',
      out,
      '--changelog',
      notes,
      '--url',
      'http://placeholder.invalid/',
    ],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] },
  );
  return { file: join(out, 'TAVIO_update_setup.run'), row: JSON.parse(printed) as ReleaseRow };
}

export function nextVersion(version: string): string {
  const parts = version.split('.');
  parts[parts.length - 1] = String(Number.parseInt(parts.at(-1) ?? '0', 10) + 1);
  return parts.join('.');
}

/** Processes started with `TAVIO_E2E_RUN=marker` in their environment (restarts included). */
export function processesOfRun(marker: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(`TAVIO_E2E_RUN=${marker}`))
        found.push(Number(entry));
    } catch {
      // gone or not ours
    }
  }
  return found;
}

/** The release file server of the demo setup, over `folder`. */
export async function serveFolder(folder: string): Promise<{ url: string; close(): Promise<void> }> {
  const module = (await import(`${ROOT}/tools/release-server/server.mjs`)) as {
    startReleaseServer(folder: string): Promise<{ url: string; close(): Promise<void> }>;
  };
  return module.startReleaseServer(folder);
}

/** Installs `installer` silently for a fresh user and answers that user's home and the executable. */
export function installFresh(installer: string): { home: string; executable: string } {
  const home = mkdtempSync(join(tmpdir(), 'tavio-home-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, '.local/share') };
  execFileSync(installer, ['--silent'], { env, stdio: 'ignore' });
  return { home, executable: join(home, '.local/share/tavio/bin/tavio') };
}

export async function reconnect(port: number, timeoutMs: number): Promise<Browser> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const reply = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (reply.ok) return await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    } catch {
      // not up yet
    }
    if (Date.now() > deadline) throw new Error('the restarted application did not open its DevTools port');
    await new Promise((wake) => setTimeout(wake, 200));
  }
}

export async function pageOf(browser: Browser, name: string, timeoutMs: number): Promise<Page> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    for (const page of await browser.pages()) {
      if (page.url().startsWith('app://') && new URL(page.url()).pathname === `/${name}`) return page;
    }
    await new Promise((wake) => setTimeout(wake, 200));
  }
  throw new Error(`page ${name} did not appear`);
}
