// The catalogue index: one entry per show-list item, and one title group per TMDB id that joins
// the language copies of a show ("NF - Dark", "DE - Dark") under a canonical English copy.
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
  series_id: string;
  name: string;
  tmdb: string | null;
  genre: string;
  genres: string[];
  rating: number;
  cover: string;
  last_modified: number;
  prefix: string;
  lang: string;
  is4K: boolean;
  originLang: string;
  cleanTitle: string;
  year: number | null;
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
  bySeriesId: Map<string, CatalogEntry>;
  /** TMDB id to title group, iterated in group order (ascending numeric id, others after). */
  groups: Map<string, TitleGroup>;
  distinctiveness: Map<string, number>;
  totalTitles: number;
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

export function catalogEntry(item: Record<string, unknown>): CatalogEntry {
  const name = text(item.name);
  const genre = text(item.genre);
  const prefix = getPrefix(name);
  const origin = text(item._tmdbOrigLang);
  const lang = langWithPrefix(name, prefix);
  return {
    series_id: idText(item.series_id),
    name,
    tmdb: tmdbId(item.tmdb),
    genre,
    genres: parseGenres(genre),
    rating: decimal(item.rating),
    cover: text(item.cover) || text(item.stream_icon),
    last_modified: integer(item.last_modified),
    prefix,
    lang,
    is4K: prefix.startsWith('4K-'),
    originLang: origin !== '' ? origin : originWithLang(name, () => lang),
    cleanTitle: cleanWithPrefix(name, prefix),
    year: extractYear(name),
  };
}

/**
 * Sorts ids into group order: plain non-negative integers ascending, then the others in the order
 * given. Equal numbers keep their order.
 */
export function groupOrder(ids: Iterable<string>): string[] {
  const numeric: Array<{ id: string; value: number }> = [];
  const other: string[] = [];
  for (const id of ids) {
    if (/^\d+$/.test(id)) numeric.push({ id, value: Number(id) });
    else other.push(id);
  }
  numeric.sort((left, right) => left.value - right.value);
  return [...numeric.map((entry) => entry.id), ...other];
}

function pickCanonical(copies: CatalogEntry[]): CatalogEntry {
  const english = copies.filter((copy) => EN_PREFIXES.has(copy.prefix));
  const plain = english.find((copy) => !copy.is4K);
  if (plain) return plain;
  if (english.length > 0) return english[0]!;
  let best = copies[0]!;
  for (const copy of copies) if (copy.rating > best.rating) best = copy;
  return best;
}

function buildVariants(copies: CatalogEntry[]): Variant[] {
  const byLabel = new Map<string, CatalogEntry>();
  for (const copy of copies) {
    const label = prefixLabel(copy.prefix);
    const current = byLabel.get(label);
    if (current === undefined || (copy.is4K && !current.is4K) || (!current.is4K && copy.rating > current.rating)) {
      byLabel.set(label, copy);
    }
  }
  const variants = [...byLabel].map(([label, copy]) => ({
    label,
    langCode: copy.lang,
    is4K: copy.is4K,
    series_id: copy.series_id,
    name: copy.name,
  }));
  variants.sort((left, right) => {
    if (left.is4K !== right.is4K) return left.is4K ? -1 : 1;
    return left.label.localeCompare(right.label);
  });
  return variants;
}

function groupOrigin(copies: CatalogEntry[], canonical: CatalogEntry, scoreGenres: string[]): string {
  const niche = copies.find((copy) => NICHE_LANGS.has(copy.originLang));
  let origin = niche ? niche.originLang : detectOriginLang(canonical.name);
  if (!NICHE_LANGS.has(origin)) {
    for (const genre of scoreGenres) {
      const lang = GENRE_TO_NICHE_LANG.get(genre);
      if (lang !== undefined) {
        origin = lang;
        break;
      }
    }
  }
  return origin;
}

/** Builds the index of a show list. Items that are not objects are skipped. Pure. */
export function buildCatalogIndex(shows: readonly unknown[]): CatalogIndex {
  const bySeriesId = new Map<string, CatalogEntry>();
  const copiesById = new Map<string, CatalogEntry[]>();
  for (const item of Array.isArray(shows) ? shows : []) {
    if (!isRecord(item)) continue;
    const entry = catalogEntry(item);
    bySeriesId.set(entry.series_id, entry);
    if (entry.tmdb === null) continue;
    const copies = copiesById.get(entry.tmdb);
    if (copies) copies.push(entry);
    else copiesById.set(entry.tmdb, [entry]);
  }

  const groups = new Map<string, TitleGroup>();
  const frequency = new Map<string, number>();
  for (const id of groupOrder(copiesById.keys())) {
    const copies = copiesById.get(id)!;
    const canonical = pickCanonical(copies);
    const genres: string[] = [];
    const seenGenres = new Set<string>();
    let maxRating = copies[0]!.rating;
    for (const copy of copies) {
      if (copy.rating > maxRating) maxRating = copy.rating;
      for (const genre of copy.genres) {
        if (seenGenres.has(genre)) continue;
        seenGenres.add(genre);
        genres.push(genre);
      }
    }
    const scoreGenres = canonical.genres;
    groups.set(id, {
      tmdb: id,
      cleanTitle: canonical.cleanTitle,
      year: canonical.year,
      genres,
      scoreGenres,
      maxRating,
      cover: canonical.cover,
      variants: buildVariants(copies),
      canonical,
      originLang: groupOrigin(copies, canonical, scoreGenres),
    });
    for (const genre of scoreGenres) frequency.set(genre, (frequency.get(genre) ?? 0) + 1);
  }

  const totalTitles = groups.size;
  const distinctiveness = new Map<string, number>();
  for (const [genre, count] of frequency) distinctiveness.set(genre, Math.log(1 + totalTitles / count));
  return { bySeriesId, groups, distinctiveness, totalTitles };
}
