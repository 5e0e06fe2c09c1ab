import { describe, expect, it } from 'vitest';
import { episodeAddress, episodeSwitch, nextEpisode, orderSeasons, seasonIndexOf } from '../../src/player/episodes';
import type { SeriesInfo } from '../../src/provider/types';

const info: SeriesInfo = {
  episodes: {
    '10': [{ id: 100, episode_num: 1 }],
    '2': [
      { id: 22, episode_num: '2', title: 'Second' },
      { id: 21, episode_num: 1 },
      { id: 20, episode_num: 'special' },
    ],
    '0': [{ id: 1, episode_num: 1 }],
  },
};

describe('episode order', () => {
  it('orders seasons by number without specials, and episodes by number', () => {
    const seasons = orderSeasons(info);
    expect(seasons.map((season) => season.key)).toEqual(['2', '10']);
    expect(seasons[0]!.episodes.map((episode) => episode.id)).toEqual([20, 21, 22]);
  });

  it.each([
    [{ episodes: { '0': [{ id: 1 }] } }, ['0']],
    [{ episodes: {} }, []],
    [{}, []],
    [{ episodes: { '1': 'not a list' } }, ['1']],
  ])('season keys of %j', (reply, keys) => {
    expect(orderSeasons(reply as SeriesInfo).map((season) => season.key)).toEqual(keys);
  });

  it.each([
    ['21', 22],
    ['22', 100],
    ['100', null],
    ['999', null],
  ])('after episode %s comes %s', (current, expected) => {
    expect(nextEpisode(orderSeasons(info), current)?.id ?? null).toBe(expected);
  });

  it('finds the season of the current episode', () => {
    expect(seasonIndexOf(orderSeasons(info), '100')).toBe(1);
    expect(seasonIndexOf(orderSeasons(info), 'missing')).toBe(0);
  });
});

describe('episode switch', () => {
  it('replaces the last path segment and names untitled episodes by number', () => {
    expect(episodeSwitch('http://h/series/u/p/21.mkv', { id: 22, episode_num: 2, container_extension: 'mp4' })).toEqual(
      {
        url: 'http://h/series/u/p/22.mp4',
        name: 'Episode 2',
        id: '22',
        ext: 'mp4',
      },
    );
  });

  it('keeps provider text from reshaping the address', () => {
    expect(episodeAddress('http://h/series/u/p/1.mkv', { id: '../../x?a=$&', container_extension: 'm/kv' })).toBe(
      'http://h/series/u/p/..%2F..%2Fx%3Fa%3D%24%26.m%2Fkv',
    );
  });
});
