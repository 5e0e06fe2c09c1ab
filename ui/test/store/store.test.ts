import { beforeEach, describe, expect, it } from 'vitest';
import { CACHE_LIFETIME_MS, KeyValueStore } from '../../src/store/store';
import { MemoryStorage } from '../support/memoryStorage';

let backend: MemoryStorage;
let now: number;
let store: KeyValueStore;
beforeEach(() => {
  backend = new MemoryStorage();
  now = 1_700_000_000_000;
  store = new KeyValueStore(
    () => backend,
    () => now,
  );
});

const entries = (count: number) =>
  Array.from({ length: count }, (_, index) => ({ id: String(index), pad: 'x'.repeat(20) }));

describe('reading with defaults', () => {
  it.each([
    ['absent', null, {}],
    ['broken JSON', '{"a":', {}],
    ['JSON null', 'null', {}],
    ['an array where an object belongs', '[1,2]', {}],
    ['a valid object', '{"live_1":{"name":"x"}}', { live_1: { name: 'x' } }],
  ])('iptv_favs holding %s', (_case, stored, expected) => {
    if (stored !== null) backend.setItem('iptv_favs', stored);
    expect(store.getObject('iptv_favs')).toEqual(expected);
  });

  it('reads a non-array history as the empty list', () => {
    backend.setItem('iptv_history', '{"not":"a list"}');
    expect(store.getArray('iptv_history')).toEqual([]);
  });
});

describe('cache entries', () => {
  it('are valid for exactly one hour', () => {
    store.pcSet('cats_live', [{ category_id: '1' }]);
    now += CACHE_LIFETIME_MS;
    expect(store.pcGet('cats_live')).toEqual([{ category_id: '1' }]);
    now += 1;
    expect(store.pcGet('cats_live')).toBeUndefined();
    expect(backend.getItem('pc_cats_live')).not.toBeNull(); // expired entries stay until overwritten
  });

  it('drop a refused write silently and ignore malformed entries', () => {
    backend.capacity = 10;
    expect(() => store.pcSet('vod_all_v2', entries(100))).not.toThrow();
    backend.capacity = Infinity;
    backend.setItem('pc_x', '{"v":1}');
    expect(store.pcGet('x')).toBeUndefined();
  });

  it('are dropped by a prefix clear without touching other keys', () => {
    store.pcSet('a', 1);
    store.pcSet('b', 2);
    store.set('iptv_url', 'http://h');
    store.removeWithPrefix('pc_');
    expect(store.keys()).toEqual(['iptv_url']);
  });
});

describe('protected write', () => {
  it('gives up the OMDb cache first', () => {
    backend.setItem('omdb_cache', JSON.stringify({ big: 'y'.repeat(500) }));
    backend.capacity = 600;
    expect(store.lsSet('iptv_recs_hist', JSON.stringify(entries(5)))).toBe(true);
    expect(backend.getItem('omdb_cache')).toBeNull();
  });

  it('cuts the stored history to 60 entries when that is still not enough', () => {
    const history = JSON.stringify(entries(80));
    backend.setItem('iptv_history', history);
    backend.capacity = history.length + 400;
    const signal = JSON.stringify(entries(10));
    expect(store.lsSet('iptv_recs_hist', signal)).toBe(true);
    expect(store.getArray('iptv_history')).toHaveLength(60);
    expect(backend.getItem('iptv_recs_hist')).toBe(signal);
  });

  it('cuts the history being written rather than losing the newest watch', () => {
    backend.setItem('iptv_history', JSON.stringify(entries(70)));
    backend.capacity = JSON.stringify(entries(65)).length + 20;
    const newest = [{ id: 'newest', pad: '' }, ...entries(70)];
    expect(store.lsSet('iptv_history', JSON.stringify(newest))).toBe(true);
    const stored = store.getArray<{ id: string }>('iptv_history');
    expect(stored).toHaveLength(60);
    expect(stored[0]?.id).toBe('newest');
  });

  it('reports false when nothing helps, leaving the previous value', () => {
    backend.setItem('iptv_recs_hist', '[]');
    backend.capacity = 20;
    expect(store.lsSet('iptv_recs_hist', JSON.stringify(entries(50)))).toBe(false);
    expect(backend.getItem('iptv_recs_hist')).toBe('[]');
  });

  it("the player's variant only gives up the OMDb cache", () => {
    backend.setItem('iptv_history', JSON.stringify(entries(80)));
    backend.capacity = JSON.stringify(entries(80)).length + 30;
    expect(store.playerSet('r_1', 'x'.repeat(100))).toBe(false);
    expect(store.getArray('iptv_history')).toHaveLength(80);
  });
});

describe('a store that throws on every access', () => {
  it('reads defaults and reports failed writes', () => {
    const broken = new KeyValueStore(() => {
      throw new Error('storage disabled');
    });
    expect(broken.get('x')).toBeNull();
    expect(broken.getArray('x')).toEqual([]);
    expect(broken.set('x', '1')).toBe(false);
    expect(broken.keys()).toEqual([]);
    expect(() => broken.clear()).not.toThrow();
  });
});
