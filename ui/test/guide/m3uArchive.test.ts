// M3U channels in the guide: the playlist's own guide address, and past programmes played from the
// archive address their entry describes, with the request headers the stream needs.
import { describe, expect, it, vi } from 'vitest';
import { CatchupModule } from '../../src/guide/catchup';
import '../../src/guide/m3uArchive';
import { canPlayCatchup, playCatchup } from '../../src/guide/playCatchup';
import { guideAddress } from '../../src/guide/xmltvGuide';
import { memoryStore } from '../player/support';

const NOW = Date.parse('2024-01-15T16:00:00Z');
const CHANNEL = {
  stream_id: 'm3u_3',
  name: 'Arc',
  url: 'http://live.example/ch/3.ts',
  tv_archive: 1,
  tv_archive_duration: 2,
  catchup_type: 'default',
  catchup_source: 'http://arc.example/3.ts?start={utc}&end={utcend}',
  stream_options: { userAgent: 'UA/1', referrer: 'http://r/' },
};

describe('M3U catch-up from the guide', () => {
  it('plays a past programme from the entry’s archive address, with its headers, back to its own live address', async () => {
    const { store } = memoryStore({ stream_options: '{"userAgent":"stale"}' });
    const client = { handshake: vi.fn(async () => ({})), simpleDataTable: vi.fn(async () => ({ epg_listings: [] })) };
    const catchup = new CatchupModule({ client, store, probe: vi.fn(), now: () => NOW });
    const goToPlayer = vi.fn();
    const start = NOW - 3_600_000;
    await playCatchup(
      CHANNEL,
      { start_ts: start, stop_ts: start + 1_800_000, title: 'Match', desc: '' },
      { catchup, store, playLive: vi.fn(), beforePlay: vi.fn(), goToPlayer, now: () => NOW },
    );
    expect(goToPlayer).toHaveBeenCalled();
    const startSeconds = start / 1000;
    expect(store.get('stream_url')).toBe(`http://arc.example/3.ts?start=${startSeconds}&end=${startSeconds + 1800}`);
    expect(store.get('ts_live_url')).toBe(CHANNEL.url);
    expect(JSON.parse(store.get('stream_options')!)).toEqual(CHANNEL.stream_options);
    expect(client.handshake).toHaveBeenCalledTimes(1); // the provider's forms were never probed
  });

  it.each([
    [{ ...CHANNEL }, true],
    [{ ...CHANNEL, catchup_type: undefined }, false],
    [{ ...CHANNEL, catchup_type: 'constructor' }, false],
    [{ ...CHANNEL, tv_archive: 0 }, false],
    [{ ...CHANNEL, url: 'file:///x' }, false],
  ])('%o can play catch-up: %s', (channel, expected) => {
    expect(canPlayCatchup(channel)).toBe(expected);
  });
});

describe('guide address of an M3U playlist', () => {
  const m3u = (extra: Record<string, string> = {}) =>
    memoryStore({
      iptv_playlists: JSON.stringify([{ id: 'p', source_type: 'm3u', url: 'http://l/x.m3u', ...extra }]),
      iptv_active_playlist: 'p',
    }).store;
  it.each([
    ['the header’s first address', m3u(), ['http://g/1.xml', 'http://g/2.xml'], 'http://g/1.xml'],
    ['the record’s own over the header’s', m3u({ epgUrl: 'http://own/e.xml' }), ['http://g/1.xml'], 'http://own/e.xml'],
    ['none without either', m3u(), [], ''],
  ])('%s', (_label, store, header, expected) => {
    expect(guideAddress(store, () => header)).toBe(expected);
  });
});
