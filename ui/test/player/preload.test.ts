import { describe, expect, it } from 'vitest';
import { holdPreloads, preloadPlayback } from '../../src/player/preload';
import { FakeHost, memoryStore } from './support';

const FILM = { stream_url: 'http://h/movie/u/p/7.mp4', stream_section: 'vod', stream_id: '7' };
const LIVE = { stream_url: 'http://h/live/u/p/5.m3u8', stream_section: 'live', stream_id: '5' };

describe('preloadPlayback', () => {
  it('starts the engine with the address, start and volume the player will use', () => {
    const cases = [
      { entries: { ...FILM, r_7: '300', player_volume: '0.5' }, args: { startAt: 300, volume: 50 } },
      { entries: { ...FILM, player_volume: '0.5', player_muted: '1' }, args: { startAt: 0, volume: 0 } },
      // Live channels never resume, whatever an older record says.
      { entries: { ...LIVE, r_5: '300', player_volume: 'loud' }, args: { startAt: 0, volume: 100 } },
    ];
    for (const { entries, args } of cases) {
      const host = new FakeHost();
      preloadPlayback(host.port(), memoryStore(entries).store);
      expect(host.calls).toEqual([{ name: 'mpv_preload', args: { url: entries.stream_url, ...args } }]);
    }
  });

  it('passes the request headers of the play', () => {
    const host = new FakeHost();
    const options = { userAgent: 'UA/1', headers: { Origin: 'http://o' } };
    preloadPlayback(host.port(), memoryStore({ ...LIVE, stream_options: JSON.stringify(options) }).store);
    expect(host.calls[0]!.args).toEqual({ url: LIVE.stream_url, startAt: 0, volume: 100, options });
  });

  it('does nothing without a request or a host, and never fails', async () => {
    const empty = new FakeHost();
    preloadPlayback(empty.port(), memoryStore({}).store);
    expect(empty.calls).toEqual([]);

    const absent = new FakeHost();
    absent.connected = false;
    preloadPlayback(absent.port(), memoryStore(FILM).store);
    expect(absent.calls).toEqual([]);

    const refusing = new FakeHost();
    refusing.fail('mpv_preload', 'no main window');
    expect(() => preloadPlayback(refusing.port(), memoryStore(FILM).store)).not.toThrow();
    await Promise.resolve();
  });

  it('waits while a prompt holds it, and starts once when the last prompt is passed', () => {
    const host = new FakeHost();
    const releasePin = holdPreloads();
    const releaseKids = holdPreloads();
    preloadPlayback(host.port(), memoryStore(FILM).store);
    preloadPlayback(host.port(), memoryStore(FILM).store);
    releasePin();
    releasePin();
    expect(host.calls).toEqual([]);
    releaseKids();
    expect(host.calls.map((call) => call.name)).toEqual(['mpv_preload']);
  });
});
