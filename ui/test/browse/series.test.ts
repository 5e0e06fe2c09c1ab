import { describe, expect, it } from 'vitest';
import { KeyValueStore, type StoreBackend } from '../../src/store/store';
import {
  firstEpisode,
  firstSeason,
  heroText,
  qualityBadge,
  seasonKeys,
  starRow,
  updateShowFinished,
} from '../../src/browse/series';
import type { SeriesInfo } from '../../src/provider/types';

function memoryStore(): KeyValueStore {
  const items = new Map<string, string>();
  const backend: StoreBackend = {
    get length() {
      return items.size;
    },
    key: (index) => [...items.keys()][index] ?? null,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
    clear: () => items.clear(),
  };
  return new KeyValueStore(() => backend);
}

const episode = (id: number) => ({ id, episode_num: id, title: `E${id}` });

describe('seasons', () => {
  it.each([
    ['seasons listed', { seasons: [{ season_number: 2 }, { season_number: 1 }, { season_number: 0 }] }, ['1', '2']],
    [
      'empty seasons, episodes grouped',
      { seasons: [], episodes: { '2': [episode(3)], '1': [episode(1)], '0': [] } },
      ['1', '2'],
    ],
    ['only specials', { seasons: [], episodes: { '0': [episode(9)] } }, ['0']],
    ['numeric order', { episodes: { '10': [], '9': [], '1': [] } }, ['1', '9', '10']],
    ['nothing', {}, []],
    ['garbage', { seasons: 'x', episodes: [1, 2] }, []],
  ])('%s', (_label, info, keys) => expect(seasonKeys(info as SeriesInfo)).toEqual(keys));

  it('starts on the focus season, else the remembered one, else the first', () => {
    expect(firstSeason(['1', '2', '3'], '3', '2')).toBe('3');
    expect(firstSeason(['1', '2', '3'], '7', '2')).toBe('2');
    expect(firstSeason(['1', '2', '3'], null, '9')).toBe('1');
    expect(firstSeason([], null, null)).toBe('1');
  });

  it('plays the first real episode, specials only when nothing else exists', () => {
    expect(firstEpisode({ episodes: { '0': [episode(9)], '2': [episode(3)], '1': [] } })?.id).toBe(3);
    expect(firstEpisode({ episodes: { '0': [episode(9)] } })?.id).toBe(9);
    expect(firstEpisode({ episodes: {} })).toBeUndefined();
  });

  it('marks a show finished only when every episode outside specials is finished', () => {
    const store = memoryStore();
    const info: SeriesInfo = { episodes: { '0': [episode(9)], '1': [episode(1), episode(2)] } };
    store.set('w_1', '1');
    expect(updateShowFinished('5', info, store)).toBe(false);
    store.set('w_2', '1');
    expect(updateShowFinished('5', info, store)).toBe(true);
    expect(store.get('ws_5')).toBe('1');
    expect(updateShowFinished('5', { episodes: { '0': [episode(9)] } }, store)).toBe(false);
    expect(store.get('ws_5')).toBeNull();
  });
});

describe('hero', () => {
  it('rates, counts seasons and draws stars', () => {
    const hero = heroText(
      { series_id: 1, series_name: 'Show 4K', cover: 'poster.png' },
      {
        info: { rating_5based: 3.8, releaseDate: '2019-05-01', genre: 'Drama, Crime ,', plot: 'Plot.' },
        seasons: [],
        episodes: { '0': [], '1': [], '2': [] },
      },
    );
    expect(hero).toMatchObject({
      title: 'Show 4K',
      image: 'poster.png',
      ambient: true,
      score: 7.6,
      stars: '★★★★☆',
      year: '2019',
      seasons: '2 Seasons',
      quality: '4K',
      plot: 'Plot.',
      genres: 'Drama · Crime',
    });
    expect(heroText({ series_name: 'X', backdrop_path: ['wide.jpg'] }, null)).toMatchObject({
      image: 'wide.jpg',
      ambient: false,
    });
  });

  it.each([
    [10, '★★★★★'],
    [7, '★★★★☆'],
    [6.4, '★★★☆☆'],
    [0, '☆☆☆☆☆'],
  ])('score %d → %s', (score, stars) => expect(starRow(score)).toBe(stars));

  it.each([
    ['Show UHD', '4K'],
    ['Show 1080p', 'HD'],
    ['HDTV', ''],
    ['Show FHD', 'HD'],
  ])('%s → %s', (name, badge) => expect(qualityBadge(name)).toBe(badge));
});
