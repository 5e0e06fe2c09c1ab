// The order of a series' episodes and what switching to one of them means for the play request.
// The same order serves the automatic next episode, the next-episode button and the episode menu.
import { encodeText } from '../provider/addresses';
import { idText, isRecord, type EpisodeRecord, type SeriesInfo } from '../provider/types';

export interface Season {
  /** The season's key in the provider's reply (its number as text). */
  key: string;
  episodes: EpisodeRecord[];
}

/** Integer value as providers write numbers; anything unreadable counts as 0. */
export function integerValue(value: unknown): number {
  const parsed = parseInt(typeof value === 'number' ? String(value) : typeof value === 'string' ? value : '', 10);
  return Number.isFinite(parsed) ? parsed : 0;
}

/**
 * Seasons in viewing order: every season but "0" (the specials) by number; only when that leaves
 * none, all of them in the order the reply gives. Episodes by number within a season.
 */
export function orderSeasons(info: SeriesInfo | null | undefined): Season[] {
  const episodes = info && isRecord(info.episodes) ? info.episodes : {};
  let keys = Object.keys(episodes).filter((key) => key !== '0');
  keys.sort((a, b) => integerValue(a) - integerValue(b));
  if (keys.length === 0) keys = Object.keys(episodes);
  return keys.map((key) => {
    const list = episodes[key];
    const records = Array.isArray(list) ? list.filter(isRecord) : [];
    return {
      key,
      episodes: [...records].sort((a, b) => integerValue(a.episode_num) - integerValue(b.episode_num)),
    };
  });
}

/** The episode after the one with this id, or null when it is the last one or not there. */
export function nextEpisode(seasons: readonly Season[], currentId: string): EpisodeRecord | null {
  const all = seasons.flatMap((season) => season.episodes);
  const index = all.findIndex((episode) => idText(episode.id) === currentId);
  return index >= 0 ? (all[index + 1] ?? null) : null;
}

/** Index of the season holding the episode, else 0. */
export function seasonIndexOf(seasons: readonly Season[], episodeId: string): number {
  const index = seasons.findIndex((season) => season.episodes.some((episode) => idText(episode.id) === episodeId));
  return Math.max(0, index);
}

export function episodeExtensionOf(episode: EpisodeRecord): string {
  const extension = typeof episode.container_extension === 'string' ? episode.container_extension.trim() : '';
  return extension || 'mkv';
}

/** The title an episode plays under. */
export function episodeTitle(episode: EpisodeRecord): string {
  const title = typeof episode.title === 'string' ? episode.title : '';
  return title || `Episode ${numberText(episode.episode_num)}`;
}

export function numberText(value: unknown): string {
  return typeof value === 'number' || typeof value === 'string' ? String(value) : '';
}

/**
 * The episode's address: the current one with its last path segment replaced. Id and extension
 * come from the provider, so they are percent-encoded rather than allowed to reshape the path.
 */
export function episodeAddress(currentUrl: string, episode: EpisodeRecord): string {
  const segment = `/${encodeText(idText(episode.id))}.${encodeText(episodeExtensionOf(episode))}`;
  return /\/[^/]+$/.test(currentUrl) ? currentUrl.replace(/\/[^/]+$/, () => segment) : currentUrl + segment;
}

/** The play-request keys an episode switch rewrites. */
export interface EpisodeSwitch {
  url: string;
  name: string;
  id: string;
  ext: string;
}

export function episodeSwitch(currentUrl: string, episode: EpisodeRecord): EpisodeSwitch {
  return {
    url: episodeAddress(currentUrl, episode),
    name: episodeTitle(episode),
    id: idText(episode.id),
    ext: episodeExtensionOf(episode),
  };
}
