// The rails under every For You view: new episodes of the profile's shows, and what the provider
// added in the last week.
import { favKey, firstText, isFav, readFavourites, showRecord, togFav } from '../library/favourites';
import { readSignal } from '../library/history';
import { idText, isRecord, type CatalogueItem, type EpisodeRecord } from '../provider/types';
import type { BrowseScreen } from '../browse/BrowseScreen';
import type { RenderContext } from './context';
import { kidsAllows } from '../kids/browseKids';
import { buildRail, buildRailCard, refreshRailHearts, type RailCard } from './rails';

export const NEW_EPISODE_WINDOW_S = 7 * 86_400;
export const RECENT_DELAY_MS = 250;
const SHOWS_ASKED = 10;
const EPISODE_CARDS = 10;
const RECENT_CARDS = 20;
const EPISODES_FOR_WATCHED_SHOW = 5;

function integer(value: unknown): number {
  const parsed =
    typeof value === 'number' ? Math.trunc(value) : Number.parseInt(typeof value === 'string' ? value : '', 10);
  return Number.isFinite(parsed) ? parsed : 0;
}

/** Series favourites plus shows with at least 5 distinct episodes played, by numeric series id. */
export function watchedShows(
  favourites: Record<string, CatalogueItem> = readFavourites(),
  signal: readonly CatalogueItem[] = readSignal(),
): CatalogueItem[] {
  const shows = new Map<string, CatalogueItem>();
  for (const record of Object.values(favourites)) {
    const id = idText(record.series_id);
    if (record._section === 'series' && id !== '') shows.set(id, record);
  }
  const episodes = new Map<string, { entry: CatalogueItem; ids: Set<string> }>();
  for (const entry of signal) {
    const id = idText(entry.series_id);
    const episode = idText(entry.stream_id);
    if (entry._section !== 'series' || id === '' || episode === '') continue;
    const known = episodes.get(id) ?? { entry, ids: new Set<string>() };
    known.ids.add(episode);
    episodes.set(id, known);
  }
  for (const [id, { entry, ids }] of episodes) {
    if (ids.size >= EPISODES_FOR_WATCHED_SHOW && !shows.has(id)) shows.set(id, entry);
  }
  return [...shows.entries()]
    .sort((left, right) => Number(left[0]) - Number(right[0]) || 0)
    .slice(0, SHOWS_ASKED)
    .map(([, show]) => show);
}

interface NewEpisode {
  show: CatalogueItem;
  season: string;
  episode: EpisodeRecord;
  added: number;
}

function newestEpisode(show: CatalogueItem, info: unknown): NewEpisode | null {
  if (!isRecord(info) || !isRecord(info.episodes)) return null;
  let best: NewEpisode | null = null;
  for (const [season, list] of Object.entries(info.episodes)) {
    if (!Array.isArray(list)) continue;
    for (const episode of list) {
      if (!isRecord(episode)) continue;
      const details = isRecord(episode.info) ? episode.info : {};
      const added = integer(episode.added ?? details.added);
      if (best === null || added > best.added) best = { show, season, episode: episode as EpisodeRecord, added };
    }
  }
  return best;
}

function showCard(screen: BrowseScreen, show: CatalogueItem): Omit<RailCard, 'caption' | 'open'> {
  const record = showRecord(show);
  return {
    picture: firstText(show.cover, show.stream_icon, show._cover),
    favouriteKey: favKey(record),
    isFavourite: isFav(record),
    toggleFavourite: () => {
      const now = togFav(record, 'series');
      screen.favouriteChanged(favKey(record), now);
      refreshRailHearts(screen.layout.scroller, favKey(record), now);
      return now;
    },
    payload: {
      title: firstText(show.series_name, show.name),
      year: null,
      cover: firstText(show.cover, show.stream_icon),
      tmdb: null,
      source: show,
    },
  };
}

async function newEpisodesRail(context: RenderContext, nowS: number): Promise<HTMLElement | null> {
  const { screen } = context;
  const shows = watchedShows();
  if (shows.length === 0) return null;
  const series = screen.loader.memoryItems('series', 'all');
  const settled = await Promise.allSettled(
    shows.map((show) =>
      screen.loader.client.seriesInfo(idText(show.series_id)).then((info) => newestEpisode(show, info)),
    ),
  );
  const hits: NewEpisode[] = [];
  for (const result of settled) {
    if (result.status !== 'fulfilled' || result.value === null) continue;
    if (result.value.added < nowS - NEW_EPISODE_WINDOW_S) continue;
    if (!kidsAllows(screen, result.value.show, 'series')) continue;
    hits.push(result.value);
  }
  hits.sort((left, right) => right.added - left.added);
  const seen = new Set<string>();
  const cards: HTMLElement[] = [];
  for (const hit of hits) {
    const id = idText(hit.show.series_id);
    if (seen.has(id) || cards.length >= EPISODE_CARDS) continue;
    seen.add(id);
    const show = series?.find((item) => idText(item.series_id) === id) ?? hit.show;
    const name = firstText(hit.show.series_name, hit.show.name, show.name);
    cards.push(
      buildRailCard(
        {
          ...showCard(screen, { ...show, series_name: name }),
          caption: name,
          sub: `New: S${hit.season} E${idText(hit.episode.episode_num) || '?'}`,
          open: () =>
            screen.episodes.openEp(
              { ...showRecord({ ...show, series_name: name }), series_id: hit.show.series_id },
              { season: hit.season, episodeId: idText(hit.episode.id) },
            ),
        },
        (payload) => context.queueHero(payload),
      ),
    );
  }
  return cards.length > 0 ? buildRail('📺 New episodes of shows you watch', cards, 'rail-new-episodes') : null;
}

let recentCache: CatalogueItem[] | null = null;

export function forgetRecentlyAdded(): void {
  recentCache = null;
}

async function recentSource(screen: BrowseScreen, stale: () => boolean): Promise<CatalogueItem[] | null> {
  if (recentCache) return recentCache;
  await new Promise((resolve) => setTimeout(resolve, RECENT_DELAY_MS));
  if (stale()) return null;
  const [films, shows] = await Promise.all([
    screen.wholeSection('vod').catch(() => [] as CatalogueItem[]),
    screen.wholeSection('series').catch(() => [] as CatalogueItem[]),
  ]);
  recentCache = [
    ...films.map((item) => ({ ...item, _section: 'vod' as const })),
    ...shows.map((item) => ({ ...item, _section: 'series' as const })),
  ];
  return recentCache;
}

async function recentlyAddedRail(context: RenderContext, nowS: number): Promise<HTMLElement | null> {
  const { screen } = context;
  const source = await recentSource(screen, () => context.stale());
  if (!source) return null;
  const dated = source
    .map((item) => ({ item, added: integer(item.added ?? item.last_modified) }))
    .filter((entry) => entry.added >= nowS - NEW_EPISODE_WINDOW_S)
    .filter((entry) => kidsAllows(screen, entry.item, entry.item._section ?? 'vod'))
    .sort((left, right) => right.added - left.added)
    .slice(0, RECENT_CARDS);
  const cards = dated.map(({ item }) => {
    const isShow = item._section === 'series';
    const caption = firstText(item.name, item.title, item.series_name);
    const picture = firstText(item.stream_icon, item.cover, item._cover);
    const record: CatalogueItem = isShow
      ? showRecord(item)
      : { stream_id: item.stream_id, name: caption, cover: picture, stream_icon: picture, _section: 'vod' };
    return buildRailCard(
      {
        caption,
        picture,
        favouriteKey: favKey(record),
        isFavourite: isFav(record),
        toggleFavourite: () => {
          const now = togFav(record, isShow ? 'series' : 'vod');
          screen.favouriteChanged(favKey(record), now);
          refreshRailHearts(screen.layout.scroller, favKey(record), now);
          return now;
        },
        payload: { title: caption, year: null, cover: picture, tmdb: null, source: item },
        open: () => (isShow ? screen.episodes.openEp(item) : screen.play({ ...item, _section: 'vod' }, false)),
      },
      (payload) => context.queueHero(payload),
    );
  });
  return cards.length > 0 ? buildRail('✨ Recently Added', cards, 'rail-recent') : null;
}

/** Draws both rails under the main area, replacing an earlier set; each appears once ready. */
export function drawExtraRails(context: RenderContext, nowS = Math.floor(Date.now() / 1000)): void {
  const episodesSlot = document.createElement('div');
  const recentSlot = document.createElement('div');
  context.extras.replaceChildren(episodesSlot, recentSlot);
  const place = (slot: HTMLElement, rail: HTMLElement | null) => {
    if (rail && !context.stale() && slot.isConnected) slot.replaceWith(rail);
  };
  void newEpisodesRail(context, nowS).then(
    (rail) => place(episodesSlot, rail),
    () => undefined,
  );
  void recentlyAddedRail(context, nowS).then(
    (rail) => place(recentSlot, rail),
    () => undefined,
  );
}
