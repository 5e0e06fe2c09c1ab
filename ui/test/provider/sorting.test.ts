import { describe, expect, it } from 'vitest';
import {
  UNRANKED,
  parseRegionTokens,
  regionRank,
  regionSort,
  regionTokens,
  sortCatalogue,
  sortLive,
} from '../../src/provider/sorting';
import { memoryStore } from './support';

describe('region rank', () => {
  const tokens = ['SE', 'UK'];
  it.each([
    ['SE| Sports', 0],
    ['se - News', 0],
    ['(SE) Kids', 0],
    ['SE |Film', 0],
    ['|SE| Drama', 0],
    ['UK| Movies', 1],
    ['UK', 1],
    ['uk', 1],
    ['SERBIA', UNRANKED],
    ['SE', 0],
    ['SE-News', UNRANKED],
    ['Sports SE|', UNRANKED],
    ['', UNRANKED],
  ])('%j ranks %i', (name, rank) => {
    expect(regionRank(name, tokens)).toBe(rank);
  });

  it('gives every name the unranked value without tokens, and tolerates non-text names', () => {
    expect(regionRank('SE| Sports', [])).toBe(UNRANKED);
    expect(regionRank(undefined, tokens)).toBe(UNRANKED);
    expect(regionRank(42, ['42'])).toBe(0);
  });
});

describe('region sort', () => {
  const list = [
    { n: 'a', title: 'US| One' },
    { n: 'b', title: 'UK| Two' },
    { n: 'c', title: 'SE| Three' },
    { n: 'd' },
    { n: 'e', title: 'UK - Four' },
    { n: 'f', title: 'SE - Five' },
  ];

  it('partitions stably by token order with unmatched items last', () => {
    expect(regionSort(list, 'title', ['SE', 'UK']).map((item) => item.n)).toEqual(['c', 'f', 'b', 'e', 'a', 'd']);
  });

  it('returns the provider order without tokens', () => {
    expect(regionSort(list, 'title', [])).toBe(list);
  });

  it('sorts films by title and shows by series_name, never changing the input', () => {
    const films = [{ title: 'X' }, { title: 'UK| Y' }];
    const shows = [{ series_name: 'X', title: 'UK| no' }, { series_name: 'UK| Y' }];
    expect(sortCatalogue('vod', films, ['UK'])).toEqual([films[1], films[0]]);
    expect(sortCatalogue('series', shows, ['UK'])).toEqual([shows[1], shows[0]]);
    const untouched = sortCatalogue('vod', films, []);
    expect(untouched).toEqual(films);
    expect(untouched).not.toBe(films);
    expect(films[0]).toEqual({ title: 'X' });
  });
});

describe('channel sort', () => {
  it('orders by number, unnumbered last, equal numbers by name', () => {
    const channels = [
      { num: 'abc', name: 'No number' },
      { num: 10, name: 'Ten' },
      { num: '2', name: 'b two' },
      { num: 2, name: 'A two' },
      { name: 'Missing' },
      { num: '1', name: 'One' },
    ];
    expect(sortLive(channels).map((channel) => channel.name)).toEqual([
      'One',
      'A two',
      'b two',
      'Ten',
      'Missing',
      'No number',
    ]);
    expect(sortCatalogue('live', channels, ['SE'])[0]!.name).toBe('One');
  });
});

describe('region tokens', () => {
  it.each([
    ['se, uk;dk', ['SE', 'UK', 'DK']],
    ['  SE|UK / de  ', ['SE', 'UK', 'DE']],
    ['', []],
    [' ,; ', []],
  ])('%j parses to %j', (typed, tokens) => {
    expect(parseRegionTokens(typed)).toEqual(tokens);
  });

  it('reads the stored tokens defensively', () => {
    const { store } = memoryStore();
    expect(regionTokens(store)).toEqual([]);
    store.set('iptv_locale_prefixes', '["se", 3, "", "UK"]');
    expect(regionTokens(store)).toEqual(['SE', 'UK']);
    store.set('iptv_locale_prefixes', '{broken');
    expect(regionTokens(store)).toEqual([]);
  });
});
