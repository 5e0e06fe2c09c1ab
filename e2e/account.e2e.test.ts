// The account screen in the real application against the local backend: creating an account,
// signing out with the provider sign-in screen's back arrow, signing in by username, refusals,
// Logout from the browse screen; and a blank configuration that never shows the screen.
import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { configurationFile, startLocalBackend, type LocalBackend } from './support/localBackend';

const USERNAME = 'e2e.viewer';
const EMAIL = 'viewer@example.com';
const PASSWORD = 'pa"ss\'word <1>';

async function fill(page: Page, selector: string, value: string): Promise<void> {
  await page.$eval(selector, (field, text) => ((field as HTMLInputElement).value = text), value);
}

const message = (page: Page) => page.$eval('.account-message', (node) => node.textContent ?? '');

async function waitForMessage(page: Page, expected: string): Promise<void> {
  await page.waitForFunction((text) => document.querySelector('.account-message')?.textContent === text, {}, expected);
}

describe('with the local backend', () => {
  let backend: LocalBackend;
  let provider: DemoProvider;
  let app: RunningApp;

  beforeAll(async () => {
    [backend, provider] = await Promise.all([
      startLocalBackend(),
      startDemoProvider({ port: 0, live: 10, vod: 10, series: 2, cors: true }),
    ]);
    app = await launchApp({ configFile: configurationFile(backend.url, backend.anonKey) });
  });

  afterAll(async () => {
    await app?.kill();
    await provider?.close();
    await backend?.stop();
  });

  it('creates an account, signs out with the back arrow, signs in by username and reaches the provider sign-in', async () => {
    let page = await app.page('auth');
    await page.waitForSelector('.account:not([hidden]) #account-identifier');
    expect(await page.title()).toBe('TAVIO — Account');

    await page.click('.account-tab:nth-child(2)');
    await fill(page, '#account-username', 'ab');
    await fill(page, '#account-email', EMAIL);
    await fill(page, '#account-create-password', PASSWORD);
    await page.click('#account-create-submit');
    expect(await message(page)).toBe('Username must be 3–24 letters, numbers, . _ -');

    await fill(page, '#account-username', USERNAME);
    await page.focus('#account-create-password');
    await page.keyboard.press('Enter');
    page = await app.page('index');
    await page.waitForSelector('.signin-back:not([hidden])');

    // The back arrow signs out and returns to the account screen, which now stays.
    await page.click('.signin-back');
    page = await app.page('auth');
    await page.waitForSelector('.account:not([hidden])');
    const stored = await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('sb-')));
    expect(stored).toEqual([]);

    // The same name in other letters, signing up again: taken.
    await page.click('.account-tab:nth-child(2)');
    await fill(page, '#account-username', USERNAME.toUpperCase());
    await fill(page, '#account-email', 'other@example.com');
    await fill(page, '#account-create-password', 'secret-2');
    await page.click('#account-create-submit');
    await waitForMessage(page, 'That username is already taken.');

    await page.click('.account-tab:nth-child(1)');
    expect(await message(page)).toBe('');
    const attempts: Array<[string, string, string]> = [
      [USERNAME, 'wrong-password', 'Incorrect username/email or password.'],
      ['nobody.here', PASSWORD, 'No account found with that username.'],
      [EMAIL, 'x'.repeat(10_000), 'Incorrect username/email or password.'],
      ["x' or '1'='1", PASSWORD, 'No account found with that username.'],
    ];
    for (const [identifier, password, expected] of attempts) {
      await fill(page, '#account-identifier', identifier);
      await fill(page, '#account-signin-password', password);
      await page.click('#account-signin-submit');
      await waitForMessage(page, expected);
      expect(await page.$eval('#account-signin-submit', (button) => (button as HTMLButtonElement).disabled)).toBe(
        false,
      );
    }

    await fill(page, '#account-identifier', ` ${USERNAME} `);
    await fill(page, '#account-signin-password', PASSWORD);
    await page.click('#account-signin-submit');
    page = await app.page('index');
    await page.waitForSelector('#signin-server');

    // Signed in, the account screen passes straight on without showing its form.
    await page.goto('app://tavio/auth');
    page = await app.page('index');
    expect(await page.$('.account')).toBeNull();
  });

  it('Logout on the browse screen signs out, clears the store and returns to the account screen', async () => {
    let page = await app.page('index');
    await page.waitForSelector('#signin-server');
    await fill(page, '#signin-server', provider.url);
    await fill(page, '#signin-user', provider.user);
    await fill(page, '#signin-password', provider.pass);
    await page.click('.signin-submit');
    page = await app.page('browse', 30_000);
    await page.waitForSelector('.logout-button');
    await page.click('.logout-button');
    page = await app.page('auth');
    await page.waitForSelector('.account:not([hidden])');
    expect(await page.evaluate(() => localStorage.length)).toBe(0);
  });

  it('a forged sign-in in the store leads back to the account screen from the browse screen', async () => {
    let page = await app.page('auth');
    const now = Math.floor(Date.now() / 1000);
    const encode = (value: unknown) => Buffer.from(JSON.stringify(value)).toString('base64url');
    const claims = { sub: '00000000-0000-0000-0000-000000000001', role: 'authenticated', exp: now + 3600 };
    const forged = `${encode({ alg: 'HS256', typ: 'JWT' })}.${encode(claims)}.${encode('not-signed')}`;
    const session = {
      access_token: forged,
      refresh_token: 'forged-refresh',
      token_type: 'bearer',
      expires_in: 3600,
      expires_at: now + 3600,
      user: { id: claims.sub, aud: 'authenticated', email: 'x@example.com', app_metadata: {}, user_metadata: {} },
    };
    await page.evaluate(
      (keys) => {
        localStorage.clear();
        for (const [key, value] of Object.entries(keys)) localStorage.setItem(key, value);
      },
      {
        'sb-127-auth-token': JSON.stringify(session),
        iptv_url: provider.url,
        iptv_user: provider.user,
        iptv_pass: provider.pass,
      },
    );
    await page.goto('app://tavio/browse');
    page = await app.page('auth', 30_000);
    await page.waitForSelector('.account:not([hidden])');
    expect(await page.evaluate(() => localStorage.getItem('sb-127-auth-token'))).toBeNull();
  });
});

describe('with a blank configuration', () => {
  let app: RunningApp;
  let backend: Server;
  let requests = 0;

  beforeAll(async () => {
    backend = createServer((_request, response) => {
      requests += 1;
      response.writeHead(500).end();
    });
    await new Promise<void>((listening) => backend.listen(0, '127.0.0.1', listening));
    const address = backend.address();
    const url = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
    // An address without its key is a blank configuration: the layer is off.
    app = await launchApp({ configFile: configurationFile(url, '') });
  });

  afterAll(async () => {
    await app?.kill();
    backend?.close();
  });

  it('never shows the account screen and makes no backend call', async () => {
    const page = await app.page('index');
    await page.waitForSelector('#signin-server');
    expect(await page.$eval('.signin-back', (button) => (button as HTMLButtonElement).hidden)).toBe(true);
    await page.goto('app://tavio/auth');
    await app.page('index');
    expect(requests).toBe(0);
  });
});
