// Profiles in the real application against the local backend: the picker after sign-in, a PIN set
// on this device, switching from the browse screen (wrong PIN refused, right one opens), each
// profile's state following it, and no "Add profile" once the account has five.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import type { Page } from 'puppeteer-core';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { configurationFile, startLocalBackend, type LocalBackend } from './support/localBackend';

const USERNAME = 'family';
const PASSWORD = 'family-secret';
class NoSocket {}

async function fill(page: Page, selector: string, value: string): Promise<void> {
  await page.$eval(selector, (field, text) => ((field as HTMLInputElement).value = text), value);
}

const tileNames = (page: Page) =>
  page.$$eval('.profiles-grid > button .profile-name', (names) => names.map((name) => name.textContent));

const stored = (page: Page, key: string) => page.evaluate((name) => localStorage.getItem(name), key);

/** Marks the page's current document, so that browseOf waits for the one that replaces it. */
async function markDocument(page: Page): Promise<void> {
  await page.evaluate(() => Object.assign(window, { tavioReplacedDocument: true }));
}

/**
 * The browse page once it has opened `profileId`. A switch from the browse screen opens the same
 * address again: the marked document (markDocument) still answers until it is replaced.
 */
async function browseOf(app: RunningApp, profileId: string): Promise<Page> {
  return vi.waitFor(
    async () => {
      const page = await app.page('browse', 30_000);
      expect(await page.evaluate(() => 'tavioReplacedDocument' in window)).toBe(false);
      await page.waitForSelector('.switch-profile-button', { timeout: 2000 });
      expect(await stored(page, 'tavio_active_subuser')).toBe(profileId);
      return page;
    },
    { timeout: 30_000, interval: 250 },
  );
}

describe('profiles', () => {
  let backend: LocalBackend;
  let provider: DemoProvider;
  let app: RunningApp;
  let owner: SupabaseClient;
  const ids: Record<string, string> = {};

  beforeAll(async () => {
    [backend, provider] = await Promise.all([
      startLocalBackend(),
      startDemoProvider({ port: 0, live: 10, vod: 10, series: 2, cors: true }),
    ]);
    // The account and its profiles, made by another device.
    owner = createClient(backend.url, backend.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: NoSocket as never },
    });
    const signUp = await owner.auth.signUp({
      email: 'family@example.com',
      password: PASSWORD,
      options: { data: { username: USERNAME } },
    });
    expect(signUp.error).toBeNull();
    for (const [name, kids] of [
      ['Ann', false],
      ['Ben', false],
      ['Kid', true],
    ] as const) {
      const row = await owner
        .from('sub_users')
        .insert({ name, is_kids: kids, kids_langs: kids ? ['en'] : [] })
        .select('id')
        .single();
      expect(row.error).toBeNull();
      ids[name] = (row.data as { id: string }).id;
      await owner.from('su_playlists').insert({
        sub_user_id: ids[name],
        name: `${name}'s list`,
        source_type: 'xtream',
        url: provider.url,
        username: provider.user,
        password: provider.pass,
        position: 0,
        is_active: true,
      });
    }
    const watched = { stream_id: 4242, name: 'Ann film', _section: 'vod', _watchedAt: Date.now() };
    await owner.from('su_state').upsert({ sub_user_id: ids.Ann, data: { history: [watched] } });
    app = await launchApp({ configFile: configurationFile(backend.url, backend.anonKey) });
  }, 120_000);

  afterAll(async () => {
    await app?.kill();
    await provider?.close();
    await backend?.stop();
  });

  it('shows the picker after sign-in, sets a PIN, and opens the chosen profile with its state', async () => {
    let page = await app.page('auth');
    await page.waitForSelector('.account:not([hidden]) #account-identifier');
    // The recommendation language prompt is another screen's business.
    await page.evaluate(() => localStorage.setItem('recs_lang_prompt_shown', '1'));
    await fill(page, '#account-identifier', USERNAME);
    await fill(page, '#account-signin-password', PASSWORD);
    await page.click('#account-signin-submit');
    await page.waitForSelector('.profiles-screen .profile-tile');
    expect(await page.$eval('.profiles-heading', (heading) => heading.textContent)).toBe('Who’s watching?');
    expect(await page.$('.profiles-close')).toBeNull();
    expect(await tileNames(page)).toEqual(['Ann', 'Ben', 'Kid', 'Add profile']);

    // A PIN for Ben on this device, from the edit card; a bad PIN is refused first.
    await page.click('.profiles-manage');
    expect(await page.$eval('.profiles-manage', (button) => button.textContent)).toBe('Done');
    await page.click(`.profile-tile[data-profile-id="${ids.Ben}"]`);
    await page.waitForSelector('.profile-card');
    expect(await page.$eval('#profile-kids', (box) => (box as HTMLInputElement).disabled)).toBe(true);
    await fill(page, '#profile-pin', '13a7');
    await page.click('.profile-save');
    expect(await page.$eval('.profile-message', (line) => line.textContent)).toBe(
      'PIN must be exactly 4 digits (or blank).',
    );
    await fill(page, '#profile-pin', '1357');
    await page.click('.profile-save');
    await page.waitForSelector('.profile-card', { hidden: true });
    const pinText = await stored(page, `tavio_pin_${ids.Ben}`);
    expect(pinText).toMatch(/^pbkdf2\$/);
    expect(pinText).not.toContain('1357');
    await page.click('.profiles-manage');

    await page.click(`.profile-tile[data-profile-id="${ids.Ann}"]`);
    page = await app.page('browse', 30_000);
    await page.waitForSelector('.switch-profile-button:not([hidden])');
    await page.waitForFunction(() => (localStorage.getItem('iptv_history') ?? '').includes('Ann film'), {
      timeout: 15_000,
    });
    expect(await stored(page, 'tavio_active_subuser')).toBe(ids.Ann);
    expect(await stored(page, 'iptv_is_kids')).toBeNull();
  });

  it('switches from the browse screen: a wrong PIN is refused, the right one opens the profile', async () => {
    let page = await app.page('browse');
    await page.click('.switch-profile-button');
    await page.waitForSelector('.profiles-screen .profile-tile');
    expect(await page.$eval('.profiles-heading', (heading) => heading.textContent)).toBe('Profiles');
    await page.click(`.profile-tile[data-profile-id="${ids.Ben}"]`);
    await page.waitForSelector('#pin-entry');
    await page.type('#pin-entry', '0000');
    await page.waitForFunction(() => document.querySelector('.pin-message')?.textContent === 'Incorrect PIN.');
    expect(await page.$eval('#pin-entry', (field) => (field as HTMLInputElement).value)).toBe('');
    expect(await stored(page, 'tavio_active_subuser')).toBe(ids.Ann);
    await markDocument(page);
    await page.type('#pin-entry', '1357');
    page = await browseOf(app, ids.Ben!);
    // Ann's data left the device with her, and reached the cloud on the way out.
    expect((await stored(page, 'iptv_history')) ?? '').not.toContain('Ann film');
    const annState = await owner.from('su_state').select('data').eq('sub_user_id', ids.Ann).single();
    expect(JSON.stringify(annState.data)).toContain('Ann film');

    // The kids profile mirrors its gate for the kids filter.
    await page.click('.switch-profile-button');
    await page.waitForSelector('.profiles-screen .profile-tile');
    await markDocument(page);
    await page.click(`.profile-tile[data-profile-id="${ids.Kid}"]`);
    page = await browseOf(app, ids.Kid!);
    expect([await stored(page, 'iptv_is_kids'), await stored(page, 'iptv_kids_langs')]).toEqual(['1', '["en"]']);
  });

  it('with five profiles there is no "Add profile"', async () => {
    for (const name of ['Dee', 'Eve']) await owner.from('sub_users').insert({ name });
    const page = await app.page('browse');
    await page.click('.switch-profile-button');
    await page.waitForSelector('.profiles-screen .profile-tile');
    expect(await tileNames(page)).toEqual(['Ann', 'Ben', 'Kid', 'Dee', 'Eve']);
    expect(await page.$('.profile-add')).toBeNull();
    await page.keyboard.press('Escape');
    await page.waitForSelector('.profiles-screen', { hidden: true });
  });
});
