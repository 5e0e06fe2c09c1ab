// The catalogue index: one entry per show-list item, and one title group per TMDB id that joins
// the language copies of a show ("NF - Dark", "DE - Dark") under a canonical English copy.
//
// For You runs the engine up to three times per render over the same list, and metadata
// enrichment changes only some of its items in between. The last build is therefore kept: an item
// whose fields are unchanged keeps its entry, and an unchanged list gets the same index back.
// Entries, groups and indexes are never changed once built, which is what makes sharing them
// sound; callers treat them as read-only.
import { idText, isRecord } from '../provider/types';
import {
  EN_PREFIXES,
  GENRE_TO_NICHE_LANG,
  NICHE_LANGS,
  cleanWithPrefix,
  detectOriginLang,
  langWithPrefix,
  originWithLang,
  extractYear,
  getPrefix,
  parseGenres,
  prefixLabel,
} from './names';

export interface CatalogEntry {
  readonly series_id: string;
  readonly name: string;
  readonly tmdb: string | null;
  readonly genre: string;
  /** Shared between entries with the same genre text: never change it. */
  readonly genres: string[];
  readonly rating: number;
  readonly cover: string;
  readonly last_modified: number;
  readonly prefix: string;
  readonly lang: string;
  readonly is4K: boolean;
  readonly originLang: string;
  readonly cleanTitle: string;
  readonly year: number | null;
}

export interface Variant {
  label: string;
  langCode: string;
  is4K: boolean;
  series_id: string;
  name: string;
}

export interface TitleGroup {
  tmdb: string;
  cleanTitle: string;
  year: number | null;
  /** Every copy's genres, for display and search only. */
  genres: string[];
  /** The canonical copy's genres: the only list used for scoring. */
  scoreGenres: string[];
  maxRating: number;
  cover: string;
  variants: Variant[];
  canonical: CatalogEntry;
  originLang: string;
}

export interface CatalogIndex {
  /** Series id text to entry, every item (also those without a TMDB id). */
  readonly bySeriesId: ReadonlyMap<string, CatalogEntry>;
  /** TMDB id to title group, iterated in group order (ascending numeric id, others after). */
  readonly groups: ReadonlyMap<string, TitleGroup>;
  readonly distinctiveness: ReadonlyMap<string, number>;
  readonly totalTitles: number;
  /** The entries of the given series ids; cheaper than `bySeriesId` for a few ids. */
  entriesOf(seriesIds: ReadonlySet<string>): ReadonlyMap<string, CatalogEntry>;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The item's TMDB id as text; null for absent, null, numeric zero and empty text. */
export function tmdbId(value: unknown): string | null {
  if (typeof value === 'string') return value === '' ? null : value;
  if (typeof value === 'number') return value === 0 || !Number.isFinite(value) ? null : String(value);
  return null;
}

function decimal(value: unknown): number {
  const parsed = typeof value === 'number' ? value : parseFloat(text(value));
  return Number.isFinite(parsed) ? parsed : 0;
}

function integer(value: unknown): number {
  const parsed = typeof value === 'number' ? Math.trunc(value) : parseInt(text(value), 10);
  return Number.isFinite(parsed) ? parsed : 0;
}

/**
 * Parsed genre texts of one build. Catalogues repeat a handful of genre texts thousands of times,
 * so entries with the same text share one list.
 */
type GenreLists = Map<string, string[]>;

function sharedGenres(genre: string, lists: GenreLists | undefined): string[] {
  if (lists === undefined) return parseGenres(genre);
  let parsed = lists.get(genre);
  if (parsed === undefined) {
    parsed = parseGenres(genre);
    lists.set(genre, parsed);
  }
  return parsed;
}

/** A catalogue entry. The clean title and year are read from the name when first asked for. */
class Entry implements CatalogEntry {
  readonly series_id: string;
  readonly name: string;
  readonly tmdb: string | null;
  readonly genre: string;
  readonly genres: string[];
  readonly rating: number;
  readonly cover: string;
  readonly last_modified: number;
  readonly prefix: string;
  readonly lang: string;
  readonly is4K: boolean;
  readonly originLang: string;
  private title: string | undefined = undefined;
  private yearValue: number | null | undefined = undefined;
  // The item's own field values, to tell whether a later build may keep this entry.
  private readonly fromSeriesId: unknown;
  private readonly fromTmdb: unknown;
  private readonly fromRating: unknown;
  private readonly fromCover: unknown;
  private readonly fromIcon: unknown;
  private readonly fromLastModified: unknown;
  private readonly fromOrigin: unknown;
  /** The group this entry joined in the last build, its place among the copies, and their number. */
  placedIn: TitleGroup | null = null;
  placedAt = 0;
  placedAmong = 0;

  constructor(item: Record<string, unknown>, genreLists: GenreLists | undefined) {
    this.fromSeriesId = item.series_id;
    this.fromTmdb = item.tmdb;
    this.fromRating = item.rating;
    this.fromCover = item.cover;
    this.fromIcon = item.stream_icon;
    this.fromLastModified = item.last_modified;
    this.fromOrigin = item._tmdbOrigLang;
    const name = text(item.name);
    const genre = text(item.genre);
    const prefix = getPrefix(name);
    const origin = text(item._tmdbOrigLang);
    const lang = langWithPrefix(name, prefix);
    this.series_id = idText(item.series_id);
    this.name = name;
    this.tmdb = tmdbId(item.tmdb);
    this.genre = genre;
    this.genres = sharedGenres(genre, genreLists);
    this.rating = decimal(item.rating);
    this.cover = text(item.cover) || text(item.stream_icon);
    this.last_modified = integer(item.last_modified);
    this.prefix = prefix;
    this.lang = lang;
    this.is4K = prefix.startsWith('4K-');
    this.originLang = origin !== '' ? origin : originWithLang(name, lang);
  }

  /** The entry's own fields, in their documented order, without the bookkeeping above. */
  toJSON(): Record<string, unknown> {
    return {
      series_id: this.series_id,
      name: this.name,
      tmdb: this.tmdb,
      genre: this.genre,
      genres: this.genres,
      rating: this.rating,
      cover: this.cover,
      last_modified: this.last_modified,
      prefix: this.prefix,
      lang: this.lang,
      is4K: this.is4K,
      originLang: this.originLang,
      cleanTitle: this.cleanTitle,
      year: this.year,
    };
  }

  /** True when every field this entry was made from still has the same value in the item. */
  madeFrom(item: Record<string, unknown>): boolean {
    // Name and genre are kept as given when they are text; any other value was read as "".
    return (
      (typeof item.name === 'string' ? item.name === this.name : this.name === '') &&
      (typeof item.genre === 'string' ? item.genre === this.genre : this.genre === '') &&
      this.fromSeriesId === item.series_id &&
      this.fromTmdb === item.tmdb &&
      this.fromRating === item.rating &&
      this.fromCover === item.cover &&
      this.fromIcon === item.stream_icon &&
      this.fromLastModified === item.last_modified &&
      this.fromOrigin === item._tmdbOrigLang
    );
  }

  get cleanTitle(): string {
    this.title ??= cleanWithPrefix(this.name, this.prefix);
    return this.title;
  }

  get year(): number | null {
    if (this.yearValue === undefined) this.yearValue = extractYear(this.name);
    return this.yearValue;
  }
}

export function catalogEntry(item: Record<string, unknown>, genreLists?: GenreLists): CatalogEntry {
  return new Entry(item, genreLists);
}

function isPlainNumber(id: string): boolean {
  if (id.length === 0) return false;
  for (let position = 0; position < id.length; position++) {
    const code = id.charCodeAt(position);
    if (code < 48 || code > 57) return false;
  }
  return true;
}

/**
 * Sorts ids into group order: plain non-negative integers ascending, then the others in the order
 * given. Equal numbers keep their order.
 */
export function groupOrder(ids: Iterable<string>): string[] {
  const numeric: string[] = [];
  const values: number[] = [];
  const other: string[] = [];
  let sorted = true;
  for (const id of ids) {
    if (isPlainNumber(id)) {
      const value = Number(id);
      if (values.length > 0 && value < values[values.length - 1]!) sorted = false;
      numeric.push(id);
      values.push(value);
    } else {
      other.push(id);
    }
  }
  if (!sorted) {
    const positions = numeric.map((_id, position) => position);
    positions.sort((left, right) => values[left]! - values[right]!);
    const ordered = positions.map((position) => numeric[position]!);
    return other.length > 0 ? ordered.concat(other) : ordered;
  }
  return other.length > 0 ? numeric.concat(other) : numeric;
}

function pickCanonical(copies: CatalogEntry[]): CatalogEntry {
  let firstEnglish: CatalogEntry | undefined;
  for (const copy of copies) {
    if (!EN_PREFIXES.has(copy.prefix)) continue;
    if (!copy.is4K) return copy;
    firstEnglish ??= copy;
  }
  if (firstEnglish !== undefined) return firstEnglish;
  let best = copies[0]!;
  for (const copy of copies) if (copy.rating > best.rating) best = copy;
  return best;
}

let labelCollator: Intl.Collator | undefined;

/** Locale-aware label order; one collator instead of a fresh one per comparison. */
function compareLabels(left: string, right: string): number {
  labelCollator ??= new Intl.Collator();
  return labelCollator.compare(left, right);
}

function variantOf(label: string, copy: CatalogEntry): Variant {
  return { label, langCode: copy.lang, is4K: copy.is4K, series_id: copy.series_id, name: copy.name };
}

function buildVariants(copies: CatalogEntry[]): Variant[] {
  // A title has a handful of copies: parallel lists beat a map per group.
  const labels: string[] = [];
  const chosen: CatalogEntry[] = [];
  for (const copy of copies) {
    const label = prefixLabel(copy.prefix);
    const at = labels.indexOf(label);
    if (at === -1) {
      labels.push(label);
      chosen.push(copy);
      continue;
    }
    const current = chosen[at]!;
    if ((copy.is4K && !current.is4K) || (!current.is4K && copy.rating > current.rating)) chosen[at] = copy;
  }
  const variants = labels.map((label, at) => variantOf(label, chosen[at]!));
  variants.sort((left, right) => {
    if (left.is4K !== right.is4K) return left.is4K ? -1 : 1;
    return compareLabels(left.label, right.label);
  });
  return variants;
}

function groupOrigin(copies: readonly CatalogEntry[], canonical: CatalogEntry, scoreGenres: string[]): string {
  for (const copy of copies) if (NICHE_LANGS.has(copy.originLang)) return copy.originLang;
  return originFromGenres(detectOriginLang(canonical.name), scoreGenres);
}

/** A non-niche origin gives way to the niche language of the first genre that names one. */
function originFromGenres(origin: string, scoreGenres: readonly string[]): string {
  if (NICHE_LANGS.has(origin)) return origin;
  for (const genre of scoreGenres) {
    const lang = GENRE_TO_NICHE_LANG.get(genre);
    if (lang !== undefined) return lang;
  }
  return origin;
}

function hasRepeats(list: readonly string[]): boolean {
  for (let position = 1; position < list.length; position++) {
    if (list.lastIndexOf(list[position]!, position - 1) !== -1) return true;
  }
  return false;
}

/** Every copy's genres once each, in first-seen order. Genre lists are short: no set needed. */
function displayGenres(copies: CatalogEntry[]): string[] {
  const genres: string[] = [];
  for (const copy of copies) {
    for (const genre of copy.genres) if (!genres.includes(genre)) genres.push(genre);
  }
  return genres;
}

function titleGroup(id: string, copies: CatalogEntry[]): TitleGroup {
  const canonical = pickCanonical(copies);
  let maxRating = copies[0]!.rating;
  for (const copy of copies) if (copy.rating > maxRating) maxRating = copy.rating;
  const scoreGenres = canonical.genres;
  return {
    tmdb: id,
    cleanTitle: canonical.cleanTitle,
    year: canonical.year,
    genres: displayGenres(copies),
    scoreGenres,
    maxRating,
    cover: canonical.cover,
    variants: buildVariants(copies),
    canonical,
    originLang: groupOrigin(copies, canonical, scoreGenres),
  };
}

/** `titleGroup` of a title with one copy, without the lists a group of several copies needs. */
function singleCopyGroup(id: string, copy: CatalogEntry): TitleGroup {
  return {
    tmdb: id,
    cleanTitle: copy.cleanTitle,
    year: copy.year,
    genres: hasRepeats(copy.genres) ? displayGenres([copy]) : copy.genres,
    scoreGenres: copy.genres,
    maxRating: copy.rating,
    cover: copy.cover,
    variants: [variantOf(prefixLabel(copy.prefix), copy)],
    canonical: copy,
    originLang: NICHE_LANGS.has(copy.originLang)
      ? copy.originLang
      : originFromGenres(detectOriginLang(copy.name), copy.genres),
  };
}

/** The group of these copies: the last build's when it was made of exactly them, else a new one. */
function placedGroup(id: string, copies: Entry[]): TitleGroup {
  const earlier = copies[0]!.placedIn;
  let same = earlier !== null && earlier.tmdb === id;
  for (let position = 0; same && position < copies.length; position++) {
    const copy = copies[position]!;
    same = copy.placedIn === earlier && copy.placedAt === position && copy.placedAmong === copies.length;
  }
  if (same) return earlier!;
  const group = titleGroup(id, copies);
  for (let position = 0; position < copies.length; position++) {
    const copy = copies[position]!;
    copy.placedIn = group;
    copy.placedAt = position;
    copy.placedAmong = copies.length;
  }
  return group;
}

function placedSingle(id: string, copy: Entry): TitleGroup {
  const earlier = copy.placedIn;
  if (earlier !== null && earlier.tmdb === id && copy.placedAmong === 1) return earlier;
  const group = singleCopyGroup(id, copy);
  copy.placedIn = group;
  copy.placedAt = 0;
  copy.placedAmong = 1;
  return group;
}

class Index implements CatalogIndex {
  private seriesMap: Map<string, CatalogEntry> | null = null;

  constructor(
    private readonly entries: readonly CatalogEntry[],
    readonly groups: ReadonlyMap<string, TitleGroup>,
    readonly distinctiveness: ReadonlyMap<string, number>,
    readonly totalTitles: number,
  ) {}

  /** Built on first use: a pass needs only the entries of the profile's history and favourites. */
  get bySeriesId(): ReadonlyMap<string, CatalogEntry> {
    if (this.seriesMap === null) {
      const map = new Map<string, CatalogEntry>();
      for (const entry of this.entries) map.set(entry.series_id, entry);
      this.seriesMap = map;
    }
    return this.seriesMap;
  }

  entriesOf(seriesIds: ReadonlySet<string>): ReadonlyMap<string, CatalogEntry> {
    if (this.seriesMap !== null || seriesIds.size === 0) return this.seriesMap ?? new Map();
    // A later item with the same series id replaces an earlier one, as in `bySeriesId`.
    const found = new Map<string, CatalogEntry>();
    for (const entry of this.entries) if (seriesIds.has(entry.series_id)) found.set(entry.series_id, entry);
    return found;
  }
}

/** The last list indexed, its items and their entries by position, and the index made. */
interface LastBuild {
  items: readonly unknown[];
  refs: unknown[];
  entries: Array<Entry | null>;
  index: CatalogIndex;
}

let lastBuild: LastBuild | null = null;

/** The entry made for the item at this position of the last build when none of its fields changed. */
function keptEntry(last: LastBuild | null, position: number, item: Record<string, unknown>): Entry | null {
  if (last === null || last.refs[position] !== item) return null;
  const entry = last.entries[position];
  return entry && entry.madeFrom(item) ? entry : null;
}

function unchanged(last: LastBuild, list: readonly unknown[]): boolean {
  for (let position = 0; position < list.length; position++) {
    const item: unknown = list[position];
    if (last.refs[position] !== item) return false;
    if (isRecord(item) && keptEntry(last, position, item) === null) return false;
  }
  return true;
}

/**
 * Builds the index of a show list. Items that are not objects are skipped. The result depends on
 * the list's contents only; an unchanged list (same items, same fields) returns the same index.
 * Page thread only.
 */
export function buildCatalogIndex(shows: readonly unknown[]): CatalogIndex {
  const list = Array.isArray(shows) ? shows : [];
  const last =
    lastBuild !== null && lastBuild.items === list && lastBuild.refs.length === list.length ? lastBuild : null;
  if (last !== null && unchanged(last, list)) return last.index;
  const refs: unknown[] = new Array(list.length);
  const madeEntries: Array<Entry | null> = new Array(list.length);
  const entries: CatalogEntry[] = [];
  const copiesById = new Map<string, Entry | Entry[]>();
  const genreLists: GenreLists = new Map();
  let changed = last === null;
  for (let position = 0; position < list.length; position++) {
    const item: unknown = list[position];
    refs[position] = item;
    if (!isRecord(item)) {
      madeEntries[position] = null;
      if (last !== null && last.refs[position] !== item) changed = true;
      continue;
    }
    let entry = keptEntry(last, position, item);
    if (entry === null) {
      entry = new Entry(item, genreLists);
      changed = true;
    }
    madeEntries[position] = entry;
    entries.push(entry);
    if (entry.tmdb === null) continue;
    const copies = copiesById.get(entry.tmdb);
    if (copies === undefined) copiesById.set(entry.tmdb, entry);
    else if (Array.isArray(copies)) copies.push(entry);
    else copiesById.set(entry.tmdb, [copies, entry]);
  }
  if (!changed && last !== null) return last.index;

  const groups = new Map<string, TitleGroup>();
  const frequency = new Map<string, number>();
  for (const id of groupOrder(copiesById.keys())) {
    const found = copiesById.get(id)!;
    const group = Array.isArray(found) ? placedGroup(id, found) : placedSingle(id, found);
    groups.set(id, group);
    const scoreGenres = group.scoreGenres;
    for (const genre of scoreGenres) frequency.set(genre, (frequency.get(genre) ?? 0) + 1);
  }

  const totalTitles = groups.size;
  const distinctiveness = new Map<string, number>();
  for (const [genre, count] of frequency) distinctiveness.set(genre, Math.log(1 + totalTitles / count));
  const index = new Index(entries, groups, distinctiveness, totalTitles);
  lastBuild = { items: list, refs, entries: madeEntries, index };
  return index;
}
