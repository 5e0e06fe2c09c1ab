// Starts the real application under the test display with its DevTools port open and connects
// puppeteer to it. Each instance gets its own HOME (web profile, settings store, and the
// diagnostic log in its cache folder) and TMPDIR unless a test passes them to model a restart.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer, { type Browser, type Page } from 'puppeteer-core';
import { ensureDisplay } from './display';

export const ROOT = resolve(__dirname, '../..');

export interface AppOptions {
  home?: string;
  tmp?: string;
  configFile?: string;
  env?: Record<string, string>;
  /** Another executable than the build's (an installed copy). */
  executable?: string;
  /**
   * Lets the welcome / what's-new panel show on the browse screen. Off by default: a fresh store
   * counts as already welcomed for the running version, so the panel covers no screen under test.
   */
  welcome?: boolean;
  /** How long the DevTools port may take to open (default 30 s). */
  startTimeoutMs?: number;
}

/** The version compiled into an executable (its version field). */
export function versionOfExecutable(executable: string): string {
  return /TAVIO-VERSION=([0-9A-Za-z.-]+)/.exec(readFileSync(executable).toString('latin1'))?.[1] ?? '';
}

/** Marks a fresh store as welcomed for `version` before the browse screen's scripts run. */
async function skipWelcome(browser: Browser, version: string): Promise<void> {
  const mark = (page: Page | null) =>
    page
      ?.evaluateOnNewDocument((seen) => {
        try {
          if (location.pathname !== '/browse' || localStorage.getItem('tavio_welcomed') !== null) return;
          localStorage.setItem('tavio_welcomed', '1');
          localStorage.setItem('tavio_seen_version', seen);
        } catch {
          // a document without storage
        }
      }, version)
      .catch(() => undefined);
  browser.on(
    'targetcreated',
    (target: { page(): Promise<Page | null> }) => void target.page().then(mark, () => undefined),
  );
  await Promise.all((await browser.pages()).map(mark));
}

export interface RunningApp {
  browser: Browser;
  child: ChildProcess;
  home: string;
  tmp: string;
  /** The DevTools port; a process the application starts again inherits it. */
  port: number;
  /** Resolves with the process's exit code. */
  exited: Promise<number | null>;
  /** The page whose address ends with /<name>, waiting up to timeoutMs for it. */
  page(name: string, timeoutMs?: number): Promise<Page>;
  /** Contents of this run's diagnostic log. */
  log(): string;
  /** Closes the main window as a viewer would and answers the exit code. */
  closeMainWindow(): Promise<number | null>;
  kill(): Promise<void>;
}

export function executablePath(): string {
  const candidates = [
    process.env.TAVIO_EXECUTABLE,
    join(ROOT, 'build/ci/host/app/tavio'),
    join(ROOT, 'build/dev/host/app/tavio'),
  ];
  const found = candidates.find((path) => path && existsSync(path));
  if (!found) throw new Error('tavio executable not built (set TAVIO_EXECUTABLE)');
  return found;
}

export async function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolvePort(port));
    });
    server.on('error', reject);
  });
}

async function waitForDevTools(port: number, child: ChildProcess, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`application exited with ${child.exitCode}`);
    try {
      const reply = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (reply.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((wake) => setTimeout(wake, 100));
  }
  throw new Error('DevTools port did not open');
}

export function windowIdsOf(pid: number, display: string): string[] {
  const listing = spawnSync('wmctrl', ['-lp'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  return (listing.stdout ?? '')
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields[2] === String(pid))
    .map((fields) => fields[0] ?? '');
}

export async function launchApp(options: AppOptions = {}): Promise<RunningApp> {
  const display = ensureDisplay();
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'tavio-home-'));
  const tmp = options.tmp ?? mkdtempSync(join(tmpdir(), 'tavio-tmp-'));
  const port = await freePort();
  const env: Record<string, string> = {
    ...(process.env as Record<string, string>),
    DISPLAY: display,
    HOME: home,
    TMPDIR: tmp,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    QTWEBENGINE_REMOTE_DEBUGGING: String(port),
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu --disable-background-networking',
    ...(options.configFile ? { TAVIO_CONFIG_FILE: options.configFile } : {}),
    ...options.env,
  };
  const child = spawn(options.executable ?? executablePath(), [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stdout?.resume();
  child.stderr?.resume();
  const exited = new Promise<number | null>((done) => child.on('exit', (code) => done(code)));
  try {
    await waitForDevTools(port, child, options.startTimeoutMs ?? 30_000);
  } catch (error) {
    // A start that took too long leaves no process behind.
    if (child.exitCode === null) {
      child.kill('SIGKILL');
      await exited;
    }
    throw error;
  }
  const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
  if (!options.welcome) await skipWelcome(browser, versionOfExecutable(options.executable ?? executablePath()));

  const app: RunningApp = {
    browser,
    child,
    home,
    tmp,
    port,
    exited,
    async page(name, timeoutMs = 15_000) {
      const matches = (url: string) => new URL(url).pathname === `/${name}`;
      const deadline = Date.now() + timeoutMs;
      while (Date.now() < deadline) {
        for (const page of await browser.pages()) {
          if (page.url().startsWith('app://') && matches(page.url())) {
            await page.waitForFunction(() => document.readyState === 'complete' && 'tavio' in window, {
              timeout: Math.max(1000, deadline - Date.now()),
            });
            return page;
          }
        }
        await new Promise((wake) => setTimeout(wake, 100));
      }
      throw new Error(`page ${name} did not appear`);
    },
    log() {
      const file = join(env.XDG_CACHE_HOME ?? join(home, '.cache'), 'tavio', 'debug.log');
      return existsSync(file) ? readFileSync(file, 'utf8') : '';
    },
    async closeMainWindow() {
      browser.disconnect();
      const ids = windowIdsOf(child.pid ?? -1, display);
      const main = ids.find((id) => {
        const name = spawnSync('xprop', ['-id', id, 'WM_NAME'], { env, encoding: 'utf8' }).stdout ?? '';
        return name.includes('"TAVIO"');
      });
      if (!main) throw new Error('main window not found');
      spawnSync('wmctrl', ['-i', '-c', main], { env });
      return exited;
    },
    async kill() {
      browser.disconnect();
      if (child.exitCode === null) {
        child.kill('SIGKILL');
        await exited;
      }
    },
  };
  return app;
}
