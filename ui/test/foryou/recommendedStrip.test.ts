import { beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowseScreen } from '../../src/browse/BrowseScreen';
import { buildLayout } from '../../src/browse/layout';
import '../../src/foryou/recommendedStrip';
import { settings } from '../../src/store/store';

const FILMS = Array.from({ length: 60 }, (_, index) => ({
  stream_id: index + 1,
  name: `Film ${index + 1}`,
  category_id: '1',
  container_extension: 'mp4',
}));
const GENRES: Record<string, string> = { 'Film 2': 'Drama, Crime', 'Film 5': 'Crime', 'Film 9': 'Western' };

let releaseOmdb: () => void = () => undefined;

function openScreen(): BrowseScreen {
  document.body.replaceChildren();
  return new BrowseScreen(buildLayout(document.body), 'xtream');
}

const headings = (screen: BrowseScreen) =>
  [...screen.layout.grid.querySelectorAll('.grid-strip-heading')].map((heading) => heading.textContent);
const titlesIn = (element: Element | null) =>
  [...(element?.querySelectorAll('.card-title') ?? [])].map((title) => title.textContent);

beforeEach(() => {
  const gate = new Promise<void>((open) => (releaseOmdb = open));
  localStorage.clear();
  sessionStorage.clear();
  settings.set('iptv_url', 'http://provider.test');
  settings.set('iptv_user', 'ann');
  settings.set('iptv_pass', 'pw');
  window.TAVIO_CONFIG = { OMDB_URL: 'http://omdb.test/' };
  settings.set(
    'iptv_history',
    JSON.stringify([{ _section: 'vod', stream_id: 1, name: 'Film 1', _genre: 'Drama', _watchedAt: 1 }]),
  );
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string) => {
      const address = new URL(input);
      if (address.hostname === 'omdb.test') {
        await gate;
        const genre = GENRES[address.searchParams.get('t') ?? ''];
        return new Response(JSON.stringify(genre ? { Response: 'True', Genre: genre } : { Response: 'False' }));
      }
      const action = address.searchParams.get('action');
      if (action === 'get_vod_categories')
        return new Response(JSON.stringify([{ category_id: '1', category_name: 'A' }]));
      if (action === 'get_vod_streams') return new Response(JSON.stringify(FILMS));
      throw new TypeError('Failed to fetch');
    }),
  );
});

describe('the head of the "All" grid', () => {
  it('shows watched titles and favourites at once, then the genre matches over the cards', async () => {
    settings.set('omdb_key', 'abcd1234');
    settings.set('iptv_favs', JSON.stringify({ 'vod:3': { stream_id: 3, name: 'Film 3', _section: 'vod' } }));
    const screen = openScreen();
    screen.switchSection('vod', 'all');
    await vi.waitFor(() => expect(screen.layout.grid.querySelectorAll(':scope > .card')).toHaveLength(50));
    expect(screen.layout.count.textContent).toBe('60 items total');
    expect(headings(screen)).toEqual(['🕐 Recently Watched', '❤️ Favourites', '⭐ Building recommendations...', 'All']);
    const [watched, favourites] = screen.layout.grid.querySelectorAll('.grid-strip');
    expect(titlesIn(watched!)).toEqual(['Film 1']);
    expect(titlesIn(favourites!)).toEqual(['Film 3']);

    releaseOmdb();
    await vi.waitFor(() => expect(headings(screen)).toContain('⭐ Recommended for You'));
    const block = screen.layout.grid.querySelector('.grid-strip-recs');
    expect(block?.querySelector('.grid-strip-sub')?.textContent).toBe('based on watch history');
    expect(titlesIn(block)).toEqual(['Film 2']);
  });

  it('is not built without a key, nor over a single category', async () => {
    const screen = openScreen();
    screen.switchSection('vod', 'all');
    await vi.waitFor(() => expect(screen.layout.grid.querySelectorAll('.card')).toHaveLength(50));
    expect(headings(screen)).toEqual([]);
    expect(screen.layout.count.textContent).toBe('60 items');

    settings.set('omdb_key', 'abcd1234');
    screen.openCategory('1');
    await vi.waitFor(() => expect(screen.layout.count.textContent).toBe('60 items'));
    expect(headings(screen)).toEqual([]);
  });
});
