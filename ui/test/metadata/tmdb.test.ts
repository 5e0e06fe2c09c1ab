import { describe, expect, it } from 'vitest';
import { TmdbMetadata, type MediaType, type TmdbRow, type TmdbTable } from '../../src/metadata/tmdb';
import { buildCatalogIndex } from '../../src/recs/catalogIndex';
import { KeyValueStore } from '../../src/store/store';
import { MemoryStorage } from '../support/memoryStorage';

const DAY_MS = 86_400_000;

function setup(rows: (ids: string[]) => TmdbRow[] | Promise<TmdbRow[]>, withTable = true) {
  const storage = new MemoryStorage();
  const store = new KeyValueStore(() => storage);
  let now = 1_000 * DAY_MS;
  const reads: string[][] = [];
  const stubs: Array<{ tmdb_id: string; type: MediaType }[]> = [];
  let inFlight = 0;
  let maxInFlight = 0;
  const table: TmdbTable = {
    insertStubs: async (batch) => {
      stubs.push(batch);
      throw new Error('ignored');
    },
    selectFilled: async (_type, ids) => {
      reads.push(ids);
      inFlight++;
      maxInFlight = Math.max(maxInFlight, inFlight);
      await new Promise((resolve) => setTimeout(resolve, 1));
      inFlight--;
      return rows(ids);
    },
  };
  const metadata = new TmdbMetadata(
    store,
    () => (withTable ? table : null),
    () => now,
  );
  return { storage, store, metadata, reads, stubs, peak: () => maxInFlight, advance: (ms: number) => (now += ms) };
}

const filled = (ids: string[]): TmdbRow[] =>
  ids.map((id) => ({
    tmdb_id: id,
    genres: ['Drama', 'Crime'],
    plot: `Plot ${id}`,
    original_language: 'ko',
    poster: `https://p/${id}`,
    backdrop: 'javascript:x',
  }));

describe('TMDB metadata', () => {
  it('reads uncached ids in chunks of 200 with at most 6 in flight, and caches for 7 days', async () => {
    const { metadata, reads, peak, advance } = setup((ids) => filled(ids.filter((id) => id !== '7')));
    const ids = Array.from({ length: 1500 }, (_, index) => String(index + 1));
    await metadata.loadFromSupabase([...ids, '', 0, null, '1'], 'tv');
    expect(reads.map((chunk) => chunk.length)).toEqual([200, 200, 200, 200, 200, 200, 200, 100]);
    expect(peak()).toBe(6);
    expect(metadata.cacheGet('1', 'tv')).toMatchObject({ genres: ['Drama', 'Crime'], originLang: 'ko', backdrop: '' });
    expect(metadata.cacheGet('7', 'tv')).toBeNull();
    expect(metadata.cacheGet('1', 'movie')).toBeNull();

    reads.length = 0;
    await metadata.loadFromSupabase(['1', '7'], 'tv');
    expect(reads).toEqual([['7']]);

    advance(8 * DAY_MS);
    expect(metadata.cacheGet('1', 'tv')).toBeNull();
    reads.length = 0;
    await metadata.loadFromSupabase(['1'], 'tv');
    expect(reads).toEqual([['1']]);
  });

  it('swallows failed and garbage reads and drops broken entries', async () => {
    const { metadata, store } = setup((ids) => {
      if (ids.includes('1')) throw new Error('down');
      return [
        null,
        'x',
        { tmdb_id: '2', genres: 'Drama', plot: 5 },
        { tmdb_id: 'other', genres: ['X'] },
      ] as unknown as TmdbRow[];
    });
    await metadata.loadFromSupabase(['1'], 'tv');
    await metadata.loadFromSupabase(['2'], 'tv');
    expect(metadata.cacheGet('2', 'tv')).toMatchObject({ genres: [], plot: '' });
    expect(metadata.cacheGet('other', 'tv')).toBeNull();
    for (const broken of ['{', '{"genres":[]}', '[]']) {
      store.set('tmdb1_tv_3', broken);
      expect(metadata.cacheGet('3', 'tv')).toBeNull();
      expect(store.get('tmdb1_tv_3')).toBeNull();
    }
  });

  it('does nothing without a cloud client', async () => {
    const { metadata, reads, stubs } = setup(filled, false);
    metadata.registerIds(['1'], 'tv');
    await metadata.loadFromSupabase(['1'], 'tv');
    expect([reads, stubs]).toEqual([[], []]);
  });

  it('registers distinct ids in chunks without waiting', () => {
    const { metadata, stubs } = setup(filled);
    metadata.registerIds([...Array.from({ length: 250 }, (_, index) => index + 1), '1', ''], 'movie');
    expect(stubs.map((batch) => batch.length)).toEqual([200, 50]);
    expect(stubs[0]![0]).toEqual({ tmdb_id: '1', type: 'movie' });
  });

  it('applies cached genres, plot, cover and origin once', () => {
    const { metadata } = setup(filled);
    const entry = {
      genres: ['Drama', 'Crime'],
      plot: 'Cached plot',
      originLang: 'ko',
      poster: 'https://p/1',
      backdrop: '',
    };
    metadata.cacheSet('1', 'tv', entry);
    metadata.cacheSet('2', 'tv', { ...entry, genres: [] });
    const items: Record<string, unknown>[] = [
      { tmdb: '1', genre: 'Drama' },
      { tmdb: 1, genre: ' ', plot: 'Own plot', stream_icon: 'http://own' },
      { tmdb: '1', genre: 'drama / Thriller' },
      { tmdb: '2', genre: '' },
      { genre: '' },
    ];
    metadata.applyCache(items, 'tv');
    const once = JSON.stringify(items);
    metadata.applyCache(items, 'tv');
    expect(JSON.stringify(items)).toBe(once);
    expect(items).toEqual([
      { tmdb: '1', genre: 'Drama, Crime', plot: 'Cached plot', cover: 'https://p/1', _tmdbOrigLang: 'ko' },
      { tmdb: 1, genre: 'Drama, Crime', plot: 'Own plot', stream_icon: 'http://own', _tmdbOrigLang: 'ko' },
      { tmdb: '1', genre: 'drama / Thriller, Crime', plot: 'Cached plot', cover: 'https://p/1', _tmdbOrigLang: 'ko' },
      { tmdb: '2', genre: '' },
      { genre: '' },
    ]);
  });

  it('collects uncached row ids and genre-less group ids', () => {
    const { metadata } = setup(filled);
    metadata.cacheSet('5', 'tv', { genres: ['X'], plot: '', originLang: '', poster: '', backdrop: '' });
    const item = (tmdb: string) => ({ tmdb }) as never;
    const rows = [{ items: [item('3'), item('5'), item('4')] }, { items: [item('4'), item('9')] }] as never;
    expect(metadata.collectRowIds(rows, 'tv')).toEqual(['3', '4', '9']);
    const index = buildCatalogIndex([
      { series_id: 1, name: 'NF - A', tmdb: '30' },
      { series_id: 2, name: 'NF - B', tmdb: '5' },
      { series_id: 3, name: 'NF - C', tmdb: '4', genre: 'Drama' },
      { series_id: 4, name: 'NF - D', tmdb: '10' },
      { series_id: 5, name: 'NF - E', tmdb: '20' },
    ]);
    expect(metadata.collectNoGenreIds(index.groups, 'tv')).toEqual(['10', '20', '30']);
    expect(metadata.collectNoGenreIds(index.groups, 'tv', 2)).toEqual(['10', '20']);
  });
});
