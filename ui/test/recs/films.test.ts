import { describe, expect, it } from 'vitest';
import type { OmdbRecord } from '../../src/metadata/omdb';
import { langTag, mmFuzzy, mmNorm, mmSim, scoreItem, scoreSample, tasteProfile } from '../../src/recs/films';
import { KeyValueStore } from '../../src/store/store';
import { MemoryStorage } from '../support/memoryStorage';

const DAY = 864e5;
const NOW = 1_800_000_000_000;

function storeWith(values: Record<string, unknown>): KeyValueStore {
  const storage = new MemoryStorage();
  for (const [key, value] of Object.entries(values))
    storage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
  return new KeyValueStore(() => storage);
}

const film = (id: number, name: string, genre?: string, watchedAt = NOW) => ({
  stream_id: id,
  name,
  _section: 'vod',
  _watchedAt: watchedAt,
  ...(genre ? { _genre: genre } : {}),
});

describe('film taste profile', () => {
  it('two finished films and one favourite unlock recommendations; half-watched films only exclude', async () => {
    const store = storeWith({
      iptv_recs_hist: [
        film(1, 'Heat', 'Crime, Drama'),
        film(2, 'Alien', 'Horror'),
        film(3, 'Half (SE)', 'Drama'),
        film(4, 'Other', 'Drama'),
      ],
      w_1: '1',
      w_2: '1',
      iptv_favs: { '9': { stream_id: 9, name: 'Fav Film', _section: 'vod', _genre: 'Comedy' } },
      foryou_disliked: { Horror: 1 },
    });
    const profile = await tasteProfile('vod', { store, lookup: null, nowMs: NOW });
    expect(profile.count).toBe(3);
    expect(profile.seen.has('half (se)')).toBe(true);
    expect(Object.fromEntries(profile.aff)).toEqual({ Crime: 1, Drama: 1, Comedy: 1.5 });
    expect(profile.langs.get('EN')).toBeCloseTo(3.5);
    expect(profile.langs.has('SE')).toBe(false);
  });

  it('weighs a title watched 60 days ago e^-2; seeds count as finished; OMDb fills missing genres', async () => {
    const store = storeWith({
      iptv_recs_hist: [film(1, 'Old', undefined, NOW - 60 * DAY)],
      w_1: '1',
      foryou_seeds_vod: [{ name: 'Seeded', genre: 'Western', _watchedAt: NOW, _section: 'vod' }, 'junk'],
    });
    const lookup = async (title: string): Promise<OmdbRecord | null> =>
      title === 'Old' ? { Response: 'True', Genre: 'Drama' } : null;
    const profile = await tasteProfile('vod', { store, lookup, nowMs: NOW });
    expect(profile.aff.get('Drama')).toBeCloseTo(Math.exp(-2));
    expect(profile.aff.get('Western')).toBe(1);
    expect(profile.count).toBe(2);
    expect(JSON.parse(store.get('iptv_recs_hist')!)[0]._genre).toBe('Drama');
  });
});

describe('film scoring', () => {
  const aff = new Map([
    ['Drama', 2],
    ['Crime', 1],
  ]);
  const langs = new Map([['EN', 0.5]]);

  it('requires a genre match, skips ratings below 5 and adds the rating and language boosts', async () => {
    const records: Record<string, OmdbRecord> = {
      Good: { Response: 'True', Genre: 'Drama, Crime', imdbRating: '8.0' },
      Weak: { Response: 'True', Genre: 'Drama', imdbRating: '4.9' },
      Off: { Response: 'True', Genre: 'Comedy', imdbRating: '9.0' },
      Odd: { Response: 'True', Genre: 'Drama', imdbRating: 'N/A' },
    };
    const sample = ['Good', 'Weak', 'Off', 'Odd', 'Missing', 'Good (FR)'].map((name, index) => ({
      stream_id: index,
      name,
    }));
    const scored = await scoreSample(sample, aff, langs, async (title) => records[title.replace(' (FR)', '')] ?? null);
    const scores = Object.fromEntries(scored.map((item) => [item.name, item._recScore]));
    expect(scores).toEqual({ Good: 3 + 0.4 + 0.75, Odd: 2 + 0.75, 'Good (FR)': 3 + 0.4 });
    expect(scoreItem({ name: 'x', _omdb: records.Weak }, aff, langs)).toBeCloseTo(2 + 4.9 / 20 + 0.75);
    expect(scoreItem({ name: 'x', _genre: 'Comedy' }, aff, langs)).toBe(0);
  });
});

describe('title match', () => {
  it.each([
    ['The Vampire Diaries (2009) (US)', 'EN'],
    ['Kon-Tiki (NO)', 'NO'],
    ['Film (2019)', 'EN'],
    ['Film (ar) (uk)', 'EN'],
    ['Film (fr) (2019)', 'FR'],
  ])('langTag(%s) = %s', (name, tag) => expect(langTag(name)).toBe(tag));

  it('normalises and compares', () => {
    expect(mmNorm('  Amélie — Ça  va! ')).toBe('amelie ca va');
    expect(mmSim('bre', 'breaking bad')).toBe(0.95);
    expect(mmSim('ab', 'xy')).toBe(0);
  });

  it('finds exact and near matches and prefers the English copy', () => {
    const items = [
      { stream_id: 1, name: 'Breaking Bad (SE)' },
      { stream_id: 2, name: 'Breaking Bad' },
      { stream_id: 3, name: 'Heat' },
    ];
    expect(mmFuzzy('bre', items)).toMatchObject({ item: { stream_id: 2 }, exact: true });
    const near = mmFuzzy('Breking Bad', items)!;
    expect(near.item.stream_id).toBe(2);
    expect(near.exact).toBe(false);
    expect(mmFuzzy('zzzz', items)).toBeNull();
    expect(mmFuzzy('  ', items)).toBeNull();
  });
});
