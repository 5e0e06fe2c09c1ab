import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const hostCalls: string[] = [];
let hostAnswer: (url: string) => Promise<string>;
vi.mock('../../src/host/HostClient', () => ({
  hasHost: () => true,
  invoke: (_name: string, args: { url: string }) => {
    hostCalls.push(args.url);
    return hostAnswer(args.url);
  },
}));

const { providerFetch, resetProviderFetchForTests } = await import('../../src/host/providerFetch');

let pageCalls: string[];
beforeEach(() => {
  pageCalls = [];
  hostCalls.length = 0;
  hostAnswer = async () => '{"user_info":{"auth":1}}';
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
    expect(hostCalls).toEqual([]);
  });

  it('goes through the host after a cross-origin refusal, then straight there for that server', async () => {
    pageFetchThat('refused');
    const first = await providerFetch('http://a.example:8080/player_api.php?x=1');
    expect(await first.json()).toEqual({ user_info: { auth: 1 } });
    await providerFetch('http://a.example:8080/player_api.php?x=2');
    await providerFetch('http://b.example/list.m3u').catch(() => undefined);
    expect(pageCalls).toEqual(['http://a.example:8080/player_api.php?x=1', 'http://b.example/list.m3u']);
    expect(hostCalls).toEqual([
      'http://a.example:8080/player_api.php?x=1',
      'http://a.example:8080/player_api.php?x=2',
      'http://b.example/list.m3u',
    ]);
  });

  it('reports a host failure as a network failure and honours an abort', async () => {
    pageFetchThat('refused');
    hostAnswer = async () => {
      throw new Error('Fetch failed (curl exit 22)');
    };
    await expect(providerFetch('http://c.example/x')).rejects.toThrow(TypeError);

    hostAnswer = () => new Promise(() => undefined);
    const controller = new AbortController();
    const pending = providerFetch('http://c.example/y', { signal: controller.signal });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
  });
});
