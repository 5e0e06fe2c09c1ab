// The "Recommended for You" strip of the Movies and TV Shows "All" view: the first titles of the
// section the viewer has not watched, matched by OMDb genre against the three genres the visible
// watch history holds most often.
import { omdbRating } from '../metadata/omdb';
import { isRecord, type CatalogueItem } from '../provider/types';
import { nameOf, type Lookup, type ScoredItem } from './films';

/** Items of the section's list looked up per strip. */
export const STRIP_CANDIDATES = 50;
/** Recommendations the strip keeps. */
export const STRIP_KEEP = 20;
const TOP_GENRES = 3;

function genresOf(text: unknown): string[] {
  if (typeof text !== 'string') return [];
  return text
    .split(',')
    .map((genre) => genre.trim())
    .filter((genre) => genre !== '');
}

/** The three genres most often found in the `_genre` of history entries of films and shows. */
export function historyGenres(history: readonly unknown[]): string[] {
  const counts = new Map<string, number>();
  for (const entry of history) {
    if (!isRecord(entry) || (entry._section !== 'vod' && entry._section !== 'series')) continue;
    for (const genre of genresOf(entry._genre)) counts.set(genre, (counts.get(genre) ?? 0) + 1);
  }
  // Equal counts keep the order the genres were first met in.
  return [...counts]
    .sort((left, right) => right[1] - left[1])
    .slice(0, TOP_GENRES)
    .map(([genre]) => genre);
}

/**
 * `buildRecs`: up to 20 of the first 50 unwatched items of `items`, each a copy with its OMDb
 * record, genre text and score (how many of its genres are among the history's top three), best
 * first. Empty without a key or without genres in the history. Lookups run all at once; a failed
 * one leaves its title out.
 */
export async function buildRecs(
  items: readonly CatalogueItem[],
  history: readonly unknown[],
  lookup: Lookup | null,
): Promise<ScoredItem[]> {
  if (lookup === null) return [];
  const top = historyGenres(history);
  if (top.length === 0) return [];
  const watched = new Set<string>();
  for (const entry of history) if (isRecord(entry)) watched.add(nameOf(entry).toLowerCase());
  const candidates: CatalogueItem[] = [];
  for (const item of items) {
    if (candidates.length >= STRIP_CANDIDATES) break;
    if (!watched.has(nameOf(item).toLowerCase())) candidates.push(item);
  }
  const records = await Promise.all(candidates.map((item) => lookup(nameOf(item)).catch(() => null)));
  const scored: ScoredItem[] = [];
  candidates.forEach((item, position) => {
    const record = records[position];
    if (!record || typeof record.Genre !== 'string') return;
    const score = genresOf(record.Genre).filter((genre) => top.includes(genre)).length;
    if (score > 0) scored.push({ ...item, _omdb: record, _genre: record.Genre, _recScore: score });
  });
  const rating = (item: ScoredItem) => omdbRating(item._omdb) ?? -1;
  scored.sort((left, right) => right._recScore - left._recScore || rating(right) - rating(left));
  return scored.slice(0, STRIP_KEEP);
}
