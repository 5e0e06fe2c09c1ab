import { describe, expect, it, vi } from 'vitest';
import {
  CatchupModule,
  hasArchive,
  rewindCeilingMinutes,
  tokenFromStamp,
  tokenFromText,
  wholeMinutes,
} from '../../src/guide/catchup';
import { catchupStretch, playCatchup } from '../../src/guide/playCatchup';
import { offsetFromHandshake } from '../../src/guide/serverOffset';
import { memoryStore } from '../player/support';

const NOW = Date.parse('2024-01-15T16:00:00Z');
const CREDENTIALS = { base: 'http://provider.test:8080/', user: 'me@home', pass: 'p/ss#1' };
const b64 = (text: string) => Buffer.from(text, 'utf8').toString('base64');
const wall = (seconds: number) => new Date((seconds + 7_200) * 1000).toISOString().slice(0, 19).replace('T', ' ');
const nowSec = NOW / 1000;

function module(
  rows: unknown[],
  probe: () => Promise<Response> = async () => new Response('ts', { headers: { 'content-type': 'video/mp2t' } }),
) {
  const { store, backend } = memoryStore();
  const client = {
    handshake: vi.fn(async () => ({ server_info: { timestamp_now: nowSec, time_now: wall(nowSec) } })),
    simpleDataTable: vi.fn(async () => ({ epg_listings: rows as Record<string, unknown>[] })),
  };
  const probeFetch = vi.fn(probe);
  const catchup = new CatchupModule({
    client,
    store,
    credentials: () => CREDENTIALS,
    probe: probeFetch,
    now: () => NOW,
  });
  return { catchup, store, backend, client, probeFetch };
}

function row(startOffset: number, stopOffset: number, title: string, hasArchiveFlag?: number) {
  const start = nowSec + startOffset;
  const stop = nowSec + stopOffset;
  return {
    start: wall(start),
    end: wall(stop),
    start_timestamp: String(start + 7_200),
    stop_timestamp: String(stop + 7_200),
    title: b64(title),
    ...(hasArchiveFlag === undefined ? {} : { has_archive: hasArchiveFlag }),
  };
}

describe('server offset, tokens and lengths', () => {
  it('rounds the handshake offset to the quarter hour and reads tokens as the provider writes them', () => {
    expect(offsetFromHandshake({ server_info: { timestamp_now: nowSec, time_now: '2024-01-15 18:07:00' } })).toBe(
      7_200,
    );
    expect(offsetFromHandshake({ server_info: { timestamp_now: 0, time_now: '2024-01-15 18:07:00' } })).toBeNull();
    expect(offsetFromHandshake({ server_info: { timestamp_now: nowSec, time_now: 'soon' } })).toBeNull();
    expect(tokenFromText('2024-01-15 18:00:00')).toBe('2024-01-15:18-00');
    expect(tokenFromStamp(nowSec, 7_200)).toBe('2024-01-15:18-00');
    expect(wholeMinutes(45 * 60)).toBe(45);
    expect(wholeMinutes(10)).toBe(1);
    expect([hasArchive({ tv_archive: '1' }), hasArchive({ tv_archive: 1.0 }), hasArchive({ tv_archive: '0' })]).toEqual(
      [true, true, false],
    );
  });

  it.each([
    [0.05, 72],
    [3, 120],
    [0, 120],
  ])('retention of %s days rewinds at most %s minutes', (days, minutes) =>
    expect(rewindCeilingMinutes(days)).toBe(minutes),
  );

  it('plays a programme that began three hours ago and ended five minutes ago for 115 minutes', () => {
    const stretch = catchupStretch(
      { start_ts: NOW - 3 * 3_600_000, stop_ts: NOW - 300_000, title: '', desc: '' },
      3,
      NOW,
    );
    expect(stretch).toEqual({ startSec: nowSec - 7_200, stopSec: nowSec - 300, minutes: 115 });
    expect(catchupStretch({ start_ts: NOW + 60_000, stop_ts: NOW + 120_000, title: '', desc: '' }, 3, NOW)).toBeNull();
  });
});

describe('address form', () => {
  it('stores "query" for a web-page answer, "path" for a stream, nothing for a network failure', async () => {
    const page = module(
      [],
      async () => new Response('<html>', { status: 200, headers: { 'content-type': 'text/html' } }),
    );
    expect(await page.catchup.detectForm('http://x/a')).toBe('query');
    expect(page.store.get('ts_form_provider.test:8080')).toBe('query');
    const stream = module([]);
    expect(await stream.catchup.detectForm('http://x/a')).toBe('path');
    expect(stream.store.get('ts_form_provider.test:8080')).toBe('path');
    const failing = module([], async () => Promise.reject(new TypeError('offline')));
    expect(await failing.catchup.detectForm('http://x/a')).toBe('query');
    expect(failing.store.get('ts_form_provider.test:8080')).toBeNull();
  });

  it('percent-encodes credentials in both forms', () => {
    const { catchup } = module([]);
    const forms = catchup.addresses('7', '2024-01-15:18-00', 45);
    expect(forms.path).toBe('http://provider.test:8080/timeshift/me%40home/p%2Fss%231/45/2024-01-15%3A18-00/7.ts');
    expect(forms.query).toBe(
      'http://provider.test:8080/streaming/timeshift.php?username=me%40home&password=p%2Fss%231&stream=7&start=2024-01-15%3A18-00&duration=45',
    );
  });
});

describe('catch-up menu', () => {
  it('lists flagged past programmes only when some carry the flag, newest first, with one address each', async () => {
    const { catchup } = module([
      row(-7_200, -5_400, 'Flagged', 1),
      row(-5_400, -1_800, 'Unflagged', 0),
      row(-1_800, 900, 'Running', 0),
      row(900, 2_700, 'Soon'),
      row(6_000, 7_000, 'Later'),
    ]);
    const menu = await catchup.buildMenu('7', { tv_archive_duration: 3 });
    expect(menu.ok).toBe(true);
    expect(menu.items.map((item) => [item.title, item.live, item.past, item.future, item.url !== undefined])).toEqual([
      ['Soon', false, false, true, false],
      ['Running', true, false, false, true],
      ['Flagged', false, true, false, true],
    ]);
    expect(menu.items[2]!.url).toContain('/30/2024-01-15:16-00/7.ts'.replace(':', '%3A'));
    expect(menu.liveUrl).toBe('http://provider.test:8080/live/me%40home/p%2Fss%231/7.m3u8');
  });

  it('answers no_archive, no_epg and error', async () => {
    expect((await module([]).catchup.buildMenu('m3u_4')).reason).toBe('no_archive');
    expect((await module([{ start: 'x' }, 'junk']).catchup.buildMenu('7')).reason).toBe('no_epg');
    const failing = module([]);
    failing.client.simpleDataTable.mockRejectedValueOnce(new Error('down'));
    expect((await failing.catchup.buildMenu('7')).reason).toBe('error');
  });

  it('writes the catch-up play request', async () => {
    const { catchup, store } = module([]);
    const goToPlayer = vi.fn();
    await playCatchup(
      { stream_id: 7, name: 'News', stream_icon: 'http://logo', tv_archive: 1, tv_archive_duration: 3 },
      { start_ts: NOW - 3_600_000, stop_ts: NOW - 1_800_000, title: '', desc: '' },
      { catchup, store, playLive: vi.fn(), beforePlay: vi.fn(), goToPlayer, now: () => NOW },
    );
    expect(goToPlayer).toHaveBeenCalled();
    expect({
      name: store.get('stream_name'),
      section: store.get('stream_section'),
      ext: store.get('stream_ext'),
      dur: store.get('stream_dur'),
      dvr: store.get('stream_dvr'),
      archive: store.get('stream_archive'),
      days: store.get('stream_arch_dur'),
      live: store.get('ts_live_url'),
    }).toEqual({
      name: 'News — Catch-up',
      section: 'catchup',
      ext: 'ts',
      dur: '1800',
      dvr: '0',
      archive: '1',
      days: '3',
      live: 'http://provider.test:8080/live/me%40home/p%2Fss%231/7.m3u8',
    });
    expect(store.get('stream_url')).toContain('/timeshift/me%40home/p%2Fss%231/30/2024-01-15%3A17-00/7.ts');
  });
});
