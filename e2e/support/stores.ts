// Setting up a page's stores before the screen under test loads.
import type { Page } from 'puppeteer-core';
import type { DemoProvider } from './demoProvider';

/** Empties the page's settings and session stores and writes `keys` into the settings store. */
export async function replaceStores(page: Page, keys: Record<string, string>): Promise<void> {
  await page.evaluate((entries) => {
    localStorage.clear();
    sessionStorage.clear();
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, keys);
}

/** The remembered credentials of a viewer signed in to the demo provider. */
export function signedInKeys(provider: DemoProvider): Record<string, string> {
  return { iptv_url: provider.url, iptv_user: provider.user, iptv_pass: provider.pass };
}

/**
 * Signs the page in to the demo provider with `keys` on top, opens the browse screen and waits
 * until its section title is drawn.
 */
export async function openSignedInBrowse(
  page: Page,
  provider: DemoProvider,
  keys: Record<string, string> = {},
): Promise<void> {
  await replaceStores(page, { ...signedInKeys(provider), ...keys });
  await page.goto('app://tavio/browse');
  await page.waitForSelector('.section-title');
}
