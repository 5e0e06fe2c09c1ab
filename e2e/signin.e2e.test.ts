// The provider sign-in screen in the real application against the local demo provider: every
// sign-in failure, a password full of URL-special characters, full-link paste, M3U links (also one
// the page may not read itself, fetched once through the host for the sign-in and the browse
// screen), file upload, duplicates in add mode and the five-playlist limit.
import { createServer, type Server } from 'node:http';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { freePort, launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';

const PASSWORD = 'p&ss#w+rd%/x';
// Distinctive, so finding it in the log can only mean a leaked credential.
const USER = 'viewer-q7x';
const PLAYLIST = '#EXTM3U\n#EXTINF:-1 tvg-id="one" group-title="News",One\nhttp://127.0.0.1:9/one.ts\n';

let provider: DemoProvider;
let app: RunningApp;
let page: Page;
let guarded: Server;
let guardedUrl = '';
const guardedRequests: Array<{ origin: boolean }> = [];
const files = mkdtempSync(join(tmpdir(), 'tavio-signin-'));

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, user: USER, pass: PASSWORD, live: 30, vod: 30, series: 6, cors: true });
  // A playlist server that refuses any request a page makes (it carries an Origin header), as
  // servers do that forbid cross-origin reads; the host's own fetch has none.
  guarded = createServer((request, response) => {
    const origin = request.headers.origin !== undefined;
    guardedRequests.push({ origin });
    if (request.url === '/garbage.m3u') {
      response.writeHead(200).end(Buffer.from(Array.from({ length: 4096 }, (_, index) => (index * 37) % 256)));
    } else if (request.url === '/guarded.m3u' && !origin) {
      response.writeHead(200, { 'content-type': 'audio/x-mpegurl' }).end(PLAYLIST);
    } else {
      response.writeHead(403).end('forbidden');
    }
  });
  await new Promise<void>((listening) => guarded.listen(0, '127.0.0.1', listening));
  const address = guarded.address();
  guardedUrl = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/guarded.m3u`;
  app = await launchApp();
  page = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
  guarded?.closeAllConnections();
  guarded?.close();
});

/** A fresh sign-in screen with the given settings-store keys (it may move on by itself). */
async function openSignIn(keys: Record<string, string> = {}, wait: 'stays' | 'moves-on' = 'stays'): Promise<void> {
  provider.setBehaviour('reset');
  provider.setBehaviour('cors');
  const clear = () => {
    localStorage.clear();
    sessionStorage.clear();
  };
  // Whatever page is open may still write keys while it is left: clear on the empty screen too.
  await page.evaluate(clear);
  await page.goto('app://tavio/index');
  await page.evaluate(clear);
  await page.evaluate((values) => {
    for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
  }, keys);
  await page.goto('app://tavio/index');
  if (wait === 'stays') await page.waitForSelector('#signin-server');
}

async function fill(selector: string, value: string): Promise<void> {
  await page.$eval(selector, (field, text) => ((field as HTMLInputElement).value = text), value);
  await page.$eval(selector, (field) => field.dispatchEvent(new Event('input', { bubbles: true })));
}

async function signIn(server: string, user: string, password: string): Promise<void> {
  await fill('#signin-server', server);
  await fill('#signin-user', user);
  await fill('#signin-password', password);
  await page.click('.signin-submit');
}

async function errorLine(expected: string): Promise<void> {
  await page.waitForFunction(
    (text) => {
      const line = document.querySelector('.signin-error') as HTMLElement;
      return !line.hidden && line.textContent === text;
    },
    { timeout: 20_000 },
    expected,
  );
}

async function reachedBrowse(): Promise<void> {
  await page.waitForFunction(() => location.pathname === '/browse', { timeout: 20_000 });
}

const stored = (key: string) => page.evaluate((name) => localStorage.getItem(name), key);
const playlists = async () => JSON.parse((await stored('iptv_playlists')) ?? '[]') as Array<Record<string, string>>;

beforeEach(() => {
  guardedRequests.length = 0;
});

describe('provider sign-in', () => {
  it('signs in to a server without CORS headers, with a password full of URL-special characters and an upper-case scheme', async () => {
    await openSignIn({ pc_previous_provider: '{"v":[1],"t":0}' });
    // Like most IPTV panels, the server grants no cross-origin reads: the host carries the calls.
    provider.setBehaviour('no-cors');
    await signIn(provider.url.replace('http://', 'HTTP://') + '/', provider.user, PASSWORD);
    await reachedBrowse();
    expect(await stored('iptv_url')).toBe(provider.url);
    expect(await stored('iptv_pass')).toBe(PASSWORD);
    expect(await stored('iptv_remember')).toBe('1');
    expect(await stored('tavio_signin_recheck')).toBe('1');
    expect(await stored('pc_previous_provider')).toBeNull();
    const [record] = await playlists();
    expect(record).toMatchObject({
      url: provider.url,
      user: provider.user,
      pass: PASSWORD,
      name: `${USER} @ 127.0.0.1`,
    });
    expect(await stored('iptv_active_playlist')).toBe(record!.id);
    // The stored password reaches the provider intact from the catalogue calls too (For You opens
    // first; TV Channels lists the provider's categories).
    await page.evaluate(() =>
      (window as unknown as { tavioBrowse: { switchSection(section: string): void } }).tavioBrowse.switchSection(
        'live',
      ),
    );
    await page.waitForSelector('.cat-entry', { timeout: 20_000 });
    // Addresses carry the credentials percent-encoded: look for every form they can take.
    const log = app.log();
    for (const secret of [
      USER,
      PASSWORD,
      encodeURIComponent(PASSWORD),
      encodeURIComponent(encodeURIComponent(PASSWORD)),
    ]) {
      expect(log).not.toContain(secret);
    }
  });

  it.each([
    ['wrong-credentials', 'Incorrect username or password. Double-check your details, or contact your IPTV provider.'],
    ['expired', 'Your account is "Expired". It may be expired or disabled — please contact your IPTV provider.'],
    [
      'empty-body',
      'We reached that address, but it didn’t respond like a valid IPTV provider. The line may be expired or down — please contact your IPTV provider for support.',
    ],
    ['http-500', 'Your provider returned an error (HTTP 500). The line may be expired — contact your IPTV provider.'],
  ])('shows the message for %s and stores nothing', async (behaviour, message) => {
    await openSignIn();
    provider.setBehaviour(behaviour);
    await signIn(provider.url, provider.user, PASSWORD);
    await errorLine(message);
    expect(await stored('iptv_url')).toBeNull();
    expect(await playlists()).toEqual([]);
  });

  it('reports a server nobody answers at', async () => {
    await openSignIn();
    await signIn(`http://127.0.0.1:${await freePort()}`, 'u', 'p');
    await errorLine('Couldn’t reach that address. Check the server URL and your internet connection.');
  });

  it('signs in with remembered credentials on the next visit', async () => {
    await openSignIn(
      {
        iptv_remember: '1',
        iptv_url: provider.url,
        iptv_user: provider.user,
        iptv_pass: PASSWORD,
      },
      'moves-on',
    );
    await reachedBrowse();
  });

  it('fills the fields from a pasted full link with an encoded @', async () => {
    await openSignIn();
    await fill('#signin-full-link', `${provider.url}/get.php?username=me%40home&password=a%26b&type=m3u_plus`);
    const fields = await page.$$eval('#signin-server, #signin-user, #signin-password', (inputs) =>
      inputs.map((input) => (input as HTMLInputElement).value),
    );
    expect(fields).toEqual([provider.url, 'me@home', 'a&b']);
  });
});

describe('M3U playlists', () => {
  it('loads the provider playlist link, served without CORS headers, as the active playlist', async () => {
    await openSignIn();
    provider.setBehaviour('no-cors');
    const link = `${provider.url}/get.php?username=${provider.user}&password=${encodeURIComponent(PASSWORD)}&type=m3u_plus`;
    await fill('#signin-m3u-link', link);
    await page.click('.signin-load-link');
    await reachedBrowse();
    const [record] = await playlists();
    expect(record).toMatchObject({ source_type: 'm3u', m3u_url: link, url: link, user: '', m3u_text: '' });
    expect(record!.name).toBe('get.php @ 127.0.0.1');
    expect(await stored('iptv_url')).toBe(link);
  });

  it('fetches a playlist the page may not read through the host', async () => {
    await openSignIn();
    await fill('#signin-m3u-link', guardedUrl);
    await page.click('.signin-load-link');
    await reachedBrowse();
    // The host's request alone: it keeps the list, and the browse screen reads that copy.
    await page.waitForSelector('.grid .card', { timeout: 20_000 });
    expect(guardedRequests).toEqual([{ origin: false }]);
    expect((await playlists())[0]).toMatchObject({ m3u_url: guardedUrl, name: 'guarded.m3u @ 127.0.0.1' });
  });

  it('reports a link that neither the page nor the host can fetch', async () => {
    await openSignIn();
    await fill('#signin-m3u-link', guardedUrl.replace('/guarded.m3u', '/forbidden.m3u'));
    await page.click('.signin-load-link');
    await errorLine('Couldn’t load that playlist. Check the link and your internet connection.');
    expect(guardedRequests).toEqual([{ origin: false }]);
    expect(await playlists()).toEqual([]);
  });

  it('refuses binary garbage behind a link', async () => {
    await openSignIn();
    await fill('#signin-m3u-link', guardedUrl.replace('/guarded.m3u', '/garbage.m3u'));
    await page.click('.signin-load-link');
    await errorLine('That link didn’t return a valid M3U playlist. Check the URL with your provider.');
    expect(await playlists()).toEqual([]);
  });

  it('uploads a file, refuses it again in add mode, and refuses binary garbage', async () => {
    const good = join(files, 'My Channels.m3u8');
    writeFileSync(good, PLAYLIST);
    const garbage = join(files, 'garbage.m3u');
    writeFileSync(garbage, Buffer.from(Array.from({ length: 4096 }, (_, index) => (index * 37) % 256)));

    await openSignIn();
    const picker = await page.$('.signin-file');
    await (picker as unknown as { uploadFile(path: string): Promise<void> }).uploadFile(garbage);
    await errorLine('That file isn’t a valid M3U playlist (no #EXTINF entries found).');
    expect(await page.$eval('.signin-file', (input) => (input as HTMLInputElement).value)).toBe('');

    await (picker as unknown as { uploadFile(path: string): Promise<void> }).uploadFile(good);
    await reachedBrowse();
    const [record] = await playlists();
    expect(record).toMatchObject({ name: 'My Channels', m3u_text: PLAYLIST, url: `m3u://${record!.id}` });

    await page.evaluate(() => {
      localStorage.setItem('iptv_addmode', '1');
      localStorage.setItem('iptv_change_list', '1');
    });
    await page.goto('app://tavio/index');
    await page.waitForSelector('.signin-file');
    expect(await page.$eval('.signin-close', (button) => (button as HTMLElement).hidden)).toBe(false);
    const again = await page.$('.signin-file');
    await (again as unknown as { uploadFile(path: string): Promise<void> }).uploadFile(good);
    await errorLine('You have already added this playlist!');
    expect(await playlists()).toHaveLength(1);
  });
});

describe('saved playlists', () => {
  it('refuses an account already saved while adding, and a sixth playlist', async () => {
    const saved = [{ id: 'pl_1', name: 'Mine', url: provider.url, user: provider.user, pass: 'old' }];
    await openSignIn({ iptv_playlists: JSON.stringify(saved), iptv_addmode: '1', iptv_change_list: '1' });
    await signIn(provider.url, provider.user, PASSWORD);
    await errorLine('You have already added this playlist!');

    const five = Array.from({ length: 5 }, (_, index) => ({
      id: `pl_${index}`,
      url: `http://192.0.2.${index}`,
      user: 'u',
      pass: 'p',
    }));
    await openSignIn({ iptv_playlists: JSON.stringify(five) });
    await signIn(provider.url, provider.user, PASSWORD);
    await errorLine('Maximum 5 playlists reached.');
    expect(await playlists()).toHaveLength(5);
    expect(await stored('iptv_url')).toBeNull();
  });

  it('cancels adding with Escape and goes back to the browse screen', async () => {
    await openSignIn({ iptv_addmode: '1', iptv_change_list: '1', iptv_url: provider.url });
    await page.keyboard.press('Escape');
    await reachedBrowse();
    expect(await stored('iptv_addmode')).toBeNull();
  });
});
