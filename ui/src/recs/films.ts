// Film recommendations learnt title by title from OMDb genres: a taste profile from finished
// films, favourites and the titles named in the entry form; OMDb-scored samples of the catalogue;
// and the forgiving title match of the entry form.
import { readFavourites } from '../library/favourites';
import { readSignal, SIGNAL_KEY } from '../library/history';
import { omdbRating, type OmdbRecord } from '../metadata/omdb';
import { idText, isRecord, type CatalogueItem } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';

export const FY_MIN = 3;
export const FY_SHOW = 10;
export const FY_MAX = 50;
export const FY_SAMPLE = 60;
export const FY_HALFLIFE = 30 * 864e5;
export const SAMPLE_HEAD = 200;
export const POOL_STORED = 120;
export const SAME_LANGUAGE_MINIMUM = 8;
export const PARALLEL_LOOKUPS = 6;

export type Lookup = (title: string) => Promise<OmdbRecord | null>;

export interface TasteProfile {
  aff: Map<string, number>;
  langs: Map<string, number>;
  catAff: Map<string, number>;
  count: number;
  genres: number;
  seen: Set<string>;
  favNames: Set<string>;
}

export function nameOf(item: CatalogueItem): string {
  for (const value of [item.series_name, item.name, item.title])
    if (typeof value === 'string' && value !== '') return value;
  return '';
}

const ENGLISH_TAGS = new Set(['US', 'UK', 'GB', 'EN', 'ENG', 'USA', 'EU', 'AU', 'CA']);

/** The last parenthesised group of 2–6 letters, upper-cased; English codes and none give "EN". */
export function langTag(name: string): string {
  const matches = [...name.matchAll(/\(([A-Za-z]{2,6})\)/g)];
  const tag = matches.length > 0 ? matches[matches.length - 1]![1]!.toUpperCase() : '';
  return tag === '' || ENGLISH_TAGS.has(tag) ? 'EN' : tag;
}

function genresOf(text: unknown): string[] {
  return typeof text === 'string'
    ? text
        .split(',')
        .map((genre) => genre.trim())
        .filter((genre) => genre !== '')
    : [];
}

interface TitleRecord {
  full: string;
  genre: string;
  fin: number;
  last: number;
  fav: boolean;
  cat: string;
}

export interface TasteDependencies {
  store?: KeyValueStore;
  lookup: Lookup | null;
  nowMs?: number;
}

/** `tasteProfile`: waits for the OMDb lookups of entries and favourites without a genre. */
export async function tasteProfile(type: string, deps: TasteDependencies): Promise<TasteProfile> {
  const store = deps.store ?? settings;
  const now = deps.nowMs ?? Date.now();
  const signal = readSignal(store);
  const kept = signal.filter((entry) => entry._section === type);
  const favourites = Object.values(readFavourites(store));
  const favNames = new Set(favourites.map((record) => nameOf(record).toLowerCase()).filter((name) => name !== ''));

  if (deps.lookup) {
    const lookup = deps.lookup;
    const missing = kept.filter((entry) => typeof entry._genre !== 'string' || entry._genre === '');
    const found = await Promise.all(missing.map((entry) => lookup(nameOf(entry)).catch(() => null)));
    let gained = false;
    found.forEach((record, position) => {
      if (record && typeof record.Genre === 'string' && record.Genre !== '') {
        missing[position]!._genre = record.Genre;
        gained = true;
      }
    });
    if (gained) store.lsSet(SIGNAL_KEY, JSON.stringify(signal));
  }
  const disliked = store.getObject<Record<string, unknown>>('foryou_disliked');

  const seen = new Set<string>();
  const titles = new Map<string, TitleRecord>();
  for (const entry of kept) {
    const full = nameOf(entry);
    const key = full.toLowerCase();
    seen.add(key);
    let title = titles.get(key);
    if (!title) {
      title = {
        full,
        genre: typeof entry._genre === 'string' ? entry._genre : '',
        fin: 0,
        last: 0,
        fav: favNames.has(key),
        cat: '',
      };
      titles.set(key, title);
    } else if (title.genre === '' && typeof entry._genre === 'string') {
      title.genre = entry._genre;
    }
    const watched = Number(entry._watchedAt);
    if (Number.isFinite(watched) && watched > title.last) title.last = watched;
    if (title.cat === '') title.cat = idText(entry.category_id);
    if (store.get(`w_${idText(entry.stream_id)}`) === '1') title.fin += 1;
  }

  for (const seed of store.getArray<unknown>(`foryou_seeds_${type}`)) {
    if (!isRecord(seed) || typeof seed.name !== 'string' || seed.name === '') continue;
    const key = seed.name.toLowerCase();
    seen.add(key);
    const genre = typeof seed.genre === 'string' ? seed.genre : '';
    const title = titles.get(key);
    if (!title) {
      const at = Number(seed._watchedAt);
      titles.set(key, { full: seed.name, genre, fin: 2, last: Number.isFinite(at) ? at : now, fav: false, cat: '' });
    } else {
      title.fin = Math.max(title.fin, 2);
      if (title.genre === '') title.genre = genre;
    }
  }

  const typeFavourites = favourites.filter((record) => record._section === type);
  const favouriteGenres = await Promise.all(
    typeFavourites.map(async (record) => {
      if (typeof record._genre === 'string' && record._genre !== '') return record._genre;
      const found = deps.lookup ? await deps.lookup(nameOf(record)).catch(() => null) : null;
      return typeof found?.Genre === 'string' ? found.Genre : '';
    }),
  );
  typeFavourites.forEach((record, position) => {
    const full = nameOf(record);
    const key = full.toLowerCase();
    if (key === '') return;
    seen.add(key);
    const title = titles.get(key) ?? { full, genre: '', fin: 0, last: 0, fav: true, cat: '' };
    titles.set(key, title);
    title.fav = true;
    title.fin = Math.max(title.fin, 1);
    if (title.last === 0) title.last = now;
    if (title.genre === '') title.genre = favouriteGenres[position]!;
    if (title.cat === '') title.cat = idText(record.category_id);
  });

  const aff = new Map<string, number>();
  const langs = new Map<string, number>();
  const catAff = new Map<string, number>();
  const add = (map: Map<string, number>, key: string, weight: number) => map.set(key, (map.get(key) ?? 0) + weight);
  let count = 0;
  for (const title of titles.values()) {
    if (title.fin < 1) continue;
    count += 1;
    const last = title.last > 0 ? title.last : now;
    const weight = Math.exp(-(now - last) / FY_HALFLIFE) * (title.fav ? 1.5 : 1);
    add(langs, langTag(title.full), weight);
    if (title.cat !== '') add(catAff, title.cat, weight);
    for (const genre of genresOf(title.genre)) {
      if (!Object.prototype.hasOwnProperty.call(disliked, genre)) add(aff, genre, weight);
    }
  }
  return { aff, langs, catAff, count, genres: aff.size, seen, favNames };
}

export type ScoredItem = CatalogueItem & { _omdb: OmdbRecord; _genre: string; _recScore: number };

function genreScore(genreText: unknown, aff: ReadonlyMap<string, number>): number {
  let score = 0;
  for (const genre of genresOf(genreText)) score += aff.get(genre) ?? 0;
  return score;
}

/** `scoreItem`: the score of an item carrying `_omdb`, without the quality floor; 0 for no match. */
export function scoreItem(
  item: CatalogueItem,
  aff: ReadonlyMap<string, number>,
  langs: ReadonlyMap<string, number>,
): number {
  const record = isRecord(item._omdb) ? (item._omdb as unknown as OmdbRecord) : null;
  let score = genreScore(record?.Genre ?? item._genre, aff);
  if (score <= 0) return 0;
  const rating = omdbRating(record);
  if (rating !== null) score += rating / 20;
  const lang = langs.get(langTag(nameOf(item)));
  if (lang !== undefined) score += 1.5 * lang;
  return score;
}

/** `scoreSample`: six workers look the sample up on OMDb and keep the items that match. */
export async function scoreSample(
  sample: readonly CatalogueItem[],
  aff: ReadonlyMap<string, number>,
  langs: ReadonlyMap<string, number>,
  lookup: Lookup,
): Promise<ScoredItem[]> {
  const results: ScoredItem[] = [];
  let next = 0;
  const worker = async () => {
    while (next < sample.length) {
      const item = sample[next++]!;
      const record = await lookup(nameOf(item)).catch(() => null);
      if (!record || typeof record.Genre !== 'string' || record.Genre === '') continue;
      const rating = omdbRating(record);
      if (rating !== null && rating < 5) continue;
      if (genreScore(record.Genre, aff) <= 0) continue;
      const scored = { ...item, _omdb: record, _genre: record.Genre } as ScoredItem;
      scored._recScore = scoreItem(scored, aff, langs);
      results.push(scored);
    }
  };
  await Promise.all(Array.from({ length: PARALLEL_LOOKUPS }, worker));
  return results;
}

const FOLDS: Array<[RegExp, string]> = [
  [/[àáâãäå]/g, 'a'],
  [/[èéêë]/g, 'e'],
  [/[ìíîï]/g, 'i'],
  [/[òóôõöø]/g, 'o'],
  [/[ùúûü]/g, 'u'],
  [/[ýÿ]/g, 'y'],
  [/ñ/g, 'n'],
  [/ç/g, 'c'],
  [/æ/g, 'ae'],
  [/ß/g, 'ss'],
];

export function mmNorm(text: string): string {
  let value = text.toLowerCase();
  for (const [pattern, replacement] of FOLDS) value = value.replace(pattern, replacement);
  return value
    .replace(/[^a-z0-9 ]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

function trigrams(text: string): Set<string> {
  const set = new Set<string>();
  for (let index = 0; index + 3 <= text.length; index++) set.add(text.slice(index, index + 3));
  return set;
}

export function mmSim(left: string, right: string): number {
  if (left === '' || right === '') return 0;
  if (left === right) return 1;
  if (left.startsWith(right) || right.startsWith(left)) return 0.95;
  if (left.length < 3 || right.length < 3) return 0;
  const a = trigrams(left);
  const b = trigrams(right);
  let shared = 0;
  for (const gram of a) if (b.has(gram)) shared++;
  return (2 * shared) / (a.size + b.size);
}

export interface FuzzyResult {
  item: CatalogueItem;
  similarity: number;
  exact: boolean;
}

/** `mmFuzzy`: the best catalogue match of a typed title, English copies slightly preferred. */
export function mmFuzzy(query: string, items: readonly CatalogueItem[]): FuzzyResult | null {
  const wanted = mmNorm(query);
  if (wanted === '') return null;
  let best: { item: CatalogueItem; raw: number; rank: number } | null = null;
  for (const item of items) {
    const name = nameOf(item);
    const raw = mmSim(wanted, mmNorm(name));
    const rank = raw + (langTag(name) === 'EN' ? 0.06 : 0);
    if (best === null || rank > best.rank) best = { item, raw, rank };
  }
  if (best === null || best.raw < 0.35) return null;
  return { item: best.item, similarity: best.raw, exact: best.raw >= 0.85 };
}
