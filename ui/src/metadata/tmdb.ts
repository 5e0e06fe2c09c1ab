// Show and film metadata from the hosted `tmdb_metadata` table, keyed by the TMDB id providers
// list with each title. The device registers the ids it sees; a backend job fills the rows; the
// device reads back the filled rows and keeps them for 7 days under `tmdb1_<type>_<id>`. Without
// a cloud client every operation does nothing. Backend rows are outside text: only strings (and
// lists of strings) are kept, and picture addresses must be http(s).
import { idsWithoutScoringGenres, type CatalogIndex } from '../recs/catalogIndex';
import type { RecRow } from '../recs/rows';
import { isRecord } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';
import { isWebAddress } from './omdb';

export type MediaType = 'tv' | 'movie';

export const TMDB_CACHE_PREFIX = 'tmdb1_';
export const TMDB_CACHE_AGE_MS = 7 * 24 * 3600 * 1000;
export const TMDB_CHUNK_SIZE = 200;
export const TMDB_READS_IN_FLIGHT = 6;
export const NO_GENRE_BOOTSTRAP = 80;

export interface TmdbEntry {
  ts: number;
  genres: string[];
  plot: string;
  originLang: string;
  poster: string;
  backdrop: string;
}

/** A filled row as the hosted table answers it. */
export interface TmdbRow {
  tmdb_id?: unknown;
  genres?: unknown;
  plot?: unknown;
  original_language?: unknown;
  poster?: unknown;
  backdrop?: unknown;
}

/** What the module needs of the hosted backend (made by the cloud layer from its client). */
export interface TmdbTable {
  /** Inserts stub rows, leaving rows that already exist untouched. */
  insertStubs(rows: Array<{ tmdb_id: string; type: MediaType }>): Promise<unknown>;
  /** Rows of `type` among `ids` whose `fetched_at` is set. */
  selectFilled(type: MediaType, ids: string[]): Promise<TmdbRow[]>;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function chunks<T>(list: T[], size: number): T[][] {
  const result: T[][] = [];
  for (let start = 0; start < list.length; start += size) result.push(list.slice(start, start + size));
  return result;
}

function idOf(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value) && value !== 0) return String(value);
  return '';
}

/** The metadata cache and the hosted table. Runs on the page's thread. */
export class TmdbMetadata {
  constructor(
    private readonly store: KeyValueStore,
    private readonly table: () => TmdbTable | null,
    private readonly now: () => number = () => Date.now(),
  ) {}

  private key(id: string, type: MediaType): string {
    return `${TMDB_CACHE_PREFIX}${type}_${id}`;
  }

  /** A valid entry, or null; an entry that is broken or older than 7 days is removed. */
  cacheGet(id: string, type: MediaType): TmdbEntry | null {
    const key = this.key(id, type);
    const raw = this.store.get(key);
    if (raw === null) return null;
    let value: unknown;
    try {
      value = JSON.parse(raw);
    } catch {
      value = null;
    }
    if (!isRecord(value) || typeof value.ts !== 'number' || this.now() - value.ts > TMDB_CACHE_AGE_MS) {
      this.store.remove(key);
      return null;
    }
    return {
      ts: value.ts,
      genres: Array.isArray(value.genres) ? value.genres.filter((genre) => typeof genre === 'string') : [],
      plot: text(value.plot),
      originLang: text(value.originLang),
      poster: isWebAddress(value.poster) ? value.poster : '',
      backdrop: isWebAddress(value.backdrop) ? value.backdrop : '',
    };
  }

  cacheSet(id: string, type: MediaType, data: Omit<TmdbEntry, 'ts'>): void {
    this.store.setJson(this.key(id, type), { ...data, ts: this.now() });
  }

  /** Fire and forget: stub rows for the backend to fill. */
  registerIds(ids: readonly unknown[], type: MediaType): void {
    const table = this.table();
    if (!table) return;
    const distinct = [...new Set(ids.map(idOf).filter((id) => id !== ''))];
    for (const chunk of chunks(distinct, TMDB_CHUNK_SIZE)) {
      table.insertStubs(chunk.map((id) => ({ tmdb_id: id, type }))).catch(() => undefined);
    }
  }

  /** Reads the filled rows of the ids not cached yet; completes when every chunk has settled. */
  async loadFromSupabase(ids: readonly unknown[], type: MediaType): Promise<void> {
    const table = this.table();
    if (!table) return;
    const wanted = [...new Set(ids.map(idOf))].filter((id) => id !== '' && this.cacheGet(id, type) === null);
    const queue = chunks(wanted, TMDB_CHUNK_SIZE);
    const worker = async (): Promise<void> => {
      for (let chunk = queue.shift(); chunk !== undefined; chunk = queue.shift()) {
        let rows: unknown;
        try {
          rows = await table.selectFilled(type, chunk);
        } catch {
          continue; // asked again next time
        }
        if (!Array.isArray(rows)) continue;
        const asked = new Set(chunk);
        for (const row of rows) {
          if (!isRecord(row)) continue;
          const id = idOf(row.tmdb_id);
          if (!asked.has(id)) continue;
          this.cacheSet(id, type, {
            genres: Array.isArray(row.genres) ? row.genres.filter((genre) => typeof genre === 'string') : [],
            plot: text(row.plot),
            originLang: text(row.original_language),
            poster: isWebAddress(row.poster) ? row.poster.trim() : '',
            backdrop: isWebAddress(row.backdrop) ? row.backdrop.trim() : '',
          });
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(TMDB_READS_IN_FLIGHT, queue.length) }, worker));
  }

  /** Fills genre, plot, cover and origin language of show-list items from the cache. */
  applyCache(items: readonly unknown[], type: MediaType): void {
    // One pass over the store's keys instead of a store read per item: most items of a large
    // catalogue have no entry.
    const prefix = this.key('', type);
    const cached = new Set(this.store.keysWithPrefix(prefix).map((key) => key.slice(prefix.length)));
    if (cached.size === 0) return;
    for (const item of items) {
      if (!isRecord(item)) continue;
      const id = idOf(item.tmdb);
      if (id === '' || !cached.has(id)) continue;
      const entry = this.cacheGet(id, type);
      if (!entry || entry.genres.length === 0) continue;
      const genre = text(item.genre);
      if (genre.trim() === '') {
        item.genre = entry.genres.join(', ');
      } else {
        const present = new Set(genre.split(/[,/]\s*/).map((piece) => piece.trim().toLowerCase()));
        const extra = entry.genres.filter((cached) => !present.has(cached.trim().toLowerCase()));
        if (extra.length > 0) item.genre = `${genre}, ${extra.join(', ')}`;
      }
      if (text(item.plot) === '' && entry.plot !== '') item.plot = entry.plot;
      if (text(item.cover) === '' && text(item.stream_icon) === '' && entry.poster !== '') item.cover = entry.poster;
      if (entry.originLang !== '') item._tmdbOrigLang = entry.originLang;
    }
  }

  /** The uncached ids of every row item, first occurrence order. */
  collectRowIds(rows: readonly RecRow[], type: MediaType): string[] {
    const result: string[] = [];
    const seen = new Set<string>();
    for (const row of rows) {
      for (const item of row.items) {
        if (seen.has(item.tmdb)) continue;
        seen.add(item.tmdb);
        if (this.cacheGet(item.tmdb, type) === null) result.push(item.tmdb);
      }
    }
    return result;
  }

  /** Up to `maximum` ids of groups without scoring genres and without a cache entry. */
  collectNoGenreIds(groups: CatalogIndex['groups'], type: MediaType, maximum = NO_GENRE_BOOTSTRAP): string[] {
    const result: string[] = [];
    for (const id of idsWithoutScoringGenres(groups)) {
      if (result.length >= maximum) break;
      if (this.cacheGet(id, type) === null) result.push(id);
    }
    return result;
  }
}

let table: TmdbTable | null = null;
let shared: TmdbMetadata | null = null;

/** The cloud layer hands over its table access when it is configured; null switches it off. */
export function setTmdbTable(access: TmdbTable | null): void {
  table = access;
}

export function tmdbMetadata(): TmdbMetadata {
  shared ??= new TmdbMetadata(settings, () => table);
  return shared;
}

const seeded = new Set<MediaType>();

/**
 * Registers every TMDB id (`tmdb`, else `tmdb_id`) of a full film or show list, once per media
 * type and page load, so the backend can fill them before anyone opens For You.
 */
export function seedCatalogue(items: readonly unknown[], section: 'vod' | 'series'): void {
  const type: MediaType = section === 'vod' ? 'movie' : 'tv';
  if (seeded.has(type) || table === null) return;
  seeded.add(type);
  const ids = items.map((item) => (isRecord(item) ? idOf(item.tmdb) || idOf(item.tmdb_id) : ''));
  tmdbMetadata().registerIds(ids, type);
}
