import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

interface Opened {
  id: string;
  status: number;
  contentType: string;
}
const opened: Array<{ url: string; cache?: string }> = [];
const discarded: string[] = [];
let openAnswer: (url: string) => Promise<Opened>;
let bodyOf: (id: string, signal?: AbortSignal | null) => Promise<ArrayBuffer>;
let failureOf: (id: string) => string;
vi.mock('../../src/host/HostClient', () => ({
  hasHost: () => true,
  invoke: (name: string, args: { url: string; cache?: string; id: string }) => {
    if (name === 'provider_error') return Promise.resolve(failureOf(args.id));
    opened.push(args.cache ? { url: args.url, cache: args.cache } : { url: args.url });
    return openAnswer(args.url);
  },
}));
vi.mock('../../src/host/providerBody', async (original) => ({
  ...(await original<typeof import('../../src/host/providerBody')>()),
  readProviderBody: (id: string, signal?: AbortSignal | null) => bodyOf(id, signal),
  discardProviderBody: (id: string) => discarded.push(id),
}));

const { providerFetch, resetProviderFetchForTests } = await import('../../src/host/providerFetch');
const { ProviderBodyError } = await import('../../src/host/providerBody');

const bytes = (text: string) => new TextEncoder().encode(text).buffer as ArrayBuffer;

let pageCalls: string[];
beforeEach(() => {
  pageCalls = [];
  opened.length = 0;
  discarded.length = 0;
  openAnswer = async () => ({ id: 'r1', status: 200, contentType: 'application/json' });
  bodyOf = async () => bytes('{"user_info":{"auth":1}}');
  failureOf = () => '';
  resetProviderFetchForTests();
});
afterEach(() => vi.unstubAllGlobals());

function pageFetchThat(outcome: 'refused' | 'answers') {
  vi.stubGlobal('fetch', async (url: string) => {
    pageCalls.push(url);
    if (outcome === 'refused') throw new TypeError('Failed to fetch');
    return new Response('page');
  });
}

describe('providerFetch', () => {
  it('uses the page request when the server allows it', async () => {
    pageFetchThat('answers');
    expect(await (await providerFetch('http://a.example/player_api.php')).text()).toBe('page');
    expect(opened).toEqual([]);
  });

  it('goes through the host after a cross-origin refusal, then straight there for that server', async () => {
    pageFetchThat('refused');
    const first = await providerFetch('http://a.example:8080/player_api.php?x=1');
    expect(first.headers.get('content-type')).toBe('application/json');
    expect(await first.json()).toEqual({ user_info: { auth: 1 } });
    await providerFetch('http://a.example:8080/player_api.php?x=2');
    await providerFetch('http://b.example/list.m3u').catch(() => undefined);
    expect(pageCalls).toEqual(['http://a.example:8080/player_api.php?x=1', 'http://b.example/list.m3u']);
    expect(opened.map((call) => call.url)).toEqual([
      'http://a.example:8080/player_api.php?x=1',
      'http://a.example:8080/player_api.php?x=2',
      'http://b.example/list.m3u',
    ]);
  });

  it('hands the server’s status and type to the page, with or without a body', async () => {
    pageFetchThat('refused');
    openAnswer = async () => ({ id: 'r2', status: 503, contentType: 'text/html' });
    bodyOf = async () => bytes('<h1>down</h1>');
    const failed = await providerFetch('http://d.example/player_api.php');
    expect([failed.status, failed.ok, await failed.text()]).toEqual([503, false, '<h1>down</h1>']);
    openAnswer = async () => ({ id: 'r3', status: 204, contentType: '' });
    expect((await providerFetch('http://d.example/empty')).status).toBe(204);
    expect(discarded).toEqual(['r3']);
  });

  it('reads a host reply’s text and JSON exactly as a Response would, once', async () => {
    pageFetchThat('refused');
    const bodies: number[][] = [
      [0xef, 0xbb, 0xbf, 0x7b, 0x7d], // a BOM before "{}"
      [0x22, 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x93, 0xba, 0x22], // multi-byte characters
      [0x22, 0xff, 0xc3, 0x22], // bytes that are not UTF-8
      [],
    ];
    for (const body of bodies) {
      bodyOf = async () => new Uint8Array(body).buffer;
      const expected = await new Response(new Uint8Array(body)).text();
      const reply = await providerFetch('http://f.example/x');
      expect(reply.bodyUsed).toBe(false);
      expect(await reply.text()).toBe(expected);
      expect(reply.bodyUsed).toBe(true);
      await expect(reply.text()).rejects.toThrow(TypeError);
      await expect(reply.arrayBuffer()).rejects.toThrow();
      if (expected !== '')
        expect(await (await providerFetch('http://f.example/x')).json()).toEqual(JSON.parse(expected));
    }
    bodyOf = async () => bytes('not json');
    await expect((await providerFetch('http://f.example/x')).json()).rejects.toThrow(SyntaxError);
  });

  it('gives a host reply’s bytes to the standard readers too, once', async () => {
    pageFetchThat('refused');
    const body = [0x22, 0xc3, 0xa9, 0x22];
    bodyOf = async () => new Uint8Array(body).buffer;
    const readers: Array<[string, (reply: Response) => Promise<number[]>]> = [
      ['arrayBuffer', async (reply) => [...new Uint8Array(await reply.arrayBuffer())]],
      ['blob', async (reply) => [...new Uint8Array(await (await reply.blob()).arrayBuffer())]],
      ['body', async (reply) => [...new Uint8Array(await new Response(reply.body).arrayBuffer())]],
      ['clone', async (reply) => [...new Uint8Array(await reply.clone().arrayBuffer())]],
    ];
    for (const [name, read] of readers) {
      const reply = await providerFetch('http://g.example/x');
      expect([name, reply.status, reply.headers.get('content-type')]).toEqual([name, 200, 'application/json']);
      expect([name, await read(reply)]).toEqual([name, body]);
      // Whether reading the stream marks the body used is the Response implementation's own.
      if (name === 'clone') expect(await reply.text()).toBe('"é"');
      else if (name !== 'body') {
        expect([name, reply.bodyUsed]).toEqual([name, true]);
        await expect(reply.text()).rejects.toThrow();
      }
    }
  });

  it('goes to the host at once for a kept or reused copy', async () => {
    pageFetchThat('answers');
    await providerFetch('http://e.example/list.m3u', undefined, { hostCopy: 'keep' });
    await providerFetch('http://e.example/list.m3u', undefined, { hostCopy: 'reuse' });
    expect(pageCalls).toEqual([]);
    expect(opened).toEqual([
      { url: 'http://e.example/list.m3u', cache: 'keep' },
      { url: 'http://e.example/list.m3u', cache: 'reuse' },
    ]);
  });

  it('reports host failures with the host’s text, a failed body as an error, and honours an abort', async () => {
    pageFetchThat('refused');
    openAnswer = async () => {
      throw new Error('Fetch failed (curl exit 7)');
    };
    await expect(providerFetch('http://c.example/x')).rejects.toThrow(
      new TypeError('Failed to fetch through the host: Fetch failed (curl exit 7)'),
    );

    openAnswer = async () => ({ id: 'r4', status: 200, contentType: 'audio/x-mpegurl' });
    bodyOf = async () => {
      throw new ProviderBodyError('failed');
    };
    failureOf = (id) => (id === 'r4' ? 'Fetch failed (curl exit 18)' : '');
    await expect(providerFetch('http://c.example/list.m3u')).rejects.toThrow(
      new TypeError('Failed to fetch through the host: Fetch failed (curl exit 18)'),
    );

    // Aborted while the head is awaited: the late head's body is dropped.
    let answerHead: (head: Opened) => void = () => undefined;
    openAnswer = () => new Promise((resolve) => (answerHead = resolve));
    const controller = new AbortController();
    const pending = providerFetch('http://c.example/y', { signal: controller.signal }, { route: 'host' });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    answerHead({ id: 'r5', status: 200, contentType: '' });
    await new Promise((wake) => setTimeout(wake, 0));
    expect(discarded).toContain('r5');

    // Aborted while the body streams.
    openAnswer = async () => ({ id: 'r6', status: 200, contentType: '' });
    bodyOf = (_id, signal) =>
      new Promise((_resolve, reject) =>
        signal?.addEventListener('abort', () => reject(new ProviderBodyError('aborted'))),
      );
    const reading = new AbortController();
    const streaming = providerFetch('http://c.example/z', { signal: reading.signal }, { route: 'host' });
    await new Promise((wake) => setTimeout(wake, 0));
    reading.abort();
    await expect(streaming).rejects.toMatchObject({ name: 'AbortError' });
  });
});
