// The favourites map (`iptv_favs`): favourite key to a stored item. A show is always kept as a
// small show record, keyed by its series id, so favouriting an episode favours the whole show.
import { idText, isRecord, type CatalogueItem } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';

export const FAVOURITES_KEY = 'iptv_favs';
/** Where a favourites map that could not be read is kept before a toggle writes a new one. */
export const FAVOURITES_BACKUP_KEY = 'iptv_favs_unreadable';

export type FavouritesMap = Record<string, CatalogueItem>;

/** Filters of the Favourites section, in the order the category list shows them. */
export const FAVOURITE_FILTERS: ReadonlyArray<{ id: string; label: string }> = [
  { id: 'all', label: 'All Favourites' },
  { id: 'live', label: '📺 Channels' },
  { id: 'vod', label: '🎬 Movies' },
  { id: 'series', label: '📁 TV Shows' },
];

/** `series_id`, else `stream_id`, else `num`, as text; "" when the item has none. */
export function favKey(item: CatalogueItem): string {
  return nonEmptyId(item.series_id) || nonEmptyId(item.stream_id) || nonEmptyId(item.num);
}

/**
 * The map as stored. Keys come from provider and synced data, so the map has no prototype: a key
 * such as "__proto__" is an entry like any other. A map that does not parse reads as empty.
 */
export function readFavourites(store: KeyValueStore = settings): FavouritesMap {
  return readStored(store).map;
}

/** The stored map, and the stored text when it could not be read as a map (null otherwise). */
function readStored(store: KeyValueStore): { map: FavouritesMap; unreadableText: string | null } {
  const map = Object.create(null) as FavouritesMap;
  const text = store.get(FAVOURITES_KEY);
  if (text === null) return { map, unreadableText: null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { map, unreadableText: text };
  }
  if (!isRecord(parsed)) return { map, unreadableText: text };
  for (const key of Object.keys(parsed)) {
    const value = parsed[key];
    if (isRecord(value)) map[key] = value as CatalogueItem;
  }
  return { map, unreadableText: null };
}

export function isFav(item: CatalogueItem, store: KeyValueStore = settings): boolean {
  const key = favKey(item);
  return key !== '' && Object.prototype.hasOwnProperty.call(readFavourites(store), key);
}

/** The record a show is favourited as. */
export function showRecord(item: CatalogueItem): CatalogueItem {
  const name = firstText(item.series_name, item.name, item.title);
  const image = firstText(item.cover, item._cover, item.stream_icon);
  return {
    series_id: item.series_id,
    series_name: name,
    name,
    cover: image,
    stream_icon: image,
    _section: 'series',
  };
}

/**
 * Adds or removes the item; answers the state the store now holds (true when a favourite), so a
 * refused write answers the old state. `openSection` is used when the item carries no
 * `_section`. An item without a key is never a favourite. A stored map that cannot be read is
 * kept under FAVOURITES_BACKUP_KEY before the new map replaces it.
 */
export function togFav(item: CatalogueItem, openSection: string, store: KeyValueStore = settings): boolean {
  const key = favKey(item);
  if (key === '') return false;
  const { map, unreadableText } = readStored(store);
  const wasFavourite = Object.prototype.hasOwnProperty.call(map, key);
  if (unreadableText !== null && !store.set(FAVOURITES_BACKUP_KEY, unreadableText)) return wasFavourite;
  if (wasFavourite) {
    delete map[key];
  } else {
    const section = sectionOf(item, openSection);
    map[key] = section === 'series' ? showRecord(item) : ({ ...item, _section: section } as CatalogueItem);
  }
  return store.setJson(FAVOURITES_KEY, map) ? !wasFavourite : wasFavourite;
}

/** Drops episode-level show favourites of older data; writes only when something went. */
export function cleanOldFavourites(store: KeyValueStore = settings): void {
  const map = readFavourites(store);
  let removed = false;
  for (const key of Object.keys(map)) {
    const item = map[key]!;
    if (item._section === 'series' && key !== idText(item.series_id)) {
      delete map[key];
      removed = true;
    }
  }
  if (removed) store.setJson(FAVOURITES_KEY, map);
}

/**
 * The favourites of one filter (`all`, `live`, `vod`, `series`) in the map's order: JavaScript
 * objects already list whole-number keys first, ascending, then the others as added.
 */
export function favouritesList(filter: string, store: KeyValueStore = settings): CatalogueItem[] {
  const items = Object.values(readFavourites(store));
  return filter === 'all' ? items : items.filter((item) => item._section === filter);
}

function nonEmptyId(value: unknown): string {
  return idText(value);
}

/** The item's own `_section`, else the given one. */
export function sectionOf(item: CatalogueItem, fallback: string): string {
  const value: unknown = item._section;
  return typeof value === 'string' && value !== '' ? value : fallback;
}

export function firstText(...values: unknown[]): string {
  for (const value of values) {
    if (typeof value === 'string' && value !== '') return value;
  }
  return '';
}
