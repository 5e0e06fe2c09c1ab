// What the M3U sign-in benchmarks share: generated playlists, "Load M3U link" on a fresh sign-in
// screen until the browse screen's first cards, and a page's script heap.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import type { Page } from 'puppeteer-core';
import type { RunningApp } from '../../e2e/support/app';
import { replaceStores } from '../../e2e/support/stores';

const GENERATOR = process.env.GEN_M3U ?? '/work/shared/bench/gen_m3u.py';

/** A playlist of `entries` entries from ../shared/bench/gen_m3u.py (GEN_M3U names another copy). */
export function playlist(entries: number): Buffer {
  if (!existsSync(GENERATOR)) throw new Error(`playlist generator not found: ${GENERATOR} (set GEN_M3U)`);
  return execFileSync('python3', [GENERATOR, String(entries)], { maxBuffer: 1 << 30 });
}

/** "Load M3U link" with `link` until the browse screen shows its first cards; the time from the click. */
export async function signInToFirstCards(app: RunningApp, link: string): Promise<{ ms: number; browse: Page }> {
  const page = await app.page('index');
  await replaceStores(page, {});
  // Waiting for the new page here: a page found by name could still be the one being left.
  await page.goto('app://tavio/index');
  const signIn = page;
  await signIn.waitForSelector('#signin-m3u-link');
  await signIn.$eval('#signin-m3u-link', (field, text) => ((field as HTMLInputElement).value = text), link);
  const started = performance.now();
  await signIn.click('.signin-load-link');
  const browse = await app.page('browse', 120_000).catch(async (error: unknown) => {
    const said = await signIn.$eval('.signin-error', (line) => line.textContent).catch(() => '');
    throw new Error(`no browse screen (sign-in said "${said}")`, { cause: error });
  });
  await browse.waitForSelector('.grid .card', { timeout: 120_000 });
  return { ms: performance.now() - started, browse };
}

/** A page's script heap, in bytes: used, and committed from the system. */
export async function scriptHeapUsage(page: Page): Promise<{ usedSize: number; totalSize: number }> {
  const session = await page.createCDPSession();
  const usage = (await session.send('Runtime.getHeapUsage')) as { usedSize: number; totalSize: number };
  await session.detach();
  return usage;
}
