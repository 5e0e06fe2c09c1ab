import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CatchupMenu, CatchupModule } from '../../src/guide/catchup';
import '../../src/player/overlay/guideEntries';
import { archiveMinutes, rewindStep } from '../../src/player/overlay/LiveRewind';
import { Overlay } from '../../src/player/overlay/Overlay';
import { FakeHost, memoryStore, settle } from './support';

const NOW = Date.parse('2024-01-15T16:00:00Z');
const LIVE = {
  stream_url: 'http://h/live/u/p/7.m3u8',
  stream_section: 'live',
  stream_id: '7',
  stream_name: 'News',
  stream_archive: '1',
  stream_dvr: '1',
  stream_arch_dur: '3',
};

let host: FakeHost;
beforeEach(() => {
  vi.useFakeTimers();
  host = new FakeHost();
});
afterEach(() => vi.useRealTimers());

function fakeCatchup(listing: unknown, menu?: Partial<CatchupMenu>): CatchupModule {
  return {
    tzOffset: async () => 0,
    listing: async () => listing,
    liveUrl: (id: string) => `http://h/live/u/p/${id}.m3u8`,
    urlFor: async (id: string, start: number, minutes: number) => `http://h/timeshift/${minutes}/${start}/${id}.ts`,
    buildMenu: async () => ({ ok: true, logo: '', liveUrl: 'http://h/live/u/p/7.m3u8', items: [], ...menu }),
  } as unknown as CatchupModule;
}

function open(entries: Record<string, string>, catchup: CatchupModule | undefined, store = memoryStore(entries).store) {
  const overlay = new Overlay({
    host: host.port(),
    store,
    seriesInfo: vi.fn(),
    shortGuide: vi.fn(async () => ({ epg_listings: [] })),
    catchup,
    now: () => NOW,
  });
  document.body.replaceChildren(overlay.root);
  overlay.start();
  return { overlay, store, root: overlay.root };
}

function key(name: string) {
  document.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
}

const loads = () => host.calls.filter((call) => call.name === 'mpv_load').map((call) => call.args.url);
const loadCalls = () => host.calls.filter((call) => call.name === 'mpv_load').map((call) => call.args);

describe('live rewind', () => {
  it.each([
    [3_600, 108],
    [300, 15],
  ])('steps %s s into a programme by %s s', (total, step) => expect(rewindStep(total)).toBe(step));

  it('asks 40 minutes of archive for a point 30 minutes back', () => expect(archiveMinutes(1_800)).toBe(40));

  it('spans the last two hours without guide data, loads an hour back from the middle, and goes live near now', async () => {
    const { root } = open(LIVE, fakeCatchup({ epg_listings: [] }));
    await settle();
    expect(host.lines).toContain('[pctl] dvr prog start=1705327200 stop=0 now=1705334400 total=7200 (fallback)');
    const bar = root.querySelector<HTMLElement>('.pctl-seek')!;
    const track = root.querySelector<HTMLElement>('.pctl-seek-track')!;
    track.getBoundingClientRect = () => ({ left: 0, width: 200, top: 0, height: 4 }) as DOMRect;
    bar.dispatchEvent(new PointerEvent('pointerdown', { clientX: 100, pointerId: 1 }));
    bar.dispatchEvent(new PointerEvent('pointerup', { clientX: 100, pointerId: 1 }));
    await settle();
    expect(loads()).toEqual([`http://h/timeshift/70/${NOW / 1000 - 3_600}/7.ts`]);
    expect(root.querySelector<HTMLElement>('.pctl-golive')!.hidden).toBe(false);

    host.deliver('mpv-time', { pos: 3_596, dur: 0 });
    await settle();
    expect(loads().at(-1)).toBe('http://h/live/u/p/7.m3u8');
    expect(root.querySelector<HTMLElement>('.pctl-golive')!.hidden).toBe(true);

    bar.dispatchEvent(new PointerEvent('pointerdown', { clientX: 199.8, pointerId: 1 }));
    bar.dispatchEvent(new PointerEvent('pointerup', { clientX: 199.8, pointerId: 1 }));
    await settle();
    expect(loads()).toEqual([
      expect.stringContaining('/timeshift/'),
      'http://h/live/u/p/7.m3u8',
      'http://h/live/u/p/7.m3u8',
    ]);
    expect(host.lines.at(-1)).toBe('[pctl] dvr seekTo vt=1705334392 behind=7 LIVE');
  });

  it('takes the programme now airing from the wall-clock texts', async () => {
    const { root } = open(
      LIVE,
      fakeCatchup({
        epg_listings: [{ start: '2024-01-15 15:00:00', end: '2024-01-15 17:00:00', start_timestamp: '1' }],
      }),
    );
    await settle();
    key('ArrowLeft');
    await settle();
    expect(loads()).toEqual([`http://h/timeshift/12/${NOW / 1000 - 108}/7.ts`]);
    expect(root.querySelector('.pctl-time')!.textContent).toContain('−01:48');
  });
});

describe('live rewind of a playlist channel', () => {
  const OPTIONS = { userAgent: 'Box/1' };
  const PLAYLIST_LIVE = {
    stream_url: 'http://s/news/index.m3u8?token=1',
    stream_section: 'live',
    stream_id: 'm3u_4',
    stream_name: 'News',
    stream_archive: '1',
    stream_dvr: '1',
    stream_arch_dur: '1',
    stream_options: JSON.stringify(OPTIONS),
  };
  const drag = async (root: HTMLElement, clientX: number) => {
    const bar = root.querySelector<HTMLElement>('.pctl-seek')!;
    const track = root.querySelector<HTMLElement>('.pctl-seek-track')!;
    track.getBoundingClientRect = () => ({ left: 0, width: 200, top: 0, height: 4 }) as DOMRect;
    bar.dispatchEvent(new PointerEvent('pointerdown', { clientX, pointerId: 1 }));
    bar.dispatchEvent(new PointerEvent('pointerup', { clientX, pointerId: 1 }));
    await settle();
  };
  const start = NOW / 1000 - 3_600;

  it.each([
    ['shift', '', `http://s/news/index.m3u8?token=1&utc=${start}&lutc=${NOW / 1000}`],
    ['flussonic', '', `http://s/news/index-${start}-4200.m3u8?token=1`],
    ['default', 'http://a/{utc}/{duration:60}.ts', `http://a/${start}/70.ts`],
  ])(
    'plays a %s archive from its own rule with the stream headers and goes back to its own address',
    async (type, source, archive) => {
      const entries = { ...PLAYLIST_LIVE, stream_catchup: JSON.stringify({ type, source, days: 1 }) };
      // No provider: the overlay has no catch-up module of its own.
      const { root, store } = open(entries, undefined);
      await settle();
      expect(host.lines).toContain('[pctl] dvr prog start=1705327200 stop=0 now=1705334400 total=7200 (fallback)');
      await drag(root, 100);
      expect(loadCalls()).toEqual([{ url: archive, startAt: 0, options: OPTIONS }]);
      expect(store.get('ts_live_url')).toBe(PLAYLIST_LIVE.stream_url);
      root.querySelector<HTMLButtonElement>('.pctl-golive')!.click();
      await settle();
      expect(loadCalls().at(-1)).toEqual({ url: PLAYLIST_LIVE.stream_url, startAt: 0, options: OPTIONS });
    },
  );

  it('offers no rewind when the stored rule is unreadable and there is no provider', async () => {
    const { root } = open({ ...PLAYLIST_LIVE, stream_catchup: '{"type":"mystery"}' }, undefined);
    await settle();
    await drag(root, 100);
    expect(loads()).toEqual([]);
    expect(host.lines.some((line) => line.includes('dvr'))).toBe(false);
  });
});

describe('the in-player guide', () => {
  const ITEMS = [
    { time: '17:00', title: 'Later', startSec: 1, stopSec: 2, live: false, past: false, future: true },
    {
      time: '16:00',
      title: 'Now',
      startSec: 3,
      stopSec: 4,
      live: true,
      past: false,
      future: false,
      url: 'http://h/ts/now',
    },
    {
      time: '15:00',
      title: 'Before',
      startSec: 5,
      stopSec: 5,
      live: false,
      past: true,
      future: false,
      url: 'http://h/ts/before',
    },
  ];

  it('skips future rows, plays a programme from the archive and returns to live rewind', async () => {
    const { root, store } = open(LIVE, fakeCatchup({}, { items: ITEMS }));
    root.querySelector<HTMLButtonElement>('.pctl-guide-button')!.click();
    await settle();
    const rows = [...root.querySelectorAll<HTMLElement>('.pctl-guide-row')];
    expect(rows.map((row) => row.querySelector('.pctl-guide-row-title')!.textContent)).toEqual([
      '◉ Watch live',
      'Later',
      'Now',
      'Before',
    ]);
    expect(rows[2]!.classList.contains('focused')).toBe(true);
    for (let press = 0; press < 4; press++) key('ArrowDown');
    expect(rows[3]!.classList.contains('focused')).toBe(true);
    rows[1]!.click();
    expect(host.emitted).toEqual([]);
    key('Enter');
    await settle();
    expect(host.emitted.map((event) => event.name)).toEqual(['pctl:relaunch']);
    expect([
      store.get('stream_url'),
      store.get('stream_section'),
      store.get('stream_name'),
      store.get('stream_dur'),
    ]).toEqual(['http://h/ts/before', 'catchup', 'News — Before', '1800']);

    host = new FakeHost();
    const again = open({}, fakeCatchup({}, { items: ITEMS }), store);
    again.root.querySelector<HTMLButtonElement>('.pctl-watch-live')!.click();
    await settle();
    expect(host.emitted.map((event) => event.name)).toEqual(['pctl:relaunch']);
    expect([store.get('stream_section'), store.get('stream_dvr'), store.get('stream_archive')]).toEqual([
      'live',
      '1',
      '1',
    ]);
    expect(store.get('ts_live_url')).toBeNull();
  });

  it('offers "Watch live" alone with a message when there is no guide data', async () => {
    const { root } = open(LIVE, fakeCatchup({}, { ok: false, reason: 'no_epg' }));
    key('g');
    await settle();
    expect(root.querySelector('.pctl-guide-message')!.textContent).toBe('No guide data for this channel.');
    key('Enter');
    await settle();
    expect(host.emitted.map((event) => event.name)).toEqual(['pctl:relaunch']);
  });
});
