import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PlayerScreen, TEXT, type PageName, type PlayerView } from '../../src/player/PlayerScreen';
import type { SeriesInfo } from '../../src/provider/types';
import { FakeHost, memoryStore, settle } from './support';

class RecordingView implements PlayerView {
  loading: string | null = null;
  error: string | null = null;
  notice: string | null = null;
  showLoading(text: string) {
    this.loading = text;
  }
  hideLoading() {
    this.loading = null;
  }
  showError(detail: string) {
    this.error = detail;
  }
  hideError() {
    this.error = null;
  }
  showNotice(text: string) {
    this.notice = text;
  }
  hideNotice() {
    this.notice = null;
  }
  viewport() {
    return { width: 800, height: 450, devicePixelRatio: 2 };
  }
}

const LIVE = { stream_url: 'http://h/live/u/p/5.m3u8', stream_section: 'live', stream_id: '5' };
const FILM = { stream_url: 'http://h/movie/u/p/7.mp4', stream_section: 'vod', stream_id: '7' };
const EPISODE = {
  stream_url: 'http://h/series/u/p/21.mkv',
  stream_section: 'series',
  stream_id: '21',
  stream_series_id: '2',
  iptv_url: 'http://h',
};
const SERIES: SeriesInfo = {
  episodes: {
    '1': [
      { id: 21, episode_num: 1 },
      { id: 22, episode_num: 2, title: 'The Second', container_extension: 'mp4' },
    ],
  },
};

let host: FakeHost;
let view: RecordingView;
let pages: PageName[];

function open(entries: Record<string, string>, seriesInfo = vi.fn(async () => SERIES)) {
  const { store } = memoryStore(entries);
  const screen = new PlayerScreen({
    host: host.port(),
    store,
    view,
    navigate: (page) => pages.push(page),
    seriesInfo,
  });
  screen.start();
  return { screen, store, seriesInfo };
}

/** Time events 0.5 s apart from `from`, as a playing engine sends them. */
function play(from: number, count: number, duration = 0, paused = false) {
  for (let index = 0; index < count; index++) {
    host.deliver('mpv-time', { pos: from + index * 0.5, dur: duration, paused });
  }
}

beforeEach(() => {
  vi.useFakeTimers();
  host = new FakeHost();
  view = new RecordingView();
  pages = [];
});
afterEach(() => vi.useRealTimers());

describe('starting', () => {
  it('sends an empty request to the sign-in screen and a page without host to its message', () => {
    open({});
    expect(pages).toEqual(['index']);
    host.connected = false;
    open(FILM);
    expect(view.error).toBe(TEXT.noHost);
    expect(host.calls).toEqual([]);
  });

  it('loads a film from its resume point, sets the volume, then opens the controls', async () => {
    open({ ...FILM, r_7: '300', player_volume: '0.5', player_muted: '1' });
    expect(view.loading).toBe(TEXT.preparing);
    await settle();
    expect(host.calls.map((call) => [call.name, call.args])).toEqual([
      ['mpv_load', { url: FILM.stream_url, startAt: 300 }],
      ['mpv_set', { prop: 'volume', value: '0' }],
      ['pctl_open', {}],
    ]);
    expect(host.lines).toContain('[ui] player page loaded');
  });

  it('shows a rejected load on the error layer', async () => {
    host.fail('mpv_load', 'load libmpv.so.2: not found');
    open(LIVE);
    expect(view.loading).toBe(TEXT.tuningIn);
    await settle();
    expect(view.error).toBe('Player error: load libmpv.so.2: not found');
    expect(host.names()).not.toContain('pctl_open');
  });

  it('keeps the credentials of the address out of the error layer', async () => {
    host.fail('mpv_load', 'loading http://h/movie/ann/s3cret/7.mp4 failed');
    open(FILM);
    await settle();
    expect(view.error).toBe('Player error: loading http://h/movie/***/***/7.mp4 failed');
  });
});

describe('a stream that never starts', () => {
  it('fails promptly when the engine cannot open it, and retry starts from the beginning', async () => {
    const { screen } = open({ ...FILM, r_7: '300' });
    await settle();
    host.deliver('mpv-error', { reason: 'loading failed' });
    await settle();
    expect(view.error).toBe(TEXT.streamFailed);
    expect(host.names().slice(-2)).toEqual(['mpv_stop', 'pctl_close']);
    screen.retry();
    await settle();
    expect(view.error).toBeNull();
    expect(host.calls.filter((call) => call.name === 'mpv_load').map((call) => call.args.startAt)).toEqual([300, 0]);
    expect(host.names().at(-1)).toBe('pctl_open');
  });

  it('fails after 15 s of time events whose position stands still', async () => {
    open(LIVE);
    await settle();
    for (let second = 0; second < 29; second++) {
      host.deliver('mpv-time', { pos: 0, dur: 0, paused: false });
      vi.advanceTimersByTime(500);
    }
    expect(view.error).toBeNull();
    vi.advanceTimersByTime(600);
    expect(view.error).toBe(TEXT.streamFailed);
  });

  it('keeps a stream that starts within the time', async () => {
    open(FILM);
    await settle();
    vi.advanceTimersByTime(10_000);
    host.deliver('mpv-tracks', [{ type: 'video', id: 1 }]);
    expect(view.loading).toBeNull();
    play(0.1, 3, 600);
    vi.advanceTimersByTime(60_000);
    expect(view.error).toBeNull();
  });
});

describe('live reconnect', () => {
  async function playingLive() {
    const opened = open(LIVE);
    await settle();
    play(100, 3);
    return opened;
  }

  it('reloads a dropped stream after 1.5 s, unpaused, behind the reconnect layer', async () => {
    await playingLive();
    host.deliver('mpv-eof');
    expect(view.loading).toBe('Reconnecting… (1/6)');
    expect(host.calls.at(-1)).toEqual({ name: 'mpv_geometry', args: { x: -2, y: -2, w: 1, h: 1 } });
    vi.advanceTimersByTime(1_499);
    expect(host.names().filter((name) => name === 'mpv_load')).toHaveLength(1);
    vi.advanceTimersByTime(1);
    await settle();
    expect(host.calls.slice(-2).map((call) => [call.name, call.args])).toEqual([
      ['mpv_load', { url: LIVE.stream_url, startAt: 0 }],
      ['mpv_set', { prop: 'pause', value: 'no' }],
    ]);
    host.deliver('mpv-tracks', [{ type: 'video', id: 1 }]);
    expect(view.loading).toBeNull();
    expect(host.calls.at(-1)).toEqual({ name: 'mpv_geometry', args: { x: 0, y: 0, w: 1600, h: 900 } });
  });

  it('loads with the request headers of the play, also when it reconnects; unreadable ones are none', async () => {
    const options = { userAgent: 'UA/1', referrer: 'http://r/' };
    open({ ...LIVE, stream_options: JSON.stringify(options) });
    await settle();
    play(100, 3);
    host.deliver('mpv-eof');
    vi.advanceTimersByTime(1_500);
    await settle();
    const loads = host.calls.filter((call) => call.name === 'mpv_load').map((call) => call.args);
    expect(loads).toEqual([
      { url: LIVE.stream_url, startAt: 0, options },
      { url: LIVE.stream_url, startAt: 0, options },
    ]);

    host.calls.length = 0;
    open({ ...LIVE, stream_options: '{"userAgent":' });
    await settle();
    expect(host.calls.find((call) => call.name === 'mpv_load')!.args).toEqual({ url: LIVE.stream_url, startAt: 0 });
  });

  it('gives up after six drops that time events without progress did not restore', async () => {
    await playingLive();
    for (let drop = 1; drop <= 6; drop++) {
      host.deliver('mpv-eof');
      expect(view.loading).toBe(`Reconnecting… (${drop}/6)`);
      vi.advanceTimersByTime(1_500);
      await settle();
      host.deliver('mpv-time', { pos: 0, dur: 0, paused: false });
      host.deliver('mpv-time', { pos: 100, dur: 0, paused: true });
      host.deliver('mpv-time', { pos: 100, dur: 0, paused: false });
    }
    host.deliver('mpv-eof');
    expect(view.error).toBe(TEXT.liveLost);
  });

  it('reloads even when the dropped stream reports its last frames after the end', async () => {
    await playingLive();
    host.deliver('mpv-eof');
    play(101.5, 2);
    play(102.5, 40, 0, true);
    vi.advanceTimersByTime(1_500);
    await settle();
    expect(host.names().filter((name) => name === 'mpv_load')).toHaveLength(2);
    expect(view.loading).toBe('Reconnecting… (1/6)');
  });

  it('restores all six attempts once playback moves again', async () => {
    await playingLive();
    for (let drop = 0; drop < 5; drop++) {
      host.deliver('mpv-eof');
      vi.advanceTimersByTime(1_500);
    }
    play(200, 3);
    host.deliver('mpv-eof');
    expect(view.loading).toBe('Reconnecting… (1/6)');
  });

  it('counts a reload the engine cannot open, and a stream that stalls, as drops', async () => {
    await playingLive();
    host.deliver('mpv-error', { reason: 'loading failed' });
    expect(view.loading).toBe('Reconnecting… (1/6)');
    vi.advanceTimersByTime(1_500);
    await settle();
    host.deliver('mpv-error', { reason: 'loading failed' });
    expect(view.loading).toBe('Reconnecting… (2/6)');
    vi.advanceTimersByTime(1_500);
    play(300, 3);
    expect(view.loading).toBeNull();
    vi.advanceTimersByTime(15_000);
    expect(view.loading).toBe('Reconnecting… (1/6)');
  });

  it('never keeps live records', async () => {
    const { store } = await playingLive();
    play(1000, 3, 7200);
    host.deliver('pctl:back');
    await settle();
    expect(store.keys().filter((key) => /^[rwd]_/.test(key))).toEqual([]);
    expect(pages).toEqual(['browse']);
  });
});

describe('films and episodes', () => {
  it('keeps the resume point on leaving and navigates once engine and controls have settled', async () => {
    host.fail('pctl_close', 'gone');
    const { store } = open(FILM);
    await settle();
    play(0.2, 2, 600);
    play(299.5, 2, 600);
    host.deliver('pctl:back');
    host.deliver('pctl:back');
    expect(pages).toEqual([]);
    await settle();
    expect(store.get('r_7')).toBe('300');
    expect(store.get('d_7')).toBe('600');
    expect(pages).toEqual(['browse']);
    expect(host.names().filter((name) => name === 'mpv_stop')).toHaveLength(1);
  });

  it('marks a film that ends as watched', async () => {
    const { store } = open({ ...FILM, r_7: '590' });
    await settle();
    host.deliver('mpv-eof');
    expect(store.get('w_7')).toBe('1');
    expect(store.get('r_7')).toBeNull();
  });

  it('rolls an ended episode on to the next one', async () => {
    const { store } = open(EPISODE);
    await settle();
    play(10, 3, 1200);
    host.deliver('mpv-eof');
    await settle();
    expect(store.get('w_21')).toBe('1');
    expect(view.notice).toBe('Up next: The Second');
    expect({
      url: store.get('stream_url'),
      name: store.get('stream_name'),
      id: store.get('stream_id'),
      ext: store.get('stream_ext'),
      series: store.get('stream_series_id'),
    }).toEqual({ url: 'http://h/series/u/p/22.mp4', name: 'The Second', id: '22', ext: 'mp4', series: '2' });
    expect(store.getArray<{ stream_id: string }>('iptv_history')[0]!.stream_id).toBe('22');
    expect(host.names().at(-1)).toBe('mpv_stop');
    vi.advanceTimersByTime(700);
    await settle();
    expect(host.names().slice(-2)).toEqual(['mpv_stop', 'pctl_close']);
    expect(pages).toEqual(['player']);
  });

  it('stays on an ended episode with autoplay off, and on the last one', async () => {
    const off = open({ ...EPISODE, iptv_autoplay_next: '0' });
    await settle();
    host.deliver('mpv-eof');
    await settle();
    expect(off.seriesInfo).not.toHaveBeenCalled();

    host = new FakeHost();
    const last = open({ ...EPISODE, stream_id: '22' });
    await settle();
    host.deliver('mpv-eof');
    await settle();
    expect(view.notice).toBe(TEXT.lastEpisode);
    // The picture makes room for the notice above it, and takes the whole window back after it.
    expect(host.calls.at(-1)).toEqual({ name: 'mpv_geometry', args: { x: 0, y: 192, w: 1600, h: 708 } });
    expect(last.store.get('stream_id')).toBe('22');
    vi.advanceTimersByTime(5_000);
    expect(view.notice).toBeNull();
    expect(host.calls.at(-1)).toEqual({ name: 'mpv_geometry', args: { x: 0, y: 0, w: 1600, h: 900 } });
    expect(pages).toEqual([]);
  });

  it('tries the next episode again when the series could not be fetched', async () => {
    const seriesInfo = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(SERIES);
    open(EPISODE, seriesInfo);
    await settle();
    host.deliver('mpv-eof');
    await settle();
    expect(view.notice).toBeNull();
    host.deliver('mpv-eof');
    await settle();
    expect(view.notice).toBe('Up next: The Second');
  });

  it('moves the records to an episode switched in place once its file has loaded', async () => {
    const { store } = open(EPISODE);
    await settle();
    play(100, 2, 1200);
    host.deliver('pctl:switchep', { url: 'http://h/series/u/p/22.mp4', name: 'The Second', id: '22', ext: 'mp4' });
    play(1150, 2, 1200);
    host.deliver('mpv-eof');
    expect(store.get('w_22')).toBeNull();
    host.deliver('mpv-tracks', [{ type: 'video', id: 1 }]);
    play(6, 3, 1500);
    expect([store.get('r_22'), store.get('d_22'), store.get('r_21')]).toEqual(['7', '1500', '100']);
    expect(store.getArray<{ stream_id: string; _ext: string }>('iptv_history')[0]).toMatchObject({
      stream_id: '22',
      _ext: 'mp4',
    });
  });

  it('keeps no records for catch-up, which carries the channel id', async () => {
    const { store } = open({
      stream_url: 'http://h/timeshift/u/p/60/x/5.ts',
      stream_section: 'catchup',
      stream_id: '5',
      r_5: '50',
    });
    await settle();
    expect(host.calls[0]!.args.startAt).toBe(0);
    play(100, 3, 1800);
    host.deliver('mpv-eof');
    host.deliver('pctl:back');
    await settle();
    expect(store.keys().filter((key) => /^[wd]_|^r_5$/.test(key))).toEqual(['r_5']);
    expect(store.get('r_5')).toBe('50');
  });

  it('reloads the player for a relaunch', async () => {
    open(LIVE);
    await settle();
    host.deliver('pctl:relaunch');
    await settle();
    expect(pages).toEqual(['player']);
  });
});
