import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowseScreen } from '../../src/browse/BrowseScreen';
import { buildLayout } from '../../src/browse/layout';
import { readHistory } from '../../src/library/history';
import { settings } from '../../src/store/store';

const FILMS = [
  { stream_id: 7, name: 'Film in MKV', container_extension: 'mkv', category_id: '1' },
  { stream_id: 8, name: 'Film in MP4', container_extension: 'mp4', category_id: '1' },
];

let answers: Record<string, unknown> = {};

/** The provider answers by `action`; actions without an answer fail as an unreachable server. */
function provider(replies: Record<string, unknown>) {
  answers = replies;
}

function openScreen(): BrowseScreen {
  document.body.replaceChildren();
  return new BrowseScreen(buildLayout(document.body), 'xtream');
}

function cards(screen: BrowseScreen): HTMLElement[] {
  return [...screen.layout.grid.querySelectorAll<HTMLElement>('.card')];
}

function cardNamed(screen: BrowseScreen, name: string): HTMLElement {
  const card = cards(screen).find((each) => each.querySelector('.card-title')?.textContent === name);
  if (!card) throw new Error(`no card ${name}`);
  return card;
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  settings.set('iptv_url', 'http://provider.test');
  settings.set('iptv_user', 'ann');
  settings.set('iptv_pass', 'pw');
  vi.spyOn(window.location, 'replace').mockImplementation(() => undefined);
  answers = {};
  // Left in place after each test: background fetches of a finished test must not reach the network.
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string) => {
      const action = new URL(input).searchParams.get('action') ?? '';
      if (!(action in answers)) throw new TypeError('Failed to fetch');
      return new Response(JSON.stringify(answers[action]));
    }),
  );
});
afterEach(() => vi.restoreAllMocks());

describe('replaying from History', () => {
  it.each([
    ['Film in MKV', 'http://provider.test/movie/ann/pw/7.mkv'],
    ['Film in MP4', 'http://provider.test/movie/ann/pw/8.mp4'],
  ])('%s replays in its own container, from a click and from the Play key', async (name, address) => {
    provider({ get_vod_categories: [{ category_id: '1', category_name: 'Films' }], get_vod_streams: FILMS });
    const screen = openScreen();
    screen.switchSection('vod', '1');
    await vi.waitFor(() => expect(cards(screen)).toHaveLength(2));
    cardNamed(screen, name).click();
    expect(settings.get('stream_url')).toBe(address);

    for (const replay of ['click', 'play key'] as const) {
      settings.remove('stream_url');
      const again = openScreen();
      again.switchSection('history');
      const card = cardNamed(again, name);
      if (replay === 'click') card.click();
      else again.playShortcut(card);
      expect([replay, settings.get('stream_url'), settings.get('stream_ext')]).toEqual([
        replay,
        address,
        address.split('.').pop(),
      ]);
    }
  });

  it('plays an M3U channel from its own address, not from one built out of the playlist link', () => {
    settings.set('iptv_url', 'http://lists.test/get.php?username=ann&password=pw&type=m3u_plus');
    const channel = { stream_id: 'm3u_3', name: 'Radio Loop', url: 'http://cdn.test/loop/index.m3u8' };
    const screen = openScreen();
    screen.play(channel, false);
    expect(readHistory()[0]).toMatchObject({ url: channel.url, _section: 'live' });

    settings.remove('stream_url');
    const again = openScreen();
    again.switchSection('history');
    cardNamed(again, 'Radio Loop').click();
    expect(settings.get('stream_url')).toBe(channel.url);
  });
});

describe('a list that fails to load', () => {
  it('leaves nothing of the previous section to search or play', async () => {
    provider({ get_vod_categories: [{ category_id: '1', category_name: 'Films' }], get_vod_streams: FILMS });
    const screen = openScreen();
    screen.switchSection('vod', '1');
    await vi.waitFor(() => expect(cards(screen)).toHaveLength(2));

    provider({});
    screen.switchSection('live');
    await vi.waitFor(() => expect(screen.layout.message.hidden).toBe(false));
    expect(screen.openList).toEqual([]);
    // Clearing the search shows the open list again: it must not bring the films back under TV Channels.
    await screen.searcher.run('');
    expect(cards(screen)).toEqual([]);
  });
});
