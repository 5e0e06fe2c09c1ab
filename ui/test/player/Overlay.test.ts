import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Overlay } from '../../src/player/overlay/Overlay';
import type { SeriesInfo } from '../../src/provider/types';
import { FakeHost, memoryStore, settle } from './support';

const FILM = { stream_url: 'http://h/movie/u/p/7.mkv', stream_section: 'vod', stream_id: '7', stream_name: 'Heist' };
const EPISODE = {
  stream_url: 'http://h/series/u/p/21.mkv',
  stream_section: 'series',
  stream_id: '21',
  stream_series_id: '2',
  stream_name: 'Pilot',
};
const SERIES: SeriesInfo = {
  episodes: {
    '1': [
      { id: 21, episode_num: 1, title: 'Pilot' },
      { id: 22, episode_num: 2, title: 'The Second' },
    ],
    '2': [{ id: 31, episode_num: 1 }],
  },
};
const TRACKS = [
  { type: 'video', id: 1, lang: '', title: '', codec: 'h264', selected: true },
  { type: 'audio', id: 1, lang: 'en', title: '', codec: 'aac', selected: true },
  { type: 'audio', id: 2, lang: 'sv', title: 'Svenska', codec: 'aac', selected: false },
  { type: 'sub', id: 1, lang: 'en', title: '', codec: 'subrip', selected: false },
];

let host: FakeHost;

function open(entries: Record<string, string>) {
  const { store } = memoryStore(entries);
  const overlay = new Overlay({
    host: host.port(),
    store,
    seriesInfo: vi.fn(async () => SERIES),
    shortGuide: vi.fn(async () => ({ epg_listings: [] })),
    now: () => Date.now(),
  });
  document.body.replaceChildren(overlay.root);
  overlay.start();
  return { overlay, store, root: overlay.root };
}

function key(name: string, options: KeyboardEventInit = {}) {
  document.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, ...options }));
}

function buttonLabelled(root: HTMLElement, label: string): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find((node) => node.textContent?.includes(label));
  if (!found) throw new Error(`no button "${label}"`);
  return found;
}

function menuItems(root: HTMLElement, menuClass: string): string[] {
  return [...root.querySelectorAll(`.${menuClass} .pctl-menu-item`)].map(
    (item) => `${item.classList.contains('ticked') ? '✓' : ''}${item.querySelector('.pctl-label')?.textContent}`,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  host = new FakeHost();
});
afterEach(() => vi.useRealTimers());

describe('loading the overlay', () => {
  it('matches the engine to the stored volume, speed and subtitle style', async () => {
    const { root } = open({ ...FILM, player_volume: '0.3', player_speed: '1.5', sub_bg: 'box' });
    await settle();
    expect(host.sets('volume')).toEqual(['volume=30']);
    expect(host.sets('mute')).toEqual(['mute=no']);
    expect(host.sets('speed')).toEqual(['speed=1.5']);
    expect(host.lines).toContain('[pctl] subset OK sub-border-style=background-box');
    expect(root.querySelector('.pctl-title')?.textContent).toBe('Heist');
    expect(buttonLabelled(root, '1.5×').classList.contains('lit')).toBe(true);
  });

  it('logs a refused style property and carries on', async () => {
    host.fail('mpv_set', 'set sub-border-style failed (-5)');
    open(FILM);
    await settle();
    expect(host.lines).toContain('[pctl] subset FAIL sub-scale=1 :: set sub-border-style failed (-5)');
    expect(host.lines.filter((line) => line.startsWith('[pctl] subset FAIL'))).toHaveLength(6);
  });

  it('hides speed and seek bar for live channels', () => {
    const { root } = open({ stream_url: 'http://h/live/u/p/5.m3u8', stream_section: 'live' });
    host.deliver('mpv-time', { pos: 50, dur: 100, paused: false });
    expect([...root.querySelectorAll('button')].some((node) => node.textContent === '1×')).toBe(false);
    expect(root.querySelector<HTMLElement>('.pctl-seek')!.hidden).toBe(true);
  });
});

describe('keys and the seek bar', () => {
  it('pauses, seeks ahead with acceleration and shows the position at once', async () => {
    const { root } = open(FILM);
    host.deliver('mpv-time', { pos: 100, dur: 1000, paused: false });
    expect(root.querySelector('.pctl-time')?.textContent).toBe('01:40 / 16:40');
    key(' ');
    expect(host.sets('pause')).toEqual(['pause=yes']);
    expect(root.querySelector('.pctl-flash')?.textContent).toBe('⏸');
    key('ArrowRight');
    vi.advanceTimersByTime(400);
    key('ArrowRight');
    await settle();
    const seeks = host.calls.filter((call) => call.name === 'mpv_seek').map((call) => call.args.pos as number);
    expect(seeks[0]).toBe(110);
    expect(seeks[1]).toBeCloseTo(110 + 10 + 0.16 * 12);
    expect(root.querySelector('.pctl-time')?.textContent).toBe('02:01 / 16:40');
    key('ArrowLeft');
    expect(host.calls.at(-1)!.args.pos).toBeCloseTo(seeks[1]! - 10);
  });

  it('steps the volume and stores it, and unmuting restores the volume muted loads zeroed', () => {
    const { store } = open({ ...FILM, player_volume: '0.5', player_muted: '1' });
    expect(host.sets('volume')).toEqual(['volume=0']);
    key('m');
    expect(host.sets().slice(-2)).toEqual(['volume=50', 'mute=no']);
    key('ArrowUp');
    expect(store.get('player_volume')).toBe('0.55');
    key('ArrowDown');
    key('ArrowDown');
    expect(store.get('player_volume')).toBe('0.45');
    expect(store.get('player_muted')).toBe('0');
  });

  it('pauses a catch-up programme at its end', () => {
    const { root } = open({ stream_url: 'http://h/t/5.ts', stream_section: 'catchup', stream_dur: '1800' });
    host.deliver('mpv-time', { pos: 1799.6, dur: 5000, paused: false });
    expect(host.sets('pause')).toEqual(['pause=yes']);
    expect(root.querySelector('.pctl-time')?.textContent).toBe('30:00 / 30:00');
    expect(root.querySelector('.pctl-seek-flash')?.textContent).toBe('End of programme');
  });
});

describe('menus', () => {
  it('builds the track menus and remembers the subtitle choice', async () => {
    const { root, store } = open(FILM);
    host.deliver('mpv-tracks', TRACKS);
    expect(menuItems(root, 'pctl-menu-audio')).toEqual(['✓en', 'Svenska']);
    buttonLabelled(root, '🎵 Audio').click();
    [...root.querySelectorAll<HTMLButtonElement>('.pctl-menu-audio .pctl-menu-item')][1]!.click();
    expect(host.sets('aid')).toEqual(['aid=2']);
    expect(root.querySelector<HTMLElement>('.pctl-menu-audio')!.hidden).toBe(true);
    expect(buttonLabelled(root, 'Audio').classList.contains('lit')).toBe(true);

    expect(menuItems(root, 'pctl-menu-subtitles').slice(0, 2)).toEqual(['✓Off', 'en']);
    [...root.querySelectorAll<HTMLButtonElement>('.pctl-menu-subtitles .pctl-menu-item')][1]!.click();
    expect(host.sets('sid')).toEqual(['sid=1']);
    expect(store.get('subpref_v7')).toBe('en|0');
    expect(buttonLabelled(root, 'CC').classList.contains('lit')).toBe(true);

    const large = [...root.querySelectorAll<HTMLButtonElement>('.pctl-menu-subtitles .pctl-menu-item')].find((item) =>
      item.textContent?.includes('Large'),
    )!;
    large.click();
    await settle();
    expect(store.get('sub_scale')).toBe('1.4');
    expect(host.sets('sub-scale').at(-1)).toBe('sub-scale=1.4');
  });

  it('restores a remembered subtitle on the next play and keeps "off" off', () => {
    const { root } = open({ ...FILM, subpref_v7: 'en|0' });
    host.deliver('mpv-tracks', TRACKS);
    expect(host.sets('sid')).toEqual(['sid=1']);
    expect(buttonLabelled(root, 'CC').classList.contains('lit')).toBe(true);
    host = new FakeHost();
    open({ ...FILM, subpref_v7: '__off__' });
    host.deliver('mpv-tracks', TRACKS);
    expect(host.sets('sid')).toEqual([]);
  });

  it('shows a single audio track as an empty menu and pulls the track list until it has one', async () => {
    host.answer('mpv_tracks', [TRACKS[0], TRACKS[1]]);
    const { root } = open(FILM);
    vi.advanceTimersByTime(150);
    await settle();
    expect(menuItems(root, 'pctl-menu-audio')).toEqual([]);
    vi.advanceTimersByTime(5_000);
    expect(host.names().filter((name) => name === 'mpv_tracks')).toHaveLength(1);
  });

  it('switches episodes in place: tells the player first, then loads from the start', async () => {
    const { root, store } = open({ ...EPISODE, w_22: '1' });
    buttonLabelled(root, '📽 Episodes').click();
    await settle();
    expect(menuItems(root, 'pctl-menu-episodes')).toEqual(['✓E1 · Pilot', '✅ E2 · The Second']);
    [...root.querySelectorAll<HTMLButtonElement>('.pctl-menu-episodes .pctl-menu-item')][1]!.click();
    await settle();
    expect(host.emitted).toEqual([
      {
        name: 'pctl:switchep',
        payload: { url: 'http://h/series/u/p/22.mkv', name: 'The Second', id: '22', ext: 'mkv' },
      },
    ]);
    expect(
      host.calls
        .filter((call) => ['mpv_load', 'mpv_set'].includes(call.name))
        .slice(-2)
        .map((call) => call.args),
    ).toEqual([
      { url: 'http://h/series/u/p/22.mkv', startAt: 0 },
      { prop: 'pause', value: 'no' },
    ]);
    expect([store.get('stream_id'), store.get('stream_name')]).toEqual(['22', 'The Second']);
    expect(root.querySelector('.pctl-title')?.textContent).toBe('The Second');
    buttonLabelled(root, '⏭').click();
    await settle();
    expect(store.get('stream_id')).toBe('31');
    buttonLabelled(root, '⏭').click();
    await settle();
    expect(root.querySelector('.pctl-flash')?.textContent).toBe('⏹');
  });

  it('lets the season bar move between seasons and stores the menu boxes', async () => {
    const { root, store } = open(EPISODE);
    buttonLabelled(root, '📽 Episodes').click();
    await settle();
    buttonLabelled(root, 'Next ›').click();
    expect(menuItems(root, 'pctl-menu-episodes')).toEqual(['E1 · Episode 1']);
    expect(buttonLabelled(root, 'Next ›').disabled).toBe(true);
    const [autoplay, autoskip] = [...root.querySelectorAll<HTMLInputElement>('.pctl-menu-episodes input')];
    autoplay!.click();
    autoskip!.click();
    expect([store.get('iptv_autoplay_next'), store.get('iptv_autoskip')]).toEqual(['0', '1']);
  });
});

describe('leaving and hiding', () => {
  it('leaves fullscreen before it stops the engine and goes back', async () => {
    let fullscreen = false;
    host.answer('pctl_fullscreen', () => (fullscreen = !fullscreen));
    open(FILM);
    key('f');
    await settle();
    key('Escape');
    await settle();
    expect(host.emitted).toEqual([]);
    key('Escape');
    await settle();
    expect(host.names().slice(-2)).toEqual(['pctl_fullscreen', 'mpv_stop']);
    expect(host.emitted).toEqual([{ name: 'pctl:back', payload: null }]);
  });

  it('hides the bars after 3 s unless a menu is open', () => {
    const { root } = open(FILM);
    vi.advanceTimersByTime(2_999);
    expect(root.classList.contains('pctl-idle')).toBe(false);
    vi.advanceTimersByTime(1);
    expect(root.classList.contains('pctl-idle')).toBe(true);
    host.deliver('mpv-mouse');
    expect(root.classList.contains('pctl-idle')).toBe(false);
    buttonLabelled(root, 'CC').click();
    vi.advanceTimersByTime(10_000);
    expect(root.classList.contains('pctl-idle')).toBe(false);
  });

  it('takes a single click on the video as pause and a double click as fullscreen', async () => {
    const { root } = open(FILM);
    const bar = (selector: string, rect: Partial<DOMRect>) =>
      vi.spyOn(root.querySelector(selector)!, 'getBoundingClientRect').mockReturnValue(rect as DOMRect);
    bar('.pctl-top', { top: 0, bottom: 60 });
    bar('.pctl-bottom', { top: 600, bottom: 700 });
    const click = (type: string, clientY: number) =>
      root.querySelector('.pctl-flash')!.dispatchEvent(new MouseEvent(type, { bubbles: true, clientY }));
    click('click', 650);
    vi.advanceTimersByTime(1_000);
    expect(host.sets('pause')).toEqual([]);
    click('click', 300);
    vi.advanceTimersByTime(280);
    expect(host.sets('pause')).toEqual(['pause=yes']);
    click('click', 300);
    click('click', 300);
    click('dblclick', 300);
    vi.advanceTimersByTime(1_000);
    await settle();
    expect(host.sets('pause')).toEqual(['pause=yes']);
    expect(host.names()).toContain('pctl_fullscreen');
  });

  it('offers the feedback card for a recommended show at its finished mark', () => {
    const { root, store } = open({ ...EPISODE, foryou_recd: JSON.stringify({ '2': 'Drama' }) });
    host.deliver('mpv-time', { pos: 1000, dur: 1200, paused: false });
    expect(root.querySelector('.pctl-feedback')).toBeNull();
    host.deliver('mpv-time', { pos: 1100, dur: 1200, paused: false });
    expect(root.querySelector('.pctl-feedback-heading')?.textContent).toBe('Enjoying Pilot?');
    buttonLabelled(root, '👎 No').click();
    expect(store.getObject('foryou_disliked')).toEqual({ Drama: 1 });
    expect(root.querySelector('.pctl-feedback')).toBeNull();
  });
});

describe('registered overlay entries', () => {
  it('places a bottom-row button by its order and a Subtitles / CC section among the style menus', async () => {
    const { registerOverlayButton, registerSubtitleMenuSection, ROW_ORDER, SUBTITLE_MENU_ORDER } =
      await import('../../src/player/overlay/overlayTables');
    const { menuSection } = await import('../../src/player/overlay/PopupMenus');
    registerOverlayButton({
      id: 'test-extra',
      order: ROW_ORDER.subtitles + 1,
      create: (overlay) =>
        overlay.request.section === 'vod'
          ? Object.assign(document.createElement('button'), { className: 'extra' })
          : null,
    });
    registerSubtitleMenuSection({
      id: 'test-section',
      order: SUBTITLE_MENU_ORDER.tracks + 1,
      build: () => menuSection('Extra', [{ label: 'One', choose: () => undefined }]),
    });
    const { root } = open(FILM);
    const row = [...root.querySelectorAll('.pctl-row > *')].map((node) => node.className.split(' ').pop());
    expect(row.slice(row.indexOf('pctl-cc'), row.indexOf('pctl-cc') + 3)).toEqual(['pctl-cc', 'extra', 'pctl-speed']);
    expect(menuItems(root, 'pctl-menu-subtitles').slice(0, 2)).toEqual(['✓Off', 'One']);
    const live = open({ stream_url: 'http://h/live/u/p/5.m3u8', stream_section: 'live', stream_id: '5' });
    expect(live.root.querySelector('.extra')).toBeNull();
  });
});
