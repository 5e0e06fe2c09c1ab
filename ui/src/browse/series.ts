// What an episode list is made of: the season keys of a series-information reply, the episodes
// of one season, the show-finished flag and the hero's texts. No DOM here.
import { idText, isRecord, type CatalogueItem, type EpisodeRecord, type SeriesInfo } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';
import { firstText } from '../library/favourites';

export function seasonMemoryKey(seriesId: string): string {
  return `ss_${seriesId}`;
}

function episodeGroups(info: SeriesInfo): Record<string, EpisodeRecord[]> {
  const groups: Record<string, EpisodeRecord[]> = {};
  if (!isRecord(info.episodes)) return groups;
  for (const [key, value] of Object.entries(info.episodes)) {
    if (Array.isArray(value)) groups[key] = value.filter(isRecord) as EpisodeRecord[];
  }
  return groups;
}

/**
 * Season keys: the `season_number`s of `seasons` when it lists any, else the episode groups;
 * specials ("0") only when nothing else exists; sorted by number.
 */
export function seasonKeys(info: SeriesInfo): string[] {
  const fromSeasons = Array.isArray(info.seasons)
    ? info.seasons
        .filter(isRecord)
        .map((season) => idText(season.season_number))
        .filter((key) => key !== '')
    : [];
  let keys = fromSeasons.length > 0 ? fromSeasons : Object.keys(episodeGroups(info));
  keys = [...new Set(keys)];
  if (keys.some((key) => key !== '0')) keys = keys.filter((key) => key !== '0');
  return keys.sort((left, right) => seasonNumber(left) - seasonNumber(right));
}

function seasonNumber(key: string): number {
  const value = Number.parseFloat(key);
  return Number.isFinite(value) ? value : Number.MAX_SAFE_INTEGER;
}

export function episodesOf(info: SeriesInfo, seasonKey: string): EpisodeRecord[] {
  return episodeGroups(info)[seasonKey] ?? [];
}

/** The season shown first: the focus season, else the remembered one, else the first key. */
export function firstSeason(keys: readonly string[], focusSeason: string | null, remembered: string | null): string {
  if (focusSeason !== null && keys.includes(focusSeason)) return focusSeason;
  if (remembered !== null && keys.includes(remembered)) return remembered;
  return keys[0] ?? '1';
}

/**
 * Sets `ws_<series id>` when there is at least one episode outside specials and all of them are
 * finished, removes it otherwise. Answers the new state.
 */
export function updateShowFinished(seriesId: string, info: SeriesInfo, store: KeyValueStore = settings): boolean {
  const ids: string[] = [];
  for (const [key, episodes] of Object.entries(episodeGroups(info))) {
    if (key === '0') continue;
    for (const episode of episodes) {
      const id = idText(episode.id);
      if (id !== '') ids.push(id);
    }
  }
  const finished = ids.length > 0 && ids.every((id) => store.get(`w_${id}`) === '1');
  if (finished) store.set(`ws_${seriesId}`, '1');
  else store.remove(`ws_${seriesId}`);
  return finished;
}

/**
 * The episode that plays first: groups except specials (all groups when that leaves none), by
 * number, first element of the first non-empty group.
 */
export function firstEpisode(info: SeriesInfo): EpisodeRecord | undefined {
  const groups = episodeGroups(info);
  let keys = Object.keys(groups).filter((key) => key !== '0');
  if (keys.length === 0) keys = Object.keys(groups);
  keys.sort((left, right) => seasonNumber(left) - seasonNumber(right));
  for (const key of keys) {
    const episode = groups[key]![0];
    if (episode) return episode;
  }
  return undefined;
}

export function episodeTitle(episode: EpisodeRecord): string {
  return firstText(episode.title) || `Episode ${idText(episode.episode_num) || '1'}`;
}

/** Texts of the episode list's hero (the provider's data; enrichment joins later). */
export interface HeroText {
  title: string;
  image: string;
  /** True when the image is a poster drawn as a blurred ambient background. */
  ambient: boolean;
  score: number | null;
  stars: string;
  year: string;
  seasons: string;
  quality: string;
  plot: string;
  genres: string;
}

function numberOf(value: unknown): number {
  const parsed = typeof value === 'number' ? value : Number.parseFloat(String(value ?? ''));
  return Number.isFinite(parsed) ? parsed : Number.NaN;
}

/** Rating on 0–10: `rating_5based` doubled when in (0, 5], else `rating` when in [0, 10]. */
export function heroScore(info: Record<string, unknown>): number | null {
  const fiveBased = numberOf(info.rating_5based);
  if (fiveBased > 0 && fiveBased <= 5) return fiveBased * 2;
  const rating = numberOf(info.rating);
  if (rating >= 0 && rating <= 10) return rating;
  return null;
}

/** Five stars: one full star per whole 2 points, a remaining half point or more also full. */
export function starRow(score: number): string {
  const full = Math.min(5, Math.floor(score / 2) + (score % 2 >= 0.5 ? 1 : 0));
  return '★'.repeat(full) + '☆'.repeat(5 - full);
}

/** "4K" for 4K/UHD/2160/2160P as a word of the name, "HD" for FHD/1080/1080P/HD, else "". */
export function qualityBadge(name: string): string {
  const words = new Set(name.toUpperCase().split(/[^A-Z0-9]+/));
  if (['4K', 'UHD', '2160', '2160P'].some((word) => words.has(word))) return '4K';
  if (['FHD', '1080', '1080P', 'HD'].some((word) => words.has(word))) return 'HD';
  return '';
}

function firstImage(value: unknown): string {
  if (Array.isArray(value)) return firstText(value[0]);
  return firstText(value);
}

/** Metadata that fills gaps of the provider's: the hosted TMDB cache and an OMDb answer. */
export interface HeroExtras {
  tmdb?: { backdrop: string; plot: string; genres: string[] } | null;
  omdb?: { imdbRating?: string; Year?: string; Plot?: string; Genre?: string } | null;
}

function omdbScore(text: unknown): number | null {
  if (typeof text !== 'string' || !/^\s*\d+(\.\d+)?\s*$/.test(text)) return null;
  const value = Number.parseFloat(text);
  return value > 0 && value <= 10 ? value : null;
}

function genreLine(text: string): string {
  return text
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '')
    .join(' · ');
}

export function heroText(show: CatalogueItem, info: SeriesInfo | null, extras: HeroExtras = {}): HeroText {
  const details: Record<string, unknown> = info && isRecord(info.info) ? info.info : {};
  const tmdb = extras.tmdb ?? null;
  const omdb = extras.omdb ?? null;
  const title = firstText(show.series_name, show.name, details.name);
  const backdrop = firstText(tmdb?.backdrop) || firstImage(details.backdrop_path) || firstImage(show.backdrop_path);
  const poster = firstText(show.cover, show.stream_icon, details.cover);
  const score = (info ? heroScore(details) : null) ?? omdbScore(omdb?.imdbRating);
  const seasonCount = !info
    ? 0
    : Array.isArray(info.seasons) && info.seasons.length > 0
      ? info.seasons.length
      : Object.keys(episodeGroups(info)).filter((key) => key !== '0').length;
  const releaseDate = firstText(details.releaseDate, details.release_date);
  const tmdbGenres = tmdb && tmdb.genres.length > 0 ? tmdb.genres.join(' · ') : '';
  return {
    title,
    image: backdrop || poster,
    ambient: backdrop === '' && poster !== '',
    score,
    stars: score === null ? '' : starRow(score),
    year: releaseDate.slice(0, 4) || firstText(omdb?.Year).slice(0, 4),
    seasons: info && seasonCount > 0 ? `${seasonCount} ${seasonCount === 1 ? 'Season' : 'Seasons'}` : '',
    quality: qualityBadge(title),
    plot: firstText(tmdb?.plot, details.plot, omdb?.Plot),
    genres: tmdbGenres || genreLine(firstText(details.genre, omdb?.Genre)),
  };
}
