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
