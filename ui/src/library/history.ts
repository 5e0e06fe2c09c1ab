// The visible watch history (`iptv_history`, newest first, 200 entries) and the recommendation
// signal (`iptv_recs_hist`, newest first, 300 entries) that feeds personal recommendations and
// survives clearing the history. Entries keep only a few fields so the settings store stays small.
import { ownPlayableAddress } from '../provider/addresses';
import { idText, isRecord, type CatalogueItem } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';
import { firstText } from './favourites';

export const HISTORY_KEY = 'iptv_history';
export const SIGNAL_KEY = 'iptv_recs_hist';
export const SIGNAL_SEEDED_KEY = 'iptv_recs_hist_init';
export const HISTORY_LIMIT = 200;
export const SIGNAL_LIMIT = 300;
export const DAY_MS = 86_400_000;

/** A history or signal entry: the lean fields of the played item plus `_section`, `_watchedAt`. */
export type HistoryEntry = CatalogueItem & { _watchedAt?: number };

const LEAN_FIELDS = [
  'stream_id',
  'series_id',
  'num',
  'title',
  'name',
  'series_name',
  'stream_icon',
  'cover',
  '_cover',
  '_ext',
  '_genre',
  'category_id',
  'rating',
  'rating_5based',
  // The request headers an item's own address needs (M3U channels); the address itself is below.
  'stream_options',
] as const;

/**
 * The entry kept for an item played as `section` at `watchedAtMs`. Besides the lean fields it
 * keeps what a replay needs to reach the same stream: the container a film played in (as `_ext`,
 * else the replay would guess "ts") and the item's own address (M3U entries have no provider id
 * an address could be built from).
 */
export function leanHist(item: CatalogueItem, section: string, watchedAtMs: number): HistoryEntry {
  const entry: Record<string, unknown> = {};
  for (const field of LEAN_FIELDS) {
    const value = item[field];
    if (value !== undefined && value !== null) entry[field] = value;
  }
  const container = firstText(item.container_extension, item._ext);
  if (container !== '') entry._ext = container;
  const ownAddress = ownPlayableAddress(item);
  if (ownAddress !== null) entry.url = ownAddress;
  entry._section = section;
  entry._watchedAt = watchedAtMs;
  return entry as HistoryEntry;
}

/** `stream_id`, else `series_id`, `num`, `title`, `name`, as text. */
export function historyKey(entry: CatalogueItem): string {
  return (
    idText(entry.stream_id) ||
    idText(entry.series_id) ||
    idText(entry.num) ||
    firstText(entry.title) ||
    firstText(entry.name)
  );
}

/**
 * What makes two history or signal entries the same watch, on this device and across devices:
 * the history key and the section. Recording, seeding and the cloud merge all use it.
 */
export function historyIdentity(entry: CatalogueItem): string {
  const section: unknown = entry._section;
  return `${historyKey(entry)}|${typeof section === 'string' ? section : ''}`;
}

function sameWatch(left: CatalogueItem, right: CatalogueItem): boolean {
  return historyIdentity(left) === historyIdentity(right);
}

export function readHistory(store: KeyValueStore = settings): HistoryEntry[] {
  return store.getArray<unknown>(HISTORY_KEY).filter(isRecord) as HistoryEntry[];
}

export function readSignal(store: KeyValueStore = settings): HistoryEntry[] {
  return store.getArray<unknown>(SIGNAL_KEY).filter(isRecord) as HistoryEntry[];
}

/** Puts `entry` first in `list` without its earlier copies, cut to `limit`. */
function promote(list: HistoryEntry[], entry: HistoryEntry, limit: number): HistoryEntry[] {
  const kept = list.filter((existing) => !sameWatch(existing, entry));
  kept.unshift(entry);
  return kept.slice(0, limit);
}

/** Records a watch at play time in the history and in the recommendation signal. */
export function addHist(
  item: CatalogueItem,
  section: string,
  store: KeyValueStore = settings,
  nowMs: number = Date.now(),
): HistoryEntry {
  const entry = leanHist(item, section, nowMs);
  store.lsSet(HISTORY_KEY, JSON.stringify(promote(readHistory(store), entry, HISTORY_LIMIT)));
  pushSignal(entry, store);
  return entry;
}

export function pushSignal(entry: HistoryEntry, store: KeyValueStore = settings): void {
  store.lsSet(SIGNAL_KEY, JSON.stringify(promote(readSignal(store), entry, SIGNAL_LIMIT)));
}

/** Once per device: the signal starts with everything already in the history. */
export function seedSignal(store: KeyValueStore = settings): void {
  if (store.get(SIGNAL_SEEDED_KEY) !== null) return;
  const signal = readSignal(store);
  const present = new Set(signal.map(historyIdentity));
  for (const entry of readHistory(store)) {
    const key = historyIdentity(entry);
    if (present.has(key)) continue;
    present.add(key);
    signal.push(entry);
  }
  // Marked done only once the seeded signal is stored; a refused write is tried again next start.
  if (store.lsSet(SIGNAL_KEY, JSON.stringify(signal.slice(0, SIGNAL_LIMIT)))) store.set(SIGNAL_SEEDED_KEY, '1');
}

/** Filters of the History section's filter row. */
export type HistoryFilter = 'all' | 'series' | 'vod';

export const HISTORY_FILTERS: ReadonlyArray<{ id: HistoryFilter; label: string }> = [
  { id: 'all', label: 'All' },
  { id: 'series', label: '📁 Shows' },
  { id: 'vod', label: '🎬 Movies' },
];

/**
 * The History section's list: filtered, and each show's entries rolled up into one show card
 * (at the place of its newest entry). The stored history is not changed.
 */
export function historyView(history: readonly HistoryEntry[], filter: HistoryFilter): HistoryEntry[] {
  const shown: HistoryEntry[] = [];
  const seenShows = new Set<string>();
  for (const entry of history) {
    if (filter !== 'all' && entry._section !== filter) continue;
    const seriesId = idText(entry.series_id);
    if (entry._section === 'series' && seriesId !== '') {
      if (seenShows.has(seriesId)) continue;
      seenShows.add(seriesId);
      const name = firstText(entry.series_name, entry.name, entry.title);
      const image = firstText(entry._cover, entry.cover, entry.stream_icon);
      const card: HistoryEntry = {
        series_id: entry.series_id,
        series_name: name,
        name,
        cover: image,
        stream_icon: image,
        _cover: image,
        _section: 'series',
        _watchedAt: entry._watchedAt,
      };
      if (entry._genre !== undefined) card._genre = entry._genre;
      if (entry.category_id !== undefined) card.category_id = entry.category_id;
      shown.push(card);
      continue;
    }
    shown.push(entry);
  }
  return shown;
}

/** True for a History show card (what "✕" removes all episodes of). */
export function isShowCard(card: CatalogueItem): boolean {
  return card._section === 'series' && idText(card.series_id) !== '';
}

/**
 * Deletes a History card: a show card takes every "series" entry of its show, anything else
 * every entry with the same history key whatever its section. Plain write.
 */
export function deleteHistoryCard(card: CatalogueItem, store: KeyValueStore = settings): void {
  const history = readHistory(store);
  let kept: HistoryEntry[];
  if (isShowCard(card)) {
    const seriesId = idText(card.series_id);
    kept = history.filter((entry) => !(entry._section === 'series' && idText(entry.series_id) === seriesId));
  } else {
    const key = historyKey(card);
    kept = history.filter((entry) => historyKey(entry) !== key);
  }
  store.setJson(HISTORY_KEY, kept);
}

export type ClearRange = 'session' | 'day' | 'week' | 'everything';

export const CLEAR_OPTIONS: ReadonlyArray<{ range: ClearRange; label: string }> = [
  { range: 'session', label: 'This session' },
  { range: 'day', label: 'Last 24 hours' },
  { range: 'week', label: 'Last 7 days' },
  { range: 'everything', label: 'Everything' },
];

/**
 * Removes the entries watched since a moment (the session's start, a day or a week ago), or all.
 * An entry without a time counts as time 0 and stays unless everything goes. Plain write.
 */
export function clearHistory(
  range: ClearRange,
  sessionStartMs: number,
  store: KeyValueStore = settings,
  nowMs: number = Date.now(),
): void {
  if (range === 'everything') {
    store.set(HISTORY_KEY, '[]');
    return;
  }
  const since = range === 'session' ? sessionStartMs : nowMs - (range === 'day' ? 1 : 7) * DAY_MS;
  const kept = readHistory(store).filter((entry) => watchedAt(entry) < since);
  store.setJson(HISTORY_KEY, kept);
}

function watchedAt(entry: HistoryEntry): number {
  const value = Number(entry._watchedAt);
  return Number.isFinite(value) ? value : 0;
}
