import { beforeEach, describe, expect, it } from 'vitest';
import { KeyValueStore } from '../../src/store/store';
import { MemoryStorage } from '../support/memoryStorage';
import {
  FAVOURITES_BACKUP_KEY,
  cleanOldFavourites,
  favKey,
  favouritesList,
  isFav,
  readFavourites,
  togFav,
} from '../../src/library/favourites';
import {
  DAY_MS,
  addHist,
  clearHistory,
  deleteHistoryCard,
  historyView,
  readHistory,
  readSignal,
  seedSignal,
  type HistoryEntry,
} from '../../src/library/history';
import {
  cardFinished,
  lastIncompleteEp,
  lastWatchedEp,
  progressPercent,
  recommendationState,
  resumeMeta,
  timeLabel,
} from '../../src/library/progress';

let store: KeyValueStore;
beforeEach(() => {
  const backend = new MemoryStorage();
  store = new KeyValueStore(() => backend);
});

describe('favourites', () => {
  it.each([
    [{ series_id: 7, stream_id: 3 }, '7'],
    [{ stream_id: 3, num: 1 }, '3'],
    [{ num: 12 }, '12'],
    [{ name: 'No id' }, ''],
  ])('keys %j as %s', (item, key) => expect(favKey(item)).toBe(key));

  it('stores an episode as its show, so the show and every episode show a full heart', () => {
    const episode = { series_id: 9, stream_id: 901, name: 'Pilot', series_name: 'Show', cover: 'c.png' };
    expect(togFav(episode, 'series', store)).toBe(true);
    expect(readFavourites(store)).toEqual({
      '9': {
        series_id: 9,
        series_name: 'Show',
        name: 'Show',
        cover: 'c.png',
        stream_icon: 'c.png',
        _section: 'series',
      },
    });
    expect(isFav({ series_id: '9', stream_id: 902 }, store)).toBe(true);
    expect(togFav({ series_id: '9' }, 'series', store)).toBe(false);
    expect(readFavourites(store)).toEqual({});
  });

  it('copies other items with the section they were favourited in and lists numeric keys first', () => {
    togFav({ stream_id: 'abc', name: 'M3U' }, 'live', store);
    togFav({ stream_id: 20, name: 'Film', _section: 'vod' }, 'favourites', store);
    togFav({ stream_id: 3, name: 'Channel' }, 'live', store);
    expect(favouritesList('all', store).map((item) => item.name)).toEqual(['Channel', 'Film', 'M3U']);
    expect(favouritesList('vod', store).map((item) => item.name)).toEqual(['Film']);
    expect(togFav({ name: 'keyless' }, 'live', store)).toBe(false);
  });

  it('cleans episode-level show favourites once and reads a broken map as empty', () => {
    store.setJson('iptv_favs', {
      '9': { series_id: 9, _section: 'series' },
      '901': { series_id: 9, stream_id: 901, _section: 'series' },
      '5': { stream_id: 5, _section: 'vod' },
    });
    cleanOldFavourites(store);
    expect(Object.keys(readFavourites(store))).toEqual(['5', '9']);
    store.set('iptv_favs', '{not json');
    expect(readFavourites(store)).toEqual({});
  });
});

describe('favourites and the signal under faults', () => {
  const film = { stream_id: 20, name: 'Film' };

  it('answers the old state when the store refuses the write', () => {
    const full = new KeyValueStore(() => new MemoryStorage(10));
    expect(togFav(film, 'vod', full)).toBe(false);
    expect(isFav(film, full)).toBe(false);
    const spare = new MemoryStorage();
    const roomy = new KeyValueStore(() => spare);
    togFav(film, 'vod', roomy);
    spare.capacity = 0;
    expect(togFav(film, 'vod', roomy)).toBe(true);
    expect(isFav(film, roomy)).toBe(true);
  });

  it.each(['{not json', '[1,2]', '"text"', 'null'])('keeps an unreadable map %s under the backup key', (text) => {
    store.set('iptv_favs', text);
    expect(togFav(film, 'vod', store)).toBe(true);
    expect(store.get(FAVOURITES_BACKUP_KEY)).toBe(text);
    expect(Object.keys(readFavourites(store))).toEqual(['20']);
  });

  it('leaves the unreadable map in place when its backup cannot be written', () => {
    const backend = new MemoryStorage();
    const small = new KeyValueStore(() => backend);
    small.set('iptv_favs', '{not json');
    backend.capacity = 30;
    expect(togFav(film, 'vod', small)).toBe(false);
    expect(small.get('iptv_favs')).toBe('{not json');
  });

  it('keeps a "__proto__" key like any other', () => {
    store.set('iptv_favs', '{"__proto__":{"stream_id":"__proto__","name":"Odd","_section":"live"}}');
    expect(favouritesList('live', store).map((item) => item.name)).toEqual(['Odd']);
    expect(isFav({ stream_id: '__proto__' }, store)).toBe(true);
    expect(togFav(film, 'vod', store)).toBe(true);
    expect(Object.keys(JSON.parse(store.get('iptv_favs')!) as object)).toEqual(['20', '__proto__']);
    expect(togFav({ stream_id: '__proto__' }, 'live', store)).toBe(false);
    expect(favouritesList('all', store).map((item) => item.name)).toEqual(['Film']);
  });

  it('does not mark the signal seeded when the seeded signal could not be stored', () => {
    const backend = new MemoryStorage();
    const small = new KeyValueStore(() => backend);
    small.setJson('iptv_history', [{ stream_id: 1, _section: 'live' }]);
    // Room for the flag, not for the signal.
    backend.capacity = 'iptv_history'.length + backend.items.get('iptv_history')!.length + 25;
    seedSignal(small);
    expect(small.get('iptv_recs_hist_init')).toBeNull();
    backend.capacity = Infinity;
    seedSignal(small);
    expect([small.get('iptv_recs_hist_init'), readSignal(small)]).toEqual(['1', [{ stream_id: 1, _section: 'live' }]]);
  });
});

describe('history and the recommendation signal', () => {
  const channel = { stream_id: 1, name: 'One', epg_channel_id: 'dropped', num: 1 };

  it('keeps one entry per watch, newest first, with lean fields only', () => {
    addHist(channel, 'live', store, 1000);
    addHist({ stream_id: 2, name: 'Two' }, 'live', store, 2000);
    addHist(channel, 'live', store, 3000);
    const history = readHistory(store);
    expect(history.map((entry) => [entry.name, entry._watchedAt])).toEqual([
      ['One', 3000],
      ['Two', 2000],
    ]);
    expect(history[0]).toEqual({ stream_id: 1, name: 'One', num: 1, _section: 'live', _watchedAt: 3000 });
  });

  it('keeps the own address of an M3U channel and the headers it needs, so it replays', () => {
    const options = { userAgent: 'UA/1', referrer: 'http://r/' };
    addHist({ stream_id: 'm3u_4', name: 'Four', url: 'http://s/4.ts', stream_options: options }, 'live', store, 1);
    expect(readHistory(store)[0]).toMatchObject({ url: 'http://s/4.ts', stream_options: options });
  });

  it('keeps a movie and an episode that share an id apart', () => {
    addHist({ stream_id: 5, name: 'Film' }, 'vod', store, 1);
    addHist({ stream_id: 5, series_id: 8, name: 'Episode' }, 'series', store, 2);
    expect(readHistory(store)).toHaveLength(2);
  });

  it('caps the history at 200 and the signal at 300', () => {
    for (let index = 0; index < 320; index++) addHist({ stream_id: index }, 'vod', store, index);
    const history = readHistory(store);
    expect(history).toHaveLength(200);
    expect(history[0]!.stream_id).toBe(319);
    expect(history[199]!.stream_id).toBe(120);
    expect(readSignal(store)).toHaveLength(300);
  });

  it('seeds the signal from the history exactly once, then clearing the history leaves it alone', () => {
    store.setJson('iptv_history', [
      { stream_id: 1, _section: 'live' },
      { stream_id: 2, _section: 'vod' },
    ]);
    store.setJson('iptv_recs_hist', [{ stream_id: 2, _section: 'vod' }]);
    seedSignal(store);
    expect(readSignal(store).map((entry) => entry.stream_id)).toEqual([2, 1]);
    store.setJson('iptv_history', [{ stream_id: 3, _section: 'live' }]);
    seedSignal(store);
    expect(readSignal(store)).toHaveLength(2);
    clearHistory('everything', 0, store);
    expect(store.get('iptv_history')).toBe('[]');
    expect(readSignal(store)).toHaveLength(2);
  });

  it('rolls each show up into one card at its newest entry and filters by section', () => {
    const history: HistoryEntry[] = [
      {
        stream_id: 11,
        series_id: 1,
        name: 'E2',
        series_name: 'Show',
        _cover: 'poster',
        _section: 'series',
        _watchedAt: 9,
      },
      { stream_id: 5, name: 'Film', _section: 'vod', _watchedAt: 8 },
      { stream_id: 10, series_id: 1, name: 'E1', series_name: 'Show', _section: 'series', _watchedAt: 7 },
      { stream_id: 3, name: 'Channel', _section: 'live', _watchedAt: 6 },
    ];
    expect(historyView(history, 'all').map((card) => card.name)).toEqual(['Show', 'Film', 'Channel']);
    expect(historyView(history, 'all')[0]).toEqual({
      series_id: 1,
      series_name: 'Show',
      name: 'Show',
      cover: 'poster',
      stream_icon: 'poster',
      _cover: 'poster',
      _section: 'series',
      _watchedAt: 9,
    });
    expect(historyView(history, 'series').map((card) => card.name)).toEqual(['Show']);
    expect(historyView(history, 'vod').map((card) => card.name)).toEqual(['Film']);
  });

  it('deletes a show card with all its episodes, any other card by its key in every section', () => {
    store.setJson('iptv_history', [
      { stream_id: 11, series_id: 1, _section: 'series' },
      { stream_id: 5, _section: 'vod' },
      { stream_id: 10, series_id: 1, _section: 'series' },
      { stream_id: 5, _section: 'live' },
    ]);
    store.set('r_11', '300');
    deleteHistoryCard({ series_id: 1, _section: 'series' }, store);
    expect(readHistory(store).map((entry) => entry._section)).toEqual(['vod', 'live']);
    expect(store.get('r_11')).toBe('300');
    deleteHistoryCard({ stream_id: 5, _section: 'vod' }, store);
    expect(readHistory(store)).toEqual([]);
  });

  it.each([
    ['session', [1, 2, 3, 4]],
    ['day', [2, 3, 4]],
    ['week', [3, 4]],
    ['everything', []],
  ] as const)('clearing "%s" keeps %j', (range, kept) => {
    const now = 100 * DAY_MS;
    store.setJson('iptv_history', [
      { stream_id: 1, _watchedAt: now - 1000 },
      { stream_id: 2, _watchedAt: now - 25 * 3_600_000 },
      { stream_id: 3, _watchedAt: now - 8 * DAY_MS },
      { stream_id: 4 },
    ]);
    const sessionStart = now - 500;
    clearHistory(range, sessionStart, store, now);
    expect(readHistory(store).map((entry) => entry.stream_id)).toEqual(kept);
  });
});

describe('resume records', () => {
  const history: HistoryEntry[] = [
    { stream_id: 22, series_id: 2, _section: 'series' },
    { stream_id: 21, series_id: 2, _section: 'series' },
    { stream_id: 20, series_id: 2, _section: 'vod' },
  ];

  it('finds the last watched and the last unfinished episode', () => {
    store.set('w_22', '1');
    store.set('r_21', '11');
    expect(lastWatchedEp('2', history)?.stream_id).toBe(22);
    expect(lastIncompleteEp('2', history, store)?.stream_id).toBe(21);
    store.set('r_21', '10');
    expect(lastIncompleteEp('2', history, store)).toBeUndefined();
    expect(lastWatchedEp('3', history)).toBeUndefined();
  });

  it.each([
    ['10 s is no resume point', { stream_id: 7 }, 'vod', { r_7: '10' }, null],
    [
      '11 s is',
      { stream_id: 7 },
      'vod',
      { r_7: '11', d_7: '100' },
      { streamId: '7', positionSeconds: 11, durationSeconds: 100 },
    ],
    ['finished', { stream_id: 7 }, 'vod', { r_7: '50', w_7: '1' }, null],
    ['live never', { stream_id: 7 }, 'live', { r_7: '50' }, null],
    [
      'an episode by itself',
      { stream_id: 21, series_id: 2 },
      'series',
      { r_21: '60' },
      { streamId: '21', positionSeconds: 60, durationSeconds: 0 },
    ],
  ])('%s', (_label, item, section, keys, expected) => {
    for (const [key, value] of Object.entries(keys)) store.set(key, value);
    expect(resumeMeta(item, section, store, history)).toEqual(expected);
  });

  it('a show resumes its last watched episode', () => {
    store.set('r_22', '75');
    expect(resumeMeta({ series_id: 2, _section: 'series' }, 'history', store, history)).toEqual({
      streamId: '22',
      positionSeconds: 75,
      durationSeconds: 0,
      episode: history[0],
    });
  });

  it('labels times and bars', () => {
    expect([timeLabel(59), timeLabel(61 * 60 + 59), timeLabel(3600), timeLabel(2 * 3600 + 5 * 60)]).toEqual([
      '0m',
      '1h 1m',
      '1h 0m',
      '2h 5m',
    ]);
    expect([
      progressPercent(1, 1000),
      progressPercent(500, 1000),
      progressPercent(2000, 1000),
      progressPercent(5, 0),
    ]).toEqual([3, 50, 100, null]);
  });

  it('shows watched by w_ for items with a stream id and by ws_ for shows', () => {
    store.set('w_1', '1');
    store.set('ws_2', '1');
    expect([
      cardFinished({ stream_id: 1 }, store),
      cardFinished({ series_id: 2 }, store),
      cardFinished({ stream_id: 3, series_id: 2 }, store),
    ]).toEqual([true, true, false]);
    expect(recommendationState(store).finishedSeries).toEqual({ '2': 1 });
  });
});
