// Recommendation rows from a profile and an index: "Because you watched", the top genres,
// "New for you", and the cold-start row when fewer than two of those could be filled.
import { scoreGenres, scoreOf, type AffinityProfile } from './affinity';
import { scoringTable, type CatalogIndex, type TitleGroup } from './catalogIndex';
import { NICHE_LANGS, NICHE_WATCH_THRESHOLD, titleCaseGenre } from './names';

export const MIN_CANDIDATES = 5;
export const ITEMS_PER_ROW = 10;
export const MAX_ANCHORS = 3;
/** A title whose newest copy changed within this many seconds counts as new. */
export const NEW_WINDOW_SECONDS = 30 * 24 * 3600;

export type RowType = 'because_watched' | 'top_genre' | 'new_additions' | 'cold_start';

export interface RecItem extends TitleGroup {
  score?: number;
  isNew?: boolean;
  anchorScore?: number;
}

export interface RecRow {
  id: string;
  type: RowType;
  contentType: 'series';
  anchor: { name: string; tmdb: string; depth: number } | string | null;
  label: string;
  items: RecItem[];
}

export interface RowOptions {
  /** Languages the viewer allowed; absent or empty for automatic mode. */
  langPrefs?: readonly string[] | null;
  /** The current time; defaults to the clock. */
  nowMs?: number;
}

function passesLanguageGate(originLang: string, profile: AffinityProfile, prefs: readonly string[]): boolean {
  if (prefs.length > 0) return prefs.includes(originLang);
  if (!NICHE_LANGS.has(originLang)) return true;
  return (profile.nicheWatched.get(originLang) ?? 0) >= NICHE_WATCH_THRESHOLD;
}

/**
 * The first `limit` of the candidates by key, descending, equal keys in visiting order: what a
 * stable sort and a slice give, without sorting (or copying) the whole pool. `visit` offers each
 * candidate in order.
 */
function topByKey<T>(limit: number, visit: (offer: (candidate: T, key: number) => void) => void): T[] {
  const chosen: T[] = [];
  const keys: number[] = [];
  visit((candidate, key) => {
    if (chosen.length === limit && !(key > keys[limit - 1]!)) return;
    let at = chosen.length;
    while (at > 0 && key > keys[at - 1]!) at--;
    chosen.splice(at, 0, candidate);
    keys.splice(at, 0, key);
    if (chosen.length > limit) {
      chosen.pop();
      keys.pop();
    }
  });
  return chosen;
}

function byDescending<T>(list: T[], key: (item: T) => number): T[] {
  return list.sort((left, right) => key(right) - key(left));
}

/** Builds the rows; possibly none. Pure: `options.nowMs` stands in for the clock in tests. */
export function buildRows(profile: AffinityProfile, index: CatalogIndex, options?: RowOptions | null): RecRow[] {
  const prefs = Array.isArray(options?.langPrefs)
    ? options.langPrefs.filter((code): code is string => typeof code === 'string')
    : [];
  const nowSeconds = Math.floor((options?.nowMs ?? Date.now()) / 1000);
  const newSince = nowSeconds - NEW_WINDOW_SECONDS;
  // Groups are read by their place in group order from the index's columns; only the titles a
  // row keeps are made into groups and row items.
  const table = scoringTable(index);
  const isNew = (at: number): boolean => table.groupLastModified(at) > newSince;

  // The pool stays as group places beside their scores, in typed arrays: a catalogue has tens of
  // thousands of titles, and arrays of that size grown item by item are garbage for the page heap.
  const groupCount = table.groupCount;
  const eligibleGroups = new Int32Array(groupCount);
  const poolGroups = new Int32Array(groupCount);
  const poolScores = new Float64Array(groupCount);
  let eligibleCount = 0;
  let poolCount = 0;
  // Titles share genre lists, so each list's genre score is worked out once.
  const genreScores = new Map<readonly string[], number>();
  for (let at = 0; at < groupCount; at++) {
    if (profile.watchedTmdb.has(table.groupId(at))) continue;
    if (!passesLanguageGate(table.groupOrigin(at), profile, prefs)) continue;
    const genres = table.groupGenres(at);
    if (genres.length === 0) continue;
    eligibleGroups[eligibleCount++] = at;
    let genreScore = genreScores.get(genres);
    if (genreScore === undefined) {
      genreScore = scoreGenres(genres, profile, index.distinctiveness);
      genreScores.set(genres, genreScore);
    }
    const score = scoreOf(genreScore, table.groupLang(at), table.groupMaxRating(at), profile);
    if (score > 0) {
      poolGroups[poolCount] = at;
      poolScores[poolCount++] = score;
    }
  }
  const eligible = eligibleGroups.subarray(0, eligibleCount);
  const pool = poolGroups.subarray(0, poolCount);
  const scores = poolScores.subarray(0, poolCount);
  const poolItem = (position: number): RecItem => {
    const at = pool[position]!;
    return { ...table.group(at), score: scores[position]!, isNew: isNew(at) };
  };

  const shown = new Set<string>();
  const fresh = (at: number): boolean => !shown.has(table.groupId(at));
  const accept = (row: RecRow, list: RecRow[]): void => {
    for (const item of row.items) shown.add(item.tmdb);
    list.push(row);
  };

  const because: RecRow[] = [];
  for (const anchor of profile.anchors.slice(0, MAX_ANCHORS)) {
    if (anchor.genres.length === 0) continue;
    const anchorGenres = new Set(anchor.genres);
    const chosen = topByKey<{ position: number; anchorScore: number }>(ITEMS_PER_ROW, (offer) => {
      for (let position = 0; position < pool.length; position++) {
        const at = pool[position]!;
        if (!fresh(at)) continue;
        let matches = 0;
        for (const genre of table.groupGenres(at)) if (anchorGenres.has(genre)) matches++;
        if (matches === 0) continue;
        const anchorScore = (matches / anchor.genres.length) * scores[position]!;
        offer({ position, anchorScore }, anchorScore);
      }
    });
    if (chosen.length < MIN_CANDIDATES) continue;
    accept(
      {
        id: `because_${anchor.tmdb}`,
        type: 'because_watched',
        contentType: 'series',
        anchor: { name: anchor.name, tmdb: anchor.tmdb, depth: anchor.depth },
        label: `Because you watched ${anchor.name}`,
        items: chosen.map(({ position, anchorScore }) => ({ ...poolItem(position), anchorScore })),
      },
      because,
    );
  }

  const bestOfPool = (test: (at: number) => boolean): RecItem[] =>
    topByKey<number>(ITEMS_PER_ROW, (offer) => {
      for (let position = 0; position < pool.length; position++) {
        const at = pool[position]!;
        if (fresh(at) && test(at)) offer(position, scores[position]!);
      }
    }).map(poolItem);

  const genreWeights = [...profile.genreRaw].map(([genre, raw]) => ({
    genre,
    weight: raw * (index.distinctiveness.get(genre) ?? 1),
  }));
  const topGenres = byDescending(genreWeights, (entry) => entry.weight)
    .slice(0, 2)
    .map((entry) => entry.genre);
  const genreRows: RecRow[] = [];
  for (const genre of topGenres) {
    const items = bestOfPool((at) => table.groupGenres(at).includes(genre));
    if (items.length < MIN_CANDIDATES) continue;
    accept(
      {
        id: `genre_${genre.replace(/[^A-Za-z0-9_]+/g, '_')}`,
        type: 'top_genre',
        contentType: 'series',
        anchor: genre,
        label: `Top ${titleCaseGenre(genre)} for you`,
        items,
      },
      genreRows,
    );
  }

  const newRows: RecRow[] = [];
  const newItems = bestOfPool(isNew);
  if (newItems.length >= MIN_CANDIDATES) {
    accept(
      {
        id: 'new_for_you',
        type: 'new_additions',
        contentType: 'series',
        anchor: null,
        label: 'New for you',
        items: newItems,
      },
      newRows,
    );
  }

  const rows = [...because, ...genreRows, ...newRows];
  if (rows.length < 2) {
    // From the pool when it can fill a row, else from every eligible title, unscored.
    const fromPool = pool.length >= MIN_CANDIDATES;
    const source = fromPool ? pool : eligible;
    const chosen = topByKey<number>(ITEMS_PER_ROW, (offer) => {
      for (let position = 0; position < source.length; position++) {
        const at = source[position]!;
        if (fresh(at)) offer(position, table.groupMaxRating(at));
      }
    });
    const items: RecItem[] = chosen.map((position) => (fromPool ? poolItem(position) : table.group(source[position]!)));
    if (items.length > 0) {
      rows.unshift({
        id: 'cold_start',
        type: 'cold_start',
        contentType: 'series',
        anchor: null,
        label: 'Highly rated — start exploring',
        items,
      });
    }
  }
  return rows;
}
