// OMDb lookups by title, cached per device under `omdb_cache` (a title OMDb does not know is
// cached as null, so each title costs at most one request). OMDb answers are outside text: only
// the string fields we use are kept, and a poster that is not an http(s) address is dropped.
import { configuration, type Configuration } from '../config/config';
import { providerFetch } from '../host/providerFetch';
import { isRecord } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';

export const OMDB_CACHE_KEY = 'omdb_cache';
export const OMDB_KEY_SETTING = 'omdb_key';
export const OMDB_DEFAULT_URL = 'https://www.omdbapi.com/';
export const OMDB_SAVE_DEBOUNCE_MS = 800;

export interface OmdbRecord {
  Response: string;
  Title?: string;
  Genre?: string;
  imdbRating?: string;
  Plot?: string;
  Year?: string;
  Poster?: string;
}

const TEXT_FIELDS = ['Response', 'Title', 'Genre', 'imdbRating', 'Plot', 'Year'] as const;

export function isWebAddress(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const trimmed = value.trim();
  return trimmed.startsWith('http://') || trimmed.startsWith('https://');
}

/** The fields we read of an OMDb answer, as text; null when the answer is not an object. */
export function cleanRecord(value: unknown): OmdbRecord | null {
  if (!isRecord(value)) return null;
  const record: Record<string, string> = {};
  for (const field of TEXT_FIELDS) {
    if (typeof value[field] === 'string') record[field] = value[field];
  }
  if (isWebAddress(value.Poster)) record.Poster = value.Poster.trim();
  record.Response = record.Response ?? '';
  return record as unknown as OmdbRecord;
}

/** `imdbRating` as a number from 0 to 10; null for "N/A", garbage or out-of-range values. */
export function omdbRating(record: OmdbRecord | null | undefined): number | null {
  const text = record?.imdbRating;
  if (typeof text !== 'string' || !/^\s*\d+(\.\d+)?\s*$/.test(text)) return null;
  const value = parseFloat(text);
  return value >= 0 && value <= 10 ? value : null;
}

/** The viewer's own key, else the configured one, else "". */
export function omdbKey(store: KeyValueStore = settings, config: Configuration = configuration()): string {
  const own = (store.get(OMDB_KEY_SETTING) ?? '').trim();
  return own !== '' ? own : config.OMDB_KEY;
}

/**
 * The title OMDb is asked for: parenthesised parts removed, and a leading SE, UK, US, AR, DE, FR
 * or EX marker ("UK | ", "de-") dropped. Other service prefixes stay.
 */
export function cleanOmdbTitle(title: string): string {
  return title
    .replace(/\s*\(.*?\)\s*/g, '')
    .replace(/^(SE|UK|US|AR|DE|FR|EX)\s*[|-]\s*/i, '')
    .trim();
}

export interface OmdbDependencies {
  store: KeyValueStore;
  config: () => Configuration;
  fetchText: (address: string) => Promise<string>;
  setTimer: (callback: () => void, delayMs: number) => unknown;
  clearTimer: (timer: unknown) => void;
}

async function fetchTextOf(address: string): Promise<string> {
  const response = await providerFetch(address);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.text();
}

/** The OMDb cache of one page and its lookups. Runs on the page's thread. */
export class OmdbClient {
  private cache: Map<string, OmdbRecord | null> | null = null;
  private readonly pending = new Map<string, Promise<OmdbRecord | null>>();
  private saveTimer: unknown = null;

  constructor(private readonly deps: OmdbDependencies) {}

  key(): string {
    return omdbKey(this.deps.store, this.deps.config());
  }

  private entries(): Map<string, OmdbRecord | null> {
    if (this.cache === null) {
      this.cache = new Map();
      const stored = this.deps.store.getObject<Record<string, unknown>>(OMDB_CACHE_KEY);
      for (const title of Object.keys(stored)) {
        const value = stored[title];
        if (value === null) this.cache.set(title, null);
        else {
          const record = cleanRecord(value);
          if (record) this.cache.set(title, record);
        }
      }
    }
    return this.cache;
  }

  private address(title: string, key: string): string {
    const configured = this.deps.config().OMDB_URL;
    const base = isWebAddress(configured) ? configured.trim() : OMDB_DEFAULT_URL;
    return `${base}?t=${encodeURIComponent(title)}&apikey=${encodeURIComponent(key)}`;
  }

  /** The record of a title, null when OMDb does not know it, when there is no key or on failure. */
  async omdb(title: unknown): Promise<OmdbRecord | null> {
    const key = this.key();
    if (key === '' || typeof title !== 'string' || title.trim() === '') return null;
    const clean = cleanOmdbTitle(title);
    if (clean === '') return null;
    const cache = this.entries();
    if (cache.has(clean)) return cache.get(clean)!;
    const running = this.pending.get(clean);
    if (running) return running;
    const lookup = this.request(clean, key).finally(() => this.pending.delete(clean));
    this.pending.set(clean, lookup);
    return lookup;
  }

  private async request(clean: string, key: string): Promise<OmdbRecord | null> {
    let answer: unknown;
    try {
      answer = JSON.parse(await this.deps.fetchText(this.address(clean, key)));
    } catch {
      return null; // not cached: asked again next time
    }
    if (!isRecord(answer)) return null;
    const record = cleanRecord(answer);
    this.entries().set(clean, record && record.Response === 'True' ? record : null);
    this.oCacheSave();
    return this.entries().get(clean)!;
  }

  /** Schedules a save of the whole cache 800 ms after the last call. */
  oCacheSave(): void {
    if (this.saveTimer !== null) this.deps.clearTimer(this.saveTimer);
    this.saveTimer = this.deps.setTimer(() => {
      this.saveTimer = null;
      this.saveNow();
    }, OMDB_SAVE_DEBOUNCE_MS);
  }

  /** Writes the cache; on a full store the older half goes and the write is tried once more. */
  saveNow(): void {
    const cache = this.entries();
    if (this.deps.store.set(OMDB_CACHE_KEY, JSON.stringify(Object.fromEntries(cache)))) return;
    const drop = [...cache.keys()].slice(0, Math.floor(cache.size / 2));
    for (const title of drop) cache.delete(title);
    this.deps.store.set(OMDB_CACHE_KEY, JSON.stringify(Object.fromEntries(cache)));
  }
}

let shared: OmdbClient | null = null;

/** The page's OMDb client. */
export function omdbClient(): OmdbClient {
  shared ??= new OmdbClient({
    store: settings,
    config: configuration,
    fetchText: fetchTextOf,
    setTimer: (callback, delayMs) => setTimeout(callback, delayMs),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  });
  return shared;
}

export function omdb(title: unknown): Promise<OmdbRecord | null> {
  return omdbClient().omdb(title);
}

export function oCacheSave(): void {
  omdbClient().oCacheSave();
}
