// The settings store (per device, survives restarts) and the session store (one run, survives
// page changes). Every read is defensive: a missing or unparsable value reads as the default.

/** Catalogue cache entries stay valid for one hour. */
export const CACHE_LIFETIME_MS = 3_600_000;
/** Length the history is cut to when the store is full. */
export const HISTORY_KEEP_WHEN_FULL = 60;

export interface StoreBackend {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  key(index: number): string | null;
  readonly length: number;
  clear(): void;
}

/** A string map with the read and write rules every screen follows. */
export class KeyValueStore {
  constructor(
    private readonly backend: () => StoreBackend,
    private readonly now: () => number = () => Date.now(),
  ) {}

  get(key: string): string | null {
    try {
      return this.backend().getItem(key);
    } catch {
      return null;
    }
  }

  /** Plain write; answers false when the store refused it (capacity). */
  set(key: string, value: string): boolean {
    try {
      this.backend().setItem(key, value);
      return true;
    } catch {
      return false;
    }
  }

  remove(key: string): void {
    try {
      this.backend().removeItem(key);
    } catch {
      // nothing to do: the key stays
    }
  }

  /** Reads JSON; absent or broken text reads as the default. */
  getJson<T>(key: string, fallback: T): T {
    const text = this.get(key);
    if (text === null) return fallback;
    try {
      const value = JSON.parse(text) as unknown;
      return value === null || value === undefined ? fallback : (value as T);
    } catch {
      return fallback;
    }
  }

  /** Reads a JSON array; anything that is not an array reads as the empty list. */
  getArray<T>(key: string): T[] {
    const value = this.getJson<unknown>(key, []);
    return Array.isArray(value) ? (value as T[]) : [];
  }

  /** Reads a JSON object; anything that is not a plain object reads as the empty object. */
  getObject<T extends object>(key: string): T {
    const value = this.getJson<unknown>(key, {});
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as T) : ({} as T);
  }

  setJson(key: string, value: unknown): boolean {
    return this.set(key, JSON.stringify(value));
  }

  /** Every key (a snapshot, so callers may remove while iterating). */
  keys(): string[] {
    const result: string[] = [];
    try {
      const backend = this.backend();
      for (let index = 0; index < backend.length; index++) {
        const key = backend.key(index);
        if (key !== null) result.push(key);
      }
    } catch {
      // an unreadable store has no keys
    }
    return result;
  }

  keysWithPrefix(prefix: string): string[] {
    return this.keys().filter((key) => key.startsWith(prefix));
  }

  removeWithPrefix(prefix: string): void {
    for (const key of this.keysWithPrefix(prefix)) this.remove(key);
  }

  clear(): void {
    try {
      this.backend().clear();
    } catch {
      for (const key of this.keys()) this.remove(key);
    }
  }

  /** Cache entry `pc_<name>` when present and at most one hour old. */
  pcGet<T>(name: string): T | undefined {
    const entry = this.getJson<{ v?: T; t?: number } | null>(`pc_${name}`, null);
    if (!entry || typeof entry !== 'object' || typeof entry.t !== 'number' || !('v' in entry)) return undefined;
    return this.now() - entry.t <= CACHE_LIFETIME_MS ? entry.v : undefined;
  }

  /** Writes a cache entry; a refused write is dropped (the data is fetched again next time). */
  pcSet(name: string, value: unknown): void {
    this.setJson(`pc_${name}`, { v: value, t: this.now() });
  }

  /**
   * Protected write for data that matters (history, recommendation signal): on a full store it
   * gives up the OMDb cache, then the older history, before it reports false.
   */
  lsSet(key: string, value: string): boolean {
    if (this.set(key, value)) return true;
    this.remove('omdb_cache');
    if (this.set(key, value)) return true;
    if (key === 'iptv_history') {
      // Writing the history itself: cutting the stored copy would be overwritten by this very
      // write, so the value being written is what gets cut.
      const entries = parseArray(value);
      if (entries && entries.length > HISTORY_KEEP_WHEN_FULL) {
        return this.set(key, JSON.stringify(entries.slice(0, HISTORY_KEEP_WHEN_FULL)));
      }
      return false;
    }
    const history = this.getArray<unknown>('iptv_history');
    if (history.length > HISTORY_KEEP_WHEN_FULL) {
      this.set('iptv_history', JSON.stringify(history.slice(0, HISTORY_KEEP_WHEN_FULL)));
    }
    return this.set(key, value);
  }

  /** The player's protected write: only the OMDb cache is given up. */
  playerSet(key: string, value: string): boolean {
    if (this.set(key, value)) return true;
    this.remove('omdb_cache');
    return this.set(key, value);
  }
}

function parseArray(text: string): unknown[] | null {
  try {
    const value = JSON.parse(text) as unknown;
    return Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

/** The settings store of this device. */
export const settings = new KeyValueStore(() => window.localStorage);
/** The session store of this run. */
export const session = new KeyValueStore(() => window.sessionStorage);
