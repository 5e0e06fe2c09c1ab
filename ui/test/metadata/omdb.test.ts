import { describe, expect, it } from 'vitest';
import type { Configuration } from '../../src/config/config';
import { OmdbClient, cleanOmdbTitle, cleanRecord, omdbRating, OMDB_CACHE_KEY } from '../../src/metadata/omdb';
import { KeyValueStore } from '../../src/store/store';
import { MemoryStorage } from '../support/memoryStorage';

function setup(answer: (address: string) => string | Promise<string>, capacity = Infinity) {
  const storage = new MemoryStorage(capacity);
  const store = new KeyValueStore(() => storage);
  const requests: string[] = [];
  const timers: Array<() => void> = [];
  const config: Configuration = {
    SUPABASE_URL: '',
    SUPABASE_ANON_KEY: '',
    OMDB_KEY: 'abcd1234',
    OMDB_URL: 'http://127.0.0.1:9/omdb/',
    TAVIO_VERSION: '1',
  };
  const client = new OmdbClient({
    store,
    config: () => config,
    fetchText: async (address) => {
      requests.push(address);
      return answer(address);
    },
    setTimer: (callback) => timers.push(callback),
    clearTimer: () => undefined,
  });
  const flush = () => timers.splice(0).forEach((timer) => timer());
  return { storage, store, requests, client, config, flush };
}

const DARK = JSON.stringify({ Response: 'True', Title: 'Dark', Genre: 'Drama, Mystery', imdbRating: '8.7' });

describe('OMDb lookup', () => {
  it.each([
    ['The Vampire Diaries (2009) (US)', 'The Vampire Diaries'],
    ['UK | Sherlock', 'Sherlock'],
    ['de-Tatort', 'Tatort'],
    ['NF - Dark', 'NF - Dark'],
  ])('asks for %s as %s', (title, clean) => {
    expect(cleanOmdbTitle(title)).toBe(clean);
  });

  it('caches hits and misses, retries failures, and percent-encodes the query', async () => {
    let fail = true;
    const { client, requests, storage, flush } = setup((address) => {
      if (address.includes('Nothing')) return JSON.stringify({ Response: 'False', Error: 'Movie not found!' });
      if (fail) throw new TypeError('offline');
      return DARK;
    });
    expect(await client.omdb('Dark & Light (2017)')).toBeNull();
    fail = false;
    expect((await client.omdb('Dark & Light'))?.Genre).toBe('Drama, Mystery');
    expect(await client.omdb('Dark & Light (DE)')).toMatchObject({ imdbRating: '8.7' });
    expect(await client.omdb('Nothing')).toBeNull();
    expect(await client.omdb('Nothing')).toBeNull();
    expect(requests).toEqual([
      'http://127.0.0.1:9/omdb/?t=Dark%20%26%20Light&apikey=abcd1234',
      'http://127.0.0.1:9/omdb/?t=Dark%20%26%20Light&apikey=abcd1234',
      'http://127.0.0.1:9/omdb/?t=Nothing&apikey=abcd1234',
    ]);
    expect(storage.getItem(OMDB_CACHE_KEY)).toBeNull();
    flush();
    expect(JSON.parse(storage.getItem(OMDB_CACHE_KEY)!)).toMatchObject({
      'Dark & Light': { Genre: 'Drama, Mystery' },
      Nothing: null,
    });
  });

  it('needs a key and a title; the viewer key wins over the configured one', async () => {
    const { client, config, store, requests } = setup(() => DARK);
    expect(await client.omdb('')).toBeNull();
    config.OMDB_KEY = '';
    expect(await client.omdb('Dark')).toBeNull();
    expect(requests).toEqual([]);
    store.set('omdb_key', 'ffff0000');
    await client.omdb('Dark');
    expect(requests[0]).toContain('apikey=ffff0000');
  });

  it('keeps answers that are not JSON or not objects out of the cache', async () => {
    for (const answer of ['<html>oops</html>', '[1,2]', 'null']) {
      const { client, requests } = setup(() => answer);
      expect(await client.omdb('Dark')).toBeNull();
      expect(await client.omdb('Dark')).toBeNull();
      expect(requests).toHaveLength(2);
    }
  });

  it('on a full store drops the older half of the cache and saves again', async () => {
    const { client, storage, flush } = setup((address) => DARK.replace('Dark', address.slice(-30)), 900);
    for (let index = 0; index < 8; index++) await client.omdb(`Title ${index}`);
    flush();
    const saved = JSON.parse(storage.getItem(OMDB_CACHE_KEY)!) as Record<string, unknown>;
    expect(Object.keys(saved)).toEqual(['Title 4', 'Title 5', 'Title 6', 'Title 7']);
  });

  it('keeps only text fields and http(s) posters; ratings outside 0–10 read as none', () => {
    const record = cleanRecord({
      Response: 'True',
      Genre: ['Drama'],
      Plot: '<img src=x onerror=alert(1)>',
      Poster: 'javascript:alert(1)',
      imdbRating: 9,
    })!;
    expect(record).toEqual({ Response: 'True', Plot: '<img src=x onerror=alert(1)>' });
    expect(cleanRecord({ Response: 'True', Poster: ' https://img/p.jpg ' })!.Poster).toBe('https://img/p.jpg');
    expect(cleanRecord('x')).toBeNull();
    expect(
      ['8.1', 'N/A', '11/10', '11', '-1', ''].map((value) => omdbRating({ Response: 'True', imdbRating: value })),
    ).toEqual([8.1, null, null, null, null, null]);
  });
});
