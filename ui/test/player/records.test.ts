import { describe, expect, it } from 'vitest';
import { recordEpisode } from '../../src/player/episodeHistory';
import { engineVolumeText, readPlayRequest, readVolume, startPosition } from '../../src/player/playRequest';
import { ProgressRecords } from '../../src/player/progressRecords';
import { memoryStore } from './support';

describe('play request', () => {
  it('reads defaults for a missing request and the resume point only for films and episodes', () => {
    const { store } = memoryStore({ r_7: '95', stream_id: '7', stream_url: 'http://h/movie/u/p/7.mp4' });
    const request = readPlayRequest(store);
    expect(request).toMatchObject({ name: 'Unknown', section: 'live', archive: false, catchupSeconds: 0 });
    expect(startPosition(request, store)).toBe(0);
    expect(startPosition({ ...request, section: 'vod' }, store)).toBe(95);
    expect(startPosition({ ...request, section: 'catchup' }, store)).toBe(0);
  });

  it.each([
    [{}, '100'],
    [{ player_volume: '0.42' }, '42'],
    [{ player_volume: 'loud' }, '100'],
    [{ player_volume: '1.5' }, '100'],
    [{ player_volume: '-0.1' }, '100'],
    [{ player_volume: '' }, '100'],
    [{ player_volume: '0.3', player_muted: '1' }, '0'],
  ])('volume setting %j gives engine volume %s', (entries, expected) => {
    expect(engineVolumeText(readVolume(memoryStore(entries).store))).toBe(expected);
  });
});

describe('progress records', () => {
  it('keeps resume points above 5 s in whole seconds and the length once', () => {
    const { store } = memoryStore();
    const records = new ProgressRecords(store, '7');
    expect(records.onTime(5, 600)).toBe('too-early');
    expect(store.get('r_7')).toBeNull();
    expect(records.onTime(6.7, 600)).toBe('resume-stored');
    expect(store.get('r_7')).toBe('6');
    expect(store.get('d_7')).toBe('600');
    records.onTime(7, 612.9);
    expect(store.get('d_7')).toBe('600');
  });

  it('marks the item watched at 90 % and drops its resume point', () => {
    const { store } = memoryStore({ r_7: '300' });
    const records = new ProgressRecords(store, '7');
    expect(records.onTime(539.9, 600)).toBe('resume-stored');
    expect(records.onTime(540, 600)).toBe('finished');
    expect(store.get('w_7')).toBe('1');
    expect(store.get('r_7')).toBeNull();
    records.onLeave(541, 600);
    expect(store.get('r_7')).toBeNull();
  });

  it.each([
    [3, 600, null],
    [300.8, 600, '300'],
    [560, 600, null],
    [42, 0, '42'],
  ])('leaving at %s s of %s s stores %s', (position, duration, expected) => {
    const { store } = memoryStore();
    new ProgressRecords(store, '7').onLeave(position, duration);
    expect(store.get('r_7')).toBe(expected);
  });

  it('gives up the metadata cache when the store is full', () => {
    const { store, backend } = memoryStore({ omdb_cache: 'x'.repeat(500) }, 512);
    new ProgressRecords(store, '7').onLeave(100, 600);
    expect(store.get('r_7')).toBe('100');
    expect(backend.items.has('omdb_cache')).toBe(false);
  });

  it('moves on to another id after an in-place switch', () => {
    const { store } = memoryStore();
    const records = new ProgressRecords(store, '7');
    records.onTime(10, 600);
    records.switchTo('8');
    records.onTime(12, 900);
    expect([store.get('r_7'), store.get('d_7'), store.get('r_8'), store.get('d_8')]).toEqual([
      '10',
      '600',
      '12',
      '900',
    ]);
  });
});

describe('episodes recorded by the player', () => {
  it('takes show name and pictures from the newest entry naming the show and puts the episode first', () => {
    const { store } = memoryStore({
      iptv_history: JSON.stringify([
        { stream_id: '11', series_id: 5, _section: 'series' },
        { stream_id: '10', series_id: '5', series_name: 'Show', cover: 'http://i/c.jpg', _section: 'series' },
        { stream_id: '12', name: 'Same id, no section' },
        { stream_id: '12', _section: 'vod', name: 'A film sharing the id' },
      ]),
      iptv_recs_hist: JSON.stringify([
        { stream_id: '12', _section: 'series' },
        { stream_id: '12', _section: 'vod' },
      ]),
    });
    recordEpisode(store, { id: '12', seriesId: '5', name: 'Pilot', ext: '' }, 1000);
    const history = store.getArray<Record<string, unknown>>('iptv_history');
    expect(history[0]).toEqual({
      stream_id: '12',
      series_id: '5',
      name: 'Pilot',
      series_name: 'Show',
      _cover: 'http://i/c.jpg',
      stream_icon: 'http://i/c.jpg',
      _ext: 'mkv',
      _section: 'series',
      _watchedAt: 1000,
    });
    expect(history.map((entry) => `${entry.stream_id}/${entry._section ?? ''}`)).toEqual([
      '12/series',
      '11/series',
      '10/series',
      '12/vod',
    ]);
    const signal = store.getArray<Record<string, unknown>>('iptv_recs_hist');
    expect(signal.map((entry) => `${entry.stream_id}/${entry._section}`)).toEqual(['12/series', '12/vod']);
  });

  it('keeps the history at 200 entries', () => {
    const old = Array.from({ length: 200 }, (_, index) => ({ stream_id: String(index), _section: 'vod' }));
    const { store } = memoryStore({ iptv_history: JSON.stringify(old) });
    recordEpisode(store, { id: 'new', seriesId: '5', name: 'E', ext: 'mp4' }, 1);
    const history = store.getArray<Record<string, unknown>>('iptv_history');
    expect(history).toHaveLength(200);
    expect(history[0]!.stream_id).toBe('new');
    expect(history[199]!.stream_id).toBe('198');
  });
});
