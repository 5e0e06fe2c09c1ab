// The taste of one profile: genre weights from deeply watched shows and favourites, language
// shares, the watched titles that anchor "Because you watched" rows, and plays of niche origins.
import { idText, isRecord } from '../provider/types';
import { groupOrder, type CatalogEntry, type CatalogIndex, type TitleGroup } from './catalogIndex';
import { NICHE_LANGS, detectLang, isScripted, parseGenres } from './names';

/** Episode plays of a show before it shapes the genre vector. */
export const SERIES_EP_THRESHOLD = 3;

/** What the engine reads of one profile, built from the settings store by the caller. */
export interface RecsState {
  /** The recommendation signal, newest first. */
  history: readonly unknown[];
  favs: Readonly<Record<string, unknown>>;
  /** Series ids whose every episode is finished. */
  finishedSeries: Readonly<Record<string, unknown>>;
}

export interface Anchor {
  tmdb: string;
  name: string;
  genres: string[];
  depth: number;
  rating: number;
  cover: string;
  rewatched: boolean;
}

export interface AffinityProfile {
  genreRaw: Map<string, number>;
  langs: Map<string, number>;
  anchors: Anchor[];
  watchedTmdb: Set<string>;
  favoritedTmdb: Set<string>;
  nicheWatched: Map<string, number>;
}

function qualifies(entry: Record<string, unknown>): boolean {
  const section = entry._section;
  if (section === 'live') return false;
  if (section === undefined && !isScripted(entry.name)) return false;
  if (section === 'series' && idText(entry.stream_id) === '') return false;
  return true;
}

function add(map: Map<string, number>, key: string, amount: number): void {
  map.set(key, (map.get(key) ?? 0) + amount);
}

function entryGenres(ownGenre: unknown, entry: CatalogEntry | undefined): string[] {
  const own = parseGenres(ownGenre);
  return own.length > 0 ? own : parseGenres(entry?.genre);
}

function isFinished(finished: Readonly<Record<string, unknown>>, seriesId: string): boolean {
  return Object.prototype.hasOwnProperty.call(finished, seriesId) && Boolean(finished[seriesId]);
}

/** Builds the profile of a state record against an index. Pure. */
export function buildAffinityProfile(state: RecsState, index: CatalogIndex): AffinityProfile {
  const history = (Array.isArray(state?.history) ? state.history : []).filter(isRecord);
  const favs = isRecord(state?.favs) ? state.favs : {};
  const finished = isRecord(state?.finishedSeries) ? state.finishedSeries : {};

  const rawLangs = new Map<string, number>();
  const nicheWatched = new Map<string, number>();
  const depth = new Map<string, number>();
  const anchorData = new Map<string, Anchor>();

  const wanted = new Set<string>();
  for (const entry of history) wanted.add(idText(entry.series_id));
  for (const record of Object.values(favs)) if (isRecord(record)) wanted.add(idText(record.series_id));
  wanted.delete('');
  const catalogEntries = index.entriesOf(wanted);

  const titleOf = (entry: Record<string, unknown>): { seriesId: string; catalog: CatalogEntry } | null => {
    const seriesId = idText(entry.series_id);
    if (seriesId === '') return null;
    const catalog = catalogEntries.get(seriesId);
    return catalog && catalog.tmdb !== null ? { seriesId, catalog } : null;
  };

  for (const entry of history) {
    if (!qualifies(entry)) continue;
    add(rawLangs, detectLang(entry.name), 1);
    const title = titleOf(entry);
    if (title === null) continue;
    const { seriesId, catalog } = title;
    const id = catalog.tmdb!;
    if (NICHE_LANGS.has(catalog.originLang)) add(nicheWatched, catalog.originLang, 1);
    add(depth, id, 1);
    const anchor = anchorData.get(id);
    if (anchor === undefined) {
      anchorData.set(id, {
        tmdb: id,
        name: catalog.cleanTitle,
        genres: entryGenres(entry._genre, catalog),
        depth: 0,
        rating: catalog.rating,
        cover: catalog.cover,
        rewatched: isFinished(finished, seriesId),
      });
    } else if (isFinished(finished, seriesId)) {
      anchor.rewatched = true;
    }
  }

  const genreRaw = new Map<string, number>();
  for (const entry of history) {
    if (!qualifies(entry)) continue;
    const title = titleOf(entry);
    if (title === null || (depth.get(title.catalog.tmdb!) ?? 0) < SERIES_EP_THRESHOLD) continue;
    const multiplier = isFinished(finished, title.seriesId) ? 1.5 : 1.0;
    for (const genre of entryGenres(entry._genre, title.catalog)) add(genreRaw, genre, multiplier);
  }

  const watchedTmdb = new Set(depth.keys());
  const order = new Map(groupOrder(anchorData.keys()).map((id, position) => [id, position]));
  const anchors = [...anchorData.values()];
  for (const anchor of anchors) anchor.depth = depth.get(anchor.tmdb) ?? 0;
  anchors.sort(
    (left, right) =>
      right.depth - left.depth || right.rating - left.rating || order.get(left.tmdb)! - order.get(right.tmdb)!,
  );

  const favoritedTmdb = new Set<string>();
  for (const record of Object.values(favs)) {
    if (!isRecord(record)) continue;
    const seriesId = idText(record.series_id);
    const catalog = seriesId !== '' ? catalogEntries.get(seriesId) : undefined;
    const id = catalog?.tmdb ?? null;
    const weight = id !== null && watchedTmdb.has(id) ? 2 : 3;
    add(rawLangs, detectLang(record.name), weight);
    for (const genre of entryGenres(record._genre, catalog)) add(genreRaw, genre, weight);
    if (id !== null) favoritedTmdb.add(id);
  }

  let total = 0;
  for (const count of rawLangs.values()) total += count;
  const langs = new Map<string, number>();
  for (const [lang, count] of rawLangs) langs.set(lang, count / (total === 0 ? 1 : total));

  return { genreRaw, langs, anchors, watchedTmdb, favoritedTmdb, nicheWatched };
}

/** Genre score × language weight × rating factor; 0 when no genre of the group is in the profile. */
export function scoreGroup(
  group: TitleGroup,
  profile: AffinityProfile,
  distinctiveness: ReadonlyMap<string, number>,
): number {
  const genreScore = scoreGenres(group.scoreGenres, profile, distinctiveness);
  return scoreOf(genreScore, group.canonical.lang, group.maxRating, profile);
}

/** The genre score of a title's scoring genres. */
export function scoreGenres(
  genres: readonly string[],
  profile: AffinityProfile,
  distinctiveness: ReadonlyMap<string, number>,
): number {
  let genreScore = 0;
  for (const genre of genres) {
    genreScore += (profile.genreRaw.get(genre) ?? 0) * (distinctiveness.get(genre) ?? 1);
  }
  return genreScore;
}

/** `scoreGroup` from the genre score, the canonical copy's language and the best rating. */
export function scoreOf(genreScore: number, lang: string, maxRating: number, profile: AffinityProfile): number {
  const languageWeight = Math.max(0.3, profile.langs.get(lang) ?? 0);
  const ratingFactor = Math.min(1.15, Math.max(0.6, maxRating / 8));
  return genreScore * languageWeight * ratingFactor;
}
