// The player screen and the controls overlay against the demo provider, with the real engine:
// picture and overlay on screen, the controls, records, next episode, skip intro, and streams
// that drop or never start.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import {
  playWatcher,
  clickElement,
  clickScreen,
  colourful,
  elementOnScreen,
  hostCommand,
  mainWindowArea,
  pixelShare,
  pressKey,
  saveScreenshot,
  screenPixels,
  waitForTime,
  waitUntil,
  videoPatch,
} from './player.support';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';

let provider: DemoProvider;
let app: RunningApp;
let main: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0 });
  // Test machines have no sound card: the engine's null output keeps audio tracks selectable.
  app = await launchApp();
  main = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

async function api<T>(action: string, extra = ''): Promise<T> {
  const address = `${provider.url}/player_api.php?username=${provider.user}&password=${provider.pass}&action=${action}${extra}`;
  return (await (await fetch(address)).json()) as T;
}

// Coming back from the player lands on TV Channels unless a test opens another section.
const providerKeys = () => ({
  iptv_url: provider.url,
  iptv_user: provider.user,
  iptv_pass: provider.pass,
  nav_section: 'live',
});

/** Fresh stores with the provider signed in plus `keys`, then `page`; no play left over. */
async function openPage(page: string, keys: Record<string, string> = {}): Promise<void> {
  await main.evaluate(async () => {
    const host = (window as unknown as { tavio?: { host: { invoke(name: string): Promise<unknown> } } }).tavio?.host;
    if (host) await Promise.allSettled([host.invoke('mpv_stop'), host.invoke('pctl_close')]);
  });
  await main.evaluate(
    (values) => {
      localStorage.clear();
      sessionStorage.clear();
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    },
    { ...providerKeys(), ...keys },
  );
  await main.goto(`app://tavio/${page}`);
}

/** The player page and the overlay of the play that is starting now. */
const playing = playWatcher(() => app);

/** Waits for time events arriving from now on that show the position advancing. */
async function moving(overlay: Page, timeoutMs = 20_000): Promise<void> {
  const since = Date.now();
  const first = await waitForTime(overlay, (event) => event.at > since && event.pos > 0 && !event.paused, timeoutMs);
  await waitForTime(overlay, (event) => event.at > first.at && event.pos > first.pos, timeoutMs);
}

const visible = (page: Page, selector: string) =>
  page
    .$eval(selector, (node) => !(node as HTMLElement).hidden && (node as HTMLElement).offsetParent !== null)
    .catch(() => false);

async function waitForBrowse(): Promise<void> {
  await waitUntil(() => main.url().endsWith('/browse'), 20_000, 'the browse screen');
  await main.waitForSelector('.grid .card');
}

describe('playing from the browse screen', () => {
  it('shows a live channel with the overlay over it, pauses, resumes and returns to the same place', async () => {
    await openPage('browse');
    await waitForBrowse();
    await main.evaluate(() => document.querySelector('.grid')?.parentElement?.scrollBy(0, 150));
    const before = await main.evaluate(() => ({
      title: document.querySelector('.section-title')?.textContent,
      scroll: document.querySelector('.grid')?.parentElement?.scrollTop ?? 0,
    }));
    const area = mainWindowArea(app);
    await clickElement(main, '.grid .card:nth-child(3) .card-image', area);
    const { player, overlay } = await playing();
    expect(await player.evaluate(() => localStorage.getItem('stream_section'))).toBe('live');
    await moving(overlay);
    await waitUntil(async () => !(await visible(player, '#player-loading')), 10_000, 'the picture');
    // The browse screen started the stream on its way out; the player took it over, not reloaded it.
    expect(app.log()).toContain('[mpv] preloaded stream taken over');

    // The machine may be busy: the picture and the overlay's first paint can lag the time events.
    await waitUntil(() => pixelShare(screenPixels(videoPatch(area)), colourful) > 0.4, 20_000, 'the picture');
    await overlay.mouse.move(30, 30);
    await new Promise((wake) => setTimeout(wake, 800));
    const withBars = screenPixels({ x: area.x, y: area.y + area.height - 70, width: 400, height: 60 });
    saveScreenshot(`${app.tmp}/live-with-overlay.png`);
    await waitUntil(
      () => overlay.$eval('.pctl-root', (root) => root.classList.contains('pctl-idle')),
      6_000,
      'the bars to hide',
    );
    await new Promise((wake) => setTimeout(wake, 500));
    const withoutBars = screenPixels({ x: area.x, y: area.y + area.height - 70, width: 400, height: 60 });
    let differing = 0;
    for (let index = 0; index < withBars.length; index++)
      if (Math.abs(withBars[index]! - withoutBars[index]!) > 40) differing++;
    expect(differing / withBars.length).toBeGreaterThan(0.02);

    pressKey('space');
    await waitForTime(overlay, (event) => event.paused);
    pressKey('space');
    await waitForTime(overlay, (event) => !event.paused);

    pressKey('Escape');
    await waitForBrowse();
    await waitUntil(
      async () =>
        (await main.evaluate(() => document.querySelector('.grid')?.parentElement?.scrollTop ?? 0)) === before.scroll,
      5_000,
      'the scroll offset',
    );
    expect(await main.$eval('.section-title', (node) => node.textContent)).toBe(before.title);
  });
});

describe('the controls on a film', () => {
  const film = { id: '1000001', ext: 'mkv' };

  async function playFilm(keys: Record<string, string> = {}) {
    await openPage('player', {
      stream_url: `${provider.url}/movie/${provider.user}/${provider.pass}/${film.id}.${film.ext}`,
      stream_name: 'Midnight Protocol',
      stream_section: 'vod',
      stream_id: film.id,
      stream_ext: film.ext,
      ...keys,
    });
    return playing();
  }

  it('seeks with keys and the bar, switches audio, styles subtitles and changes speed', async () => {
    const { overlay } = await playFilm();
    await moving(overlay);
    const area = mainWindowArea(app);
    const start = (await waitForTime(overlay, (event) => event.dur > 0)).pos;
    pressKey('Right');
    await waitForTime(overlay, (event) => event.pos >= start + 9);

    await overlay.mouse.move(10, 10);
    const bar = await elementOnScreen(overlay, '.pctl-seek-track', area);
    clickScreen(bar.x + bar.width * 0.5, bar.y + bar.height / 2);
    await waitForTime(overlay, (event) => Math.abs(event.pos - event.dur * 0.5) < 4);

    await clickElement(overlay, '.pctl-audio', area);
    await overlay.waitForSelector('.pctl-menu-audio:not([hidden]) .pctl-menu-item');
    const audioItems = await overlay.$$('.pctl-menu-audio .pctl-menu-item');
    expect(audioItems).toHaveLength(2);
    await clickElement(overlay, '.pctl-menu-audio .pctl-menu-item:nth-of-type(2)', area);
    await waitUntil(
      async () => {
        const tracks = (await hostCommand(overlay, 'mpv_tracks')) as Array<{
          type: string;
          id: number;
          selected: boolean;
        }>;
        return tracks.some((track) => track.type === 'audio' && track.id === 2 && track.selected);
      },
      5_000,
      'the second audio track',
    );

    await clickElement(overlay, '.pctl-cc', area);
    const subtitleItem = async (label: string) => {
      const index = await overlay.$$eval(
        '.pctl-menu-subtitles .pctl-menu-item',
        (items, wanted) => items.findIndex((item) => item.textContent?.includes(wanted as string)),
        label,
      );
      const items = await overlay.$$('.pctl-menu-subtitles .pctl-menu-item');
      const box = await items[index]!.boundingBox();
      clickScreen(area.x + box!.x + box!.width / 2, area.y + box!.y + box!.height / 2);
    };
    await subtitleItem('English');
    await subtitleItem('Yellow');
    await subtitleItem('Huge');
    await subtitleItem('Black box');
    await waitUntil(() => app.log().includes('subset OK sub-color=#FFFFFF00'), 5_000, 'the colour');
    expect(app.log()).toContain('subset OK sub-scale=1.8');
    expect(await overlay.evaluate(() => localStorage.getItem('subpref_v1000001'))).toBe('eng|0');
    // "The main part starts here." shows from 12 s to 18 s: yellow text in the lower part.
    await hostCommand(overlay, 'mpv_seek', { pos: 13 });
    await hostCommand(overlay, 'mpv_set', { prop: 'pause', value: 'yes' });
    await waitForTime(overlay, (event) => event.paused && event.pos >= 12.5 && event.pos < 18);
    await new Promise((wake) => setTimeout(wake, 700));
    const lower = screenPixels({
      x: area.x,
      y: area.y + Math.round(area.height * 0.6),
      width: area.width,
      height: Math.round(area.height * 0.4),
    });
    expect(pixelShare(lower, (red, green, blue) => red > 200 && green > 200 && blue < 90)).toBeGreaterThan(0.002);
    await hostCommand(overlay, 'mpv_set', { prop: 'pause', value: 'no' });

    pressKey('Escape');
    await overlay.mouse.move(20, 20);
    await clickElement(overlay, '.pctl-speed', area);
    await overlay.waitForSelector('.pctl-menu-speed:not([hidden])');
    await clickElement(overlay, '.pctl-menu-speed .pctl-menu-item:nth-of-type(3)', area);
    expect(await overlay.evaluate(() => localStorage.getItem('player_speed'))).toBe('1.5');
    const from = await waitForTime(overlay, (event) => !event.paused && event.pos > 0);
    const later = await waitForTime(overlay, (event) => event.at - from.at >= 3_000, 10_000);
    expect((later.pos - from.pos) / ((later.at - from.at) / 1000)).toBeGreaterThan(1.3);
  });
});

describe('records and episodes', () => {
  const filmUrl = (id: string, ext: string) => `${provider.url}/movie/${provider.user}/${provider.pass}/${id}.${ext}`;

  async function backToBrowse(): Promise<void> {
    pressKey('Escape');
    await waitForBrowse();
  }

  it('marks a film played to 90 % as watched on its card and resumes a stopped one where it stopped', async () => {
    const films =
      await api<Array<{ stream_id: number; container_extension: string; category_id: string }>>('get_vod_streams');
    const [first, second] = films;
    await openPage('browse', { nav_section: 'vod', nav_cat_vod: String(first!.category_id) });
    await waitForBrowse();
    const area = mainWindowArea(app);
    await clickElement(main, '.grid .card:nth-child(1) .card-image', area);
    let { overlay } = await playing();
    const duration = (await waitForTime(overlay, (event) => event.dur > 0 && event.pos > 0)).dur;
    await hostCommand(overlay, 'mpv_seek', { pos: duration * 0.92 });
    await waitUntil(
      async () => (await main.evaluate((id) => localStorage.getItem(`w_${id}`), String(first!.stream_id))) === '1',
      10_000,
      'the watched mark',
    );
    await backToBrowse();
    expect(await main.evaluate((id) => localStorage.getItem(`r_${id}`), String(first!.stream_id))).toBeNull();
    expect(await main.$eval('.grid .card:nth-child(1)', (card) => card.textContent)).toContain('✓ Watched');

    await openPage('player', {
      stream_url: filmUrl(String(second!.stream_id), second!.container_extension),
      stream_section: 'vod',
      stream_id: String(second!.stream_id),
    });
    ({ overlay } = await playing());
    await moving(overlay);
    await hostCommand(overlay, 'mpv_seek', { pos: 45 });
    await waitForTime(overlay, (event) => event.pos >= 46);
    await backToBrowse();
    const stored = Number(await main.evaluate((id) => localStorage.getItem(`r_${id}`), String(second!.stream_id)));
    expect(stored).toBeGreaterThanOrEqual(46);
    expect(stored).toBeLessThan(50);

    await main.evaluate(() => window.location.assign('player'));
    ({ overlay } = await playing());
    const resumed = await waitForTime(overlay, (event) => event.pos > 0 && event.dur > 0);
    expect(resumed.pos).toBeGreaterThanOrEqual(stored - 1);
    expect(resumed.pos).toBeLessThan(stored + 5);
    await backToBrowse();
  });

  it('rolls an ended episode on to the next one with autoplay on, and not with it off', async () => {
    const series = await api<Array<{ series_id: number }>>('get_series');
    const seriesId = String(series[0]!.series_id);
    const info = await api<{ episodes: Record<string, Array<{ id: string; container_extension: string }>> }>(
      'get_series_info',
      `&series_id=${seriesId}`,
    );
    const season = Object.values(info.episodes)[0]!;
    const [episode, next] = season;
    const request = {
      stream_url: `${provider.url}/series/${provider.user}/${provider.pass}/${episode!.id}.${episode!.container_extension}`,
      stream_name: 'Pilot',
      stream_section: 'series',
      stream_id: String(episode!.id),
      stream_series_id: seriesId,
      stream_ext: episode!.container_extension,
    };

    await openPage('player', request);
    let { overlay } = await playing();
    const duration = (await waitForTime(overlay, (event) => event.dur > 0 && event.pos > 0)).dur;
    await hostCommand(overlay, 'mpv_seek', { pos: duration - 2 });
    await waitUntil(
      async () => (await main.evaluate(() => localStorage.getItem('stream_id'))) === String(next!.id),
      15_000,
      'the next episode',
    );
    ({ overlay } = await playing());
    await waitForTime(overlay, (event) => event.dur > 0 && event.pos > 0);
    // The new episode has no resume point of its own: the reloaded player starts it from 0.
    expect(
      app
        .log()
        .match(/\[mpv\] loadfile start=\S+/g)
        ?.at(-1),
    ).toBe('[mpv] loadfile start=0');
    expect(await main.evaluate(() => JSON.parse(localStorage.getItem('iptv_history') ?? '[]')[0]?.stream_id)).toBe(
      String(next!.id),
    );
    expect(await main.evaluate((id) => localStorage.getItem(`w_${id}`), String(episode!.id))).toBe('1');

    await openPage('player', { ...request, iptv_autoplay_next: '0' });
    ({ overlay } = await playing());
    await waitForTime(overlay, (event) => event.dur > 0 && event.pos > 0);
    await hostCommand(overlay, 'mpv_seek', { pos: duration - 2 });
    await waitForTime(overlay, (event) => event.pos >= duration - 1);
    await new Promise((wake) => setTimeout(wake, 2_000));
    expect(await main.evaluate(() => localStorage.getItem('stream_id'))).toBe(String(episode!.id));
    expect(main.url()).toMatch(/\/player$/);
    await backToBrowse();
  });

  it('skips an intro chapter with the skip button', async () => {
    // The demo's chaptered film ("Intro" up to 12 s), played as an episode of a show.
    await openPage('player', {
      stream_url: filmUrl('1000000', 'mp4'),
      stream_name: 'Chaptered',
      stream_section: 'series',
      stream_id: '1000000',
      stream_series_id: '1',
      stream_ext: 'mp4',
    });
    const { overlay } = await playing();
    await overlay.waitForSelector('.pctl-skip:not([hidden])', { timeout: 15_000 });
    expect(await overlay.$eval('.pctl-skip', (node) => node.textContent)).toBe('Skip Intro');
    await clickElement(overlay, '.pctl-skip', mainWindowArea(app));
    await waitForTime(overlay, (event) => event.pos >= 12);
    expect(await overlay.$eval('.pctl-skip', (node) => (node as HTMLElement).hidden)).toBe(true);
    await backToBrowse();
  });
});

describe('streams that drop or never start', () => {
  async function playLive(id: string): Promise<{ player: Page; overlay: Page }> {
    await openPage('player', {
      stream_url: `${provider.url}/live/${provider.user}/${provider.pass}/${id}.m3u8`,
      stream_name: 'Live',
      stream_section: 'live',
      stream_id: id,
      stream_ext: 'm3u8',
    });
    return playing();
  }

  const loadingText = (player: Page) =>
    player.evaluate(() => {
      const layer = document.getElementById('player-loading');
      return layer && !layer.hidden ? (document.getElementById('player-loading-text')?.textContent ?? '') : '';
    });
  const errorText = (player: Page) =>
    player.evaluate(() => {
      const layer = document.getElementById('player-error');
      return layer && !layer.hidden ? (document.getElementById('player-error-detail')?.textContent ?? '') : '';
    });

  it('reconnects a live stream that drops and plays on', async () => {
    const { player, overlay } = await playLive('4');
    await moving(overlay);
    provider.setBehaviour('drop-live', { afterSeconds: 0, mode: 'gone' });
    await waitUntil(async () => (await loadingText(player)).startsWith('Reconnecting…'), 30_000, 'a reconnect');
    provider.setBehaviour('restore-live');
    // A reload that still met the dropped stream counts as another attempt; the next one plays.
    await moving(overlay, 60_000);
    await waitUntil(async () => (await loadingText(player)) === '', 10_000, 'the picture');
    expect(await errorText(player)).toBe('');
    pressKey('Escape');
    await waitForBrowse();
  });

  it('ends on the error layer when the stream never comes back', async () => {
    const { player, overlay } = await playLive('5');
    await moving(overlay);
    provider.setBehaviour('drop-live', { afterSeconds: 0, mode: 'gone' });
    await waitUntil(async () => (await errorText(player)) !== '', 120_000, 'the error layer');
    expect(await errorText(player)).toBe('Live stream lost. Press Retry to reconnect.');
    expect(app.log()).toMatch(/Reconnecting|loadfile/);
    provider.setBehaviour('restore-live');
    await clickElement(player, '#player-back', mainWindowArea(app));
    await waitForBrowse();
  });

  it('shows the failure message for an address that cannot be opened', async () => {
    provider.setBehaviour('dead-stream', { ids: '6' });
    await openPage('player', {
      stream_url: `${provider.url}/live/${provider.user}/${provider.pass}/6.m3u8`,
      stream_section: 'live',
      stream_id: '6',
    });
    const player = await app.page('player');
    await waitUntil(async () => (await errorText(player)) !== '', 30_000, 'the failure message');
    expect(await errorText(player)).toBe(
      'Stream failed to load. If another device is using this account, close it and try again.',
    );
    provider.setBehaviour('dead-stream', { ids: '' });
    await clickElement(player, '#player-back', mainWindowArea(app));
    await waitForBrowse();
  });
});
