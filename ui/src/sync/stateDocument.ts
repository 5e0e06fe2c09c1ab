// A profile's state document: what of the settings store travels to the cloud, how it is read
// back from a document that may hold anything, and the merge that loses nothing on either side.
// Pure functions over a store; the page thread calls them.
import { HISTORY_KEY, HISTORY_LIMIT, SIGNAL_KEY, SIGNAL_LIMIT, historyIdentity, historyKey } from '../library/history';
import { FAVOURITES_KEY } from '../library/favourites';
import { isRecord } from '../provider/types';
import type { KeyValueStore } from '../store/store';

export interface StateDocument {
  history: Array<Record<string, unknown>> | null;
  recsHist: Array<Record<string, unknown>> | null;
  favs: Record<string, Record<string, unknown>> | null;
  finished: Record<string, string>;
  finishedSeries: Record<string, string>;
  resume: Record<string, string>;
  prefs: Record<string, string>;
}

/** Settings that travel with the profile, by name. */
export const SYNCED_SETTINGS: readonly string[] = [
  'iptv_locale_prefixes',
  'iptv_view',
  'nav_section',
  'foryou_type',
  'foryou_disliked',
  'foryou_neverask',
  'foryou_recd',
  'iptv_epg_map',
];
/** Settings that travel with the profile, by prefix. */
export const SYNCED_PREFIXES: readonly string[] = ['catOrder_', 'nav_cat_', 'foryou_seeds_', 'foryou_asked_'];

/** Keys that belong to one profile besides the synced settings; dropped when the profile changes. */
export const PROFILE_KEYS: readonly string[] = [
  HISTORY_KEY,
  SIGNAL_KEY,
  FAVOURITES_KEY,
  'iptv_playlists',
  'iptv_active_playlist',
  'iptv_url',
  'iptv_user',
  'iptv_pass',
  'iptv_remember',
  'iptv_is_kids',
  'iptv_kids_langs',
];
export const PROFILE_PREFIXES: readonly string[] = ['w_', 'ws_', 'r_', 'pc_'];

/** Longest id or setting name taken from a document; longer ones are not ids of this system. */
const MAX_NAME_CHARS = 200;

export function isSyncedSetting(key: string): boolean {
  return SYNCED_SETTINGS.includes(key) || SYNCED_PREFIXES.some((prefix) => key.startsWith(prefix) && key !== prefix);
}

function parsedList(store: KeyValueStore, key: string): Array<Record<string, unknown>> | null {
  const text = store.get(key);
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as unknown;
    return Array.isArray(value) ? value.filter(isRecord) : null;
  } catch {
    return null;
  }
}

function parsedMap(store: KeyValueStore, key: string): Record<string, Record<string, unknown>> | null {
  const text = store.get(key);
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as unknown;
    return isRecord(value) ? recordsOf(value) : null;
  } catch {
    return null;
  }
}

/** The document of what the store holds now (`collectLocalState`). */
export function collectLocalState(store: KeyValueStore): StateDocument {
  const document: StateDocument = {
    history: parsedList(store, HISTORY_KEY),
    recsHist: parsedList(store, SIGNAL_KEY),
    favs: parsedMap(store, FAVOURITES_KEY),
    finished: {},
    finishedSeries: {},
    resume: {},
    prefs: {},
  };
  for (const key of store.keys().sort()) {
    const value = store.get(key);
    if (value === null) continue;
    if (key.startsWith('ws_')) document.finishedSeries[key.slice(3)] = value;
    else if (key.startsWith('w_')) document.finished[key.slice(2)] = value;
    else if (key.startsWith('r_')) document.resume[key.slice(2)] = value;
    else if (isSyncedSetting(key)) document.prefs[key] = value;
  }
  return document;
}

/** Plain records of `value` (no prototype, so "__proto__" is a key like any other). */
function recordsOf(value: Record<string, unknown>): Record<string, Record<string, unknown>> {
  const map = Object.create(null) as Record<string, Record<string, unknown>>;
  for (const key of Object.keys(value)) {
    const entry = value[key];
    if (isRecord(entry)) map[key] = entry;
  }
  return map;
}

/** Text members of a document map with a usable name; anything else is dropped. */
function textsOf(value: unknown): Array<[string, string]> {
  if (!isRecord(value)) return [];
  const texts: Array<[string, string]> = [];
  for (const key of Object.keys(value)) {
    if (key === '' || key.length > MAX_NAME_CHARS) continue;
    const entry = value[key];
    if (typeof entry === 'string') texts.push([key, entry]);
    else if (typeof entry === 'number' && Number.isFinite(entry)) texts.push([key, String(entry)]);
  }
  return texts;
}

function watchedAt(entry: Record<string, unknown>): number {
  const value = Number(entry._watchedAt);
  return Number.isFinite(value) ? value : 0;
}

/**
 * Joins two history lists: one entry per watch identity (the later `_watchedAt` wins, the device's
 * on a tie), newest first, cut to `limit`. Device entries without any key are kept as they are;
 * document entries without one are dropped, as nothing could ever match them.
 */
export function joinHistory(
  device: ReadonlyArray<Record<string, unknown>>,
  document: ReadonlyArray<Record<string, unknown>>,
  limit: number,
): Array<Record<string, unknown>> {
  const byIdentity = new Map<string, Record<string, unknown>>();
  let keyless = 0;
  for (const entry of device) {
    const identity = historyKey(entry) === '' ? `\u0000${keyless++}` : historyIdentity(entry);
    const present = byIdentity.get(identity);
    if (!present || watchedAt(entry) > watchedAt(present)) byIdentity.set(identity, entry);
  }
  for (const entry of document) {
    if (historyKey(entry) === '') continue;
    const identity = historyIdentity(entry);
    const present = byIdentity.get(identity);
    if (!present || watchedAt(entry) > watchedAt(present)) byIdentity.set(identity, entry);
  }
  // A stable sort keeps the device's order among entries of the same time.
  return [...byIdentity.values()].sort((left, right) => watchedAt(right) - watchedAt(left)).slice(0, limit);
}

function documentList(value: unknown): Array<Record<string, unknown>> {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

function storedNumber(text: string | null): number {
  const value = Number.parseFloat(text ?? '');
  return Number.isFinite(value) ? value : 0;
}

/**
 * Merges a pulled document into the store (`mergeIntoLocal`) and answers whether anything local
 * changed. `document` is whatever the backend held: members that are missing or of the wrong type
 * are skipped, unknown members ignored, and nothing the device holds is ever removed except a
 * resume point of something now finished.
 */
export function mergeIntoLocal(store: KeyValueStore, document: unknown): boolean {
  if (!isRecord(document)) return false;
  let changed = false;
  const writeIfDifferent = (key: string, text: string) => {
    if (store.get(key) === text) return;
    if (store.lsSet(key, text)) changed = true;
  };

  const lists: Array<[unknown, string, number]> = [
    [document.history, HISTORY_KEY, HISTORY_LIMIT],
    [document.recsHist, SIGNAL_KEY, SIGNAL_LIMIT],
  ];
  for (const [value, key, limit] of lists) {
    const incoming = documentList(value);
    if (incoming.length === 0) continue;
    const device = parsedList(store, key);
    // An unreadable device list is kept as it is instead of being replaced.
    if (device === null && store.get(key) !== null) continue;
    writeIfDifferent(key, JSON.stringify(joinHistory(device ?? [], incoming, limit)));
  }

  if (isRecord(document.favs)) {
    const incoming = recordsOf(document.favs);
    const deviceText = store.get(FAVOURITES_KEY);
    const device = parsedMap(store, FAVOURITES_KEY);
    if (Object.keys(incoming).length > 0 && (deviceText === null || device !== null)) {
      const union = Object.create(null) as Record<string, Record<string, unknown>>;
      Object.assign(union, device ?? {});
      for (const key of Object.keys(incoming)) {
        if (key !== '' && !Object.prototype.hasOwnProperty.call(union, key)) union[key] = incoming[key]!;
      }
      writeIfDifferent(FAVOURITES_KEY, JSON.stringify(union));
    }
  }

  for (const [member, prefix] of [
    [document.finished, 'w_'],
    [document.finishedSeries, 'ws_'],
  ] as const) {
    for (const [id, value] of textsOf(member)) {
      if (store.get(prefix + id) === null && store.set(prefix + id, value)) changed = true;
    }
  }

  for (const [id, value] of textsOf(document.resume)) {
    const incoming = Number.parseFloat(value);
    if (!Number.isFinite(incoming) || store.get(`w_${id}`) === '1') continue;
    if (incoming > storedNumber(store.get(`r_${id}`)) && store.set(`r_${id}`, String(incoming))) changed = true;
  }
  // Finished wins: a position left over from before the end is no place to resume from.
  for (const key of store.keysWithPrefix('r_')) {
    if (store.get(`w_${key.slice(2)}`) === '1') {
      store.remove(key);
      changed = true;
    }
  }

  for (const [key, value] of textsOf(document.prefs)) {
    if (!isSyncedSetting(key)) continue;
    if (store.get(key) === null && store.set(key, value)) changed = true;
  }
  return changed;
}

/** Drops every key that belongs to the profile the device holds (`clearLocalState`). */
export function clearLocalState(store: KeyValueStore): void {
  for (const key of store.keys()) {
    if (PROFILE_KEYS.includes(key) || PROFILE_PREFIXES.some((prefix) => key.startsWith(prefix)) || isSyncedSetting(key))
      store.remove(key);
  }
}
