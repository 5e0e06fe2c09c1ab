// Provider replies streamed through the host: the same bytes as the page's own fetch, failures
// as errors, and an M3U sign-in against a server without cross-origin headers that downloads
// the playlist once.
import { createServer, type Server } from 'node:http';
import { gzipSync } from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { replaceStores } from './support/stores';

type HostWindow = Window & {
  tavio: { host: { invoke(name: string, args?: unknown): Promise<unknown> } };
};

const MULTI_BYTE = '#EXTM3U\n#EXTINF:-1,Малмö 東京 🎬 naïve\nhttp://x/1\n'.repeat(1000);
const LARGE = Buffer.alloc(50 * 1024 * 1024);
for (let index = 0; index < LARGE.length; index++) LARGE[index] = 97 + ((index * 7919) % 26);

let app: RunningApp;
let server: Server;
let base = '';

beforeAll(async () => {
  server = createServer((request, response) => {
    response.setHeader('Access-Control-Allow-Origin', '*');
    switch (request.url) {
      case '/text':
        response.writeHead(200, { 'content-type': 'audio/x-mpegurl; charset=utf-8' }).end(MULTI_BYTE);
        return;
      case '/gzip':
        response.writeHead(200, { 'content-type': 'application/json', 'content-encoding': 'gzip' });
        response.end(gzipSync(Buffer.from(MULTI_BYTE)));
        return;
      case '/large':
        response.writeHead(200, { 'content-type': 'application/octet-stream' }).end(LARGE);
        return;
      case '/cut':
        // Announces more than it sends, then drops the connection.
        response.writeHead(200, { 'content-length': '100000' });
        response.write(Buffer.alloc(40_000, 120));
        setTimeout(() => response.destroy(), 100);
        return;
      default:
        response.writeHead(404, { 'content-type': 'text/plain' }).end('missing');
    }
  });
  await new Promise<void>((listening) => server.listen(0, '127.0.0.1', listening));
  const address = server.address();
  base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  app = await launchApp();
});

afterAll(async () => {
  await app?.kill();
  server?.closeAllConnections();
  server?.close();
});

describe('provider replies through the host', () => {
  it('match the page’s own fetch byte for byte, carry the status, and fail when cut off', async () => {
    const page = await app.page('index');
    const results = await page.evaluate(async (origin) => {
      const host = (window as unknown as HostWindow).tavio.host;
      const digest = async (bytes: ArrayBuffer) =>
        [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
          .map((byte) => byte.toString(16).padStart(2, '0'))
          .join('');
      // How the pages read a body the host streams (XMLHttpRequest: the engine refuses fetch()
      // for the application's scheme).
      const readBody = (id: string) =>
        new Promise<ArrayBuffer>((resolve, reject) => {
          const request = new XMLHttpRequest();
          request.open('GET', `app://tavio/provider-body?id=${id}`);
          request.responseType = 'arraybuffer';
          request.onload = () =>
            request.status === 200 ? resolve(request.response as ArrayBuffer) : reject(new TypeError('status'));
          request.onerror = () => reject(new TypeError('network error'));
          request.send();
        });
      const viaHost = async (path: string) => {
        const head = (await host.invoke('provider_open', { url: origin + path })) as {
          id: string;
          status: number;
          contentType: string;
        };
        return { status: head.status, contentType: head.contentType, digest: await digest(await readBody(head.id)) };
      };
      const viaPage = async (path: string) => {
        const reply = await fetch(origin + path);
        return {
          status: reply.status,
          contentType: reply.headers.get('content-type'),
          digest: await digest(await reply.arrayBuffer()),
        };
      };
      const outcome = async (work: () => Promise<unknown>) =>
        work().then(
          () => 'complete',
          (error: Error) => `${error.name}`,
        );
      const pairs: Record<string, unknown> = {};
      for (const path of ['/text', '/gzip', '/large', '/missing']) {
        pairs[path] = { host: await viaHost(path), page: await viaPage(path) };
      }
      const cut = await host.invoke('provider_open', { url: `${origin}/cut` }).then((head) => head as { id: string });
      const cutBody = await outcome(() => readBody(cut.id));
      return {
        pairs,
        cutHost: cutBody,
        cutText: await host.invoke('provider_error', { id: cut.id }),
        cutPage: await outcome(() => fetch(`${origin}/cut`).then((reply) => reply.arrayBuffer())),
        replayed: await outcome(() => readBody(cut.id)),
        invalid: await host
          .invoke('provider_open', { url: 'file:///etc/hostname' })
          .catch((error: Error) => error.message),
      };
    }, base);
    for (const [path, pair] of Object.entries(results.pairs)) {
      const { host, page: own } = pair as {
        host: { digest: string; status: number };
        page: { digest: string; status: number };
      };
      expect(host.digest, path).toBe(own.digest);
      expect(host.status, path).toBe(own.status);
    }
    expect(results.cutHost).toBe('TypeError');
    expect(results.cutText).toBe('Fetch failed (curl exit 18)');
    expect(results.cutPage).toBe('TypeError');
    expect(results.replayed).toBe('TypeError'); // a reply is read once
    expect(results.invalid).toBe('Invalid URL');
  });
});

describe('M3U sign-in against a server without cross-origin headers', () => {
  let provider: DemoProvider;
  beforeAll(async () => {
    provider = await startDemoProvider({ port: 0, live: 100_000, vod: 10, series: 2 });
  });
  afterAll(async () => {
    await provider?.close();
  });

  it('shows an HTTP error status of the server as that status', async () => {
    const page = await app.page('index');
    await replaceStores(page, {});
    await page.goto('app://tavio/index');
    await page.waitForSelector('#signin-server');
    provider.setBehaviour('http-500');
    try {
      for (const [selector, value] of [
        ['#signin-server', provider.url],
        ['#signin-user', provider.user],
        ['#signin-password', provider.pass],
      ] as const) {
        await page.$eval(selector, (field, text) => ((field as HTMLInputElement).value = text), value);
        await page.$eval(selector, (field) => field.dispatchEvent(new Event('input', { bubbles: true })));
      }
      await page.click('.signin-submit');
      await page.waitForFunction(
        () => {
          const line = document.querySelector('.signin-error') as HTMLElement | null;
          return !!line && !line.hidden && (line.textContent ?? '').includes('HTTP 500');
        },
        { timeout: 20_000 },
      );
    } finally {
      provider.setBehaviour('normal');
    }
  });

  it('reaches the browse screen with its cards after one download of the playlist', async () => {
    const page = await app.page('index');
    await replaceStores(page, {});
    // Waiting for the new page here: a page found by name could still be the one being left.
    await page.goto('app://tavio/index');
    const signIn = page;
    await signIn.waitForSelector('#signin-m3u-link');
    const link = `${provider.url}/get.php?username=${encodeURIComponent(provider.user)}&password=${encodeURIComponent(provider.pass)}&type=m3u_plus`;
    const before = provider.requestCount('/get.php');
    await signIn.$eval('#signin-m3u-link', (field, text) => ((field as HTMLInputElement).value = text), link);
    await signIn.click('.signin-load-link');
    const browse = await app.page('browse', 60_000);
    await browse.waitForSelector('.grid .card', { timeout: 60_000 });
    expect(provider.requestCount('/get.php') - before).toBe(1);
  });
});
