import { describe, expect, it } from 'vitest';
import { CatalogueLoader } from '../../src/provider/catalogue';
import { ALL_CATEGORIES, ProviderError, XtreamClient, checkAccount } from '../../src/provider/xtream';
import { json, memoryStore, scriptedFetch, type Reply } from './support';

const account = { base: 'http://tv.example', user: 'u', pass: 'p' };

function actionOf(url: string): string | null {
  return new URL(url).searchParams.get('action');
}

describe('Xtream client', () => {
  it('parses replies and keeps only objects of array replies', async () => {
    const { fetch, calls } = scriptedFetch((url) =>
      actionOf(url) === 'get_live_categories'
        ? json([{ category_id: 1, category_name: 'News' }, 'junk', null, { category_name: 'no id' }])
        : json([{ stream_id: 1 }, 7, [1]]),
    );
    const client = new XtreamClient(account, fetch);
    expect(await client.categories('live')).toEqual([{ category_id: 1, category_name: 'News' }]);
    expect(await client.streams('vod', '12')).toEqual([{ stream_id: 1 }]);
    await client.streams('series', ALL_CATEGORIES);
    expect(calls[1]).toContain('action=get_vod_streams&category_id=12');
    expect(calls[2]).toMatch(/action=get_series$/);
  });

  it.each<[string, Reply]>([
    ['an object', json({ user_info: { auth: 0 } })],
    ['null', json(null)],
    ['a number', json(5)],
  ])('reads %s instead of a list as the empty list', async (_label, reply) => {
    const client = new XtreamClient(account, scriptedFetch(() => reply).fetch);
    expect(await client.streams('live', '1')).toEqual([]);
    expect(await client.categories('live')).toEqual([]);
  });

  it.each<[string, Reply, string]>([
    ['an unparsable body', { body: '<html>oops</html>' }, 'not-json'],
    ['an empty body', { body: '' }, 'not-json'],
    ['a network failure', new TypeError('Failed to fetch'), 'unreachable'],
  ])('rejects %s', async (_label, reply, failure) => {
    const client = new XtreamClient(account, scriptedFetch(() => reply).fetch);
    await expect(client.streams('live', '1')).rejects.toMatchObject({ failure });
    await expect(client.streams('live', '1')).rejects.toBeInstanceOf(ProviderError);
  });

  it('builds the guide and series calls with their parameters', async () => {
    const { fetch, calls } = scriptedFetch(() => json({ epg_listings: [] }));
    const client = new XtreamClient(account, fetch);
    await client.simpleDataTable('5');
    await client.simpleDataTable('5', 'forceRefresh');
    await client.shortEpg('6');
    await client.seriesInfo('8');
    await client.handshake();
    expect(calls[0]).toMatch(/action=get_simple_data_table&stream_id=5$/);
    expect(calls[1]).toMatch(/action=get_simple_data_table&stream_id=5&_=\d+$/);
    expect(calls[2]).toMatch(/action=get_short_epg&stream_id=6&limit=1$/);
    expect(calls[3]).toMatch(/action=get_series_info&series_id=8$/);
    expect(calls[4]).toMatch(/password=p&action=$/);
  });

  it('follows the stored credentials when built without any', async () => {
    const { fetch, calls } = scriptedFetch(() => json([]));
    const client = new XtreamClient(undefined, fetch);
    window.localStorage.setItem('iptv_url', 'http://one.example/');
    window.localStorage.setItem('iptv_user', 'x y');
    window.localStorage.setItem('iptv_pass', 'z');
    await client.categories('live');
    expect(calls[0]).toBe('http://one.example/player_api.php?username=x%20y&password=z&action=get_live_categories');
    window.localStorage.clear();
  });
});

describe('sign-in check', () => {
  it.each<[string, Reply, object]>([
    ['accepted (number)', json({ user_info: { auth: 1, status: 'Active' } }), { result: 'accepted' }],
    ['accepted (text)', json({ user_info: { auth: '1' } }), { result: 'accepted' }],
    ['HTTP 500', { status: 500, body: '{}' }, { result: 'http-error', status: 500 }],
    ['HTTP 404', { status: 404, body: 'nope' }, { result: 'http-error', status: 404 }],
    ['empty body', { body: '' }, { result: 'not-provider' }],
    ['HTML body', { body: '<html></html>' }, { result: 'not-provider' }],
    ['an array', json([1]), { result: 'not-provider' }],
    [
      'expired account',
      json({ user_info: { auth: 0, status: 'Expired' } }),
      { result: 'account-status', status: 'Expired' },
    ],
    [
      'banned in capitals',
      json({ user_info: { auth: '0', status: 'BANNED' } }),
      { result: 'account-status', status: 'BANNED' },
    ],
    ['active but refused', json({ user_info: { auth: 0, status: 'ACTIVE' } }), { result: 'wrong-credentials' }],
    ['no status', json({ user_info: { auth: 0 } }), { result: 'wrong-credentials' }],
    ['no user_info', json({}), { result: 'wrong-credentials' }],
    ['unreachable', new TypeError('Failed to fetch'), { result: 'unreachable' }],
  ])('%s', async (_label, reply, outcome) => {
    const { fetch, calls } = scriptedFetch(() => reply);
    expect(await checkAccount({ base: 'http://tv.example', user: 'a@b', pass: 'x&y' }, fetch)).toMatchObject(outcome);
    expect(calls).toEqual(['http://tv.example/player_api.php?username=a%40b&password=x%26y']);
  });

  it('gives up on a server that never answers', async () => {
    const hanging = (_input: string, init?: RequestInit) =>
      new Promise<Response>((_resolve, reject) =>
        init?.signal?.addEventListener('abort', () => reject(new Error('aborted'))),
      );
    expect(await checkAccount(account, hanging, 20)).toEqual({ result: 'unreachable' });
  });
});

describe('catalogue loader', () => {
  function setup(answer: (url: string) => Reply | Promise<Reply>, now = () => 1_000_000) {
    const { store, backend } = memoryStore(undefined, now);
    const scripted = scriptedFetch(answer);
    const loader = new CatalogueLoader(new XtreamClient(account, scripted.fetch), store, () => []);
    return { store, backend, loader, calls: scripted.calls };
  }

  it('shows cached categories at once and refreshes them in the background', async () => {
    const { store, loader, calls } = setup(() => json([{ category_id: 2, category_name: 'New' }]));
    store.pcSet('cats_live', [{ category_id: 1, category_name: 'Old' }]);
    const result = await loader.loadCategories('live');
    expect(result).toMatchObject({ source: 'cache', categories: [{ category_id: 1 }] });
    await result.refreshed;
    expect(calls).toHaveLength(1);
    expect(store.pcGet('cats_live')).toEqual([{ category_id: 2, category_name: 'New' }]);
  });

  it('shows but never caches an empty category reply, and keeps the cache when a refresh is empty', async () => {
    const { store, loader, calls } = setup(() => json([]));
    expect(await loader.loadCategories('vod')).toMatchObject({ source: 'provider', categories: [] });
    expect(store.get('pc_cats_vod')).toBeNull();
    await loader.loadCategories('vod');
    expect(calls).toHaveLength(2);
    store.pcSet('cats_vod', [{ category_id: 1, category_name: 'Kept' }]);
    await (
      await loader.loadCategories('vod')
    ).refreshed;
    expect(store.pcGet('cats_vod')).toEqual([{ category_id: 1, category_name: 'Kept' }]);
  });

  it('reports a failed category call as an empty list', async () => {
    const { loader } = setup(() => ({ body: 'not json' }));
    expect(await loader.loadCategories('series')).toMatchObject({ source: 'failed', categories: [] });
  });

  it('loads items once, caches the reply unsorted and keeps the sorted list in memory', async () => {
    const reply = [
      { num: 2, name: 'B' },
      { num: 1, name: 'A' },
    ];
    const { store, loader, calls } = setup(() => json(reply));
    expect(loader.hasCachedItems('live', '5')).toBe(false);
    const [first, second] = await Promise.all([loader.loadItems('live', '5'), loader.loadItems('live', '5')]);
    expect(first.map((item) => item.name)).toEqual(['A', 'B']);
    expect(second).toBe(first);
    expect(calls).toHaveLength(1);
    expect(store.pcGet('live_5_v2')).toEqual(reply);
    expect(await loader.loadItems('live', '5')).toBe(first);
    expect(calls).toHaveLength(1);
  });

  it('uses the settings-store cache after a reload, but never an empty cached list', async () => {
    const { store, loader, calls } = setup(() => json([]));
    store.pcSet('vod_all_v2', [{ stream_id: 1 }]);
    store.pcSet('vod_3_v2', []);
    expect(loader.hasCachedItems('vod', 'all')).toBe(true);
    expect(loader.hasCachedItems('vod', '3')).toBe(false);
    expect(await loader.loadItems('vod', 'all')).toEqual([{ stream_id: 1 }]);
    expect(await loader.loadItems('vod', '3')).toEqual([]);
    expect(calls).toHaveLength(1);
    // An empty reply stays in memory until the page reloads.
    expect(await loader.loadItems('vod', '3')).toEqual([]);
    expect(calls).toHaveLength(1);
  });

  it('drops a cache entry older than one hour', async () => {
    let now = 0;
    const { store, loader, calls } = setup(
      () => json([{ stream_id: 9 }]),
      () => now,
    );
    store.pcSet('series_1_v2', [{ stream_id: 1 }]);
    now = 3_600_001;
    expect(await loader.loadItems('series', '1')).toEqual([{ stream_id: 9 }]);
    expect(calls).toHaveLength(1);
  });

  it('rejects a failed item call, caches nothing, and retries after forgetItems', async () => {
    let fail = true;
    const { store, loader, calls } = setup(() => (fail ? new TypeError('offline') : json([{ stream_id: 1 }])));
    await expect(loader.loadItems('live', '1')).rejects.toBeInstanceOf(ProviderError);
    expect(store.get('pc_live_1_v2')).toBeNull();
    fail = false;
    loader.forgetItems('live', '1');
    expect(await loader.loadItems('live', '1')).toEqual([{ stream_id: 1 }]);
    expect(calls).toHaveLength(2);
  });

  it('skips a cache write the store refuses and still answers the list', async () => {
    const big = Array.from({ length: 200 }, (_, index) => ({ stream_id: index, name: 'x'.repeat(50) }));
    const { store, backend, loader } = setup(() => json(big));
    backend.capacityChars = 1000;
    expect(await loader.loadItems('vod', 'all')).toHaveLength(200);
    expect(store.get('pc_vod_all_v2')).toBeNull();
  });

  it('caches each reply under the section and category that asked for it', async () => {
    const { store, loader } = setup(async (url) => {
      const category = new URL(url).searchParams.get('category_id');
      await new Promise((resolve) => setTimeout(resolve, category === '1' ? 20 : 0));
      return json([{ stream_id: `item-${category}` }]);
    });
    await Promise.all([loader.loadItems('live', '1'), loader.loadItems('vod', '2')]);
    expect(store.pcGet('live_1_v2')).toEqual([{ stream_id: 'item-1' }]);
    expect(store.pcGet('vod_2_v2')).toEqual([{ stream_id: 'item-2' }]);
  });
});
