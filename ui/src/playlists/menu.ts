// What the playlists menu of the browse screen does to the saved playlists: switch, rename, set
// or remove a guide address, delete, add. The menu itself (drawing, cloud push, reload) is the
// browse screen's; every function here only changes the store and says what the screen must do.
import { settings, type KeyValueStore } from '../store/store';
import {
  MAX_PLAYLISTS,
  activePlaylist,
  dropCatalogueCache,
  isM3URecord,
  newPlaylistId,
  playlistLabel,
  readPlaylists,
  writePlaylists,
  type PlaylistRecord,
} from './playlists';

const ACTIVE_KEY = 'iptv_active_playlist';

export interface MenuEntry {
  record: PlaylistRecord;
  /** Record id (records without one get one when the menu is built). */
  id: string;
  label: string;
  active: boolean;
}

/** The menu's rows in list order. Records saved without an id get one, so every row can act. */
export function menuEntries(store: KeyValueStore = settings): MenuEntry[] {
  const list = readPlaylists(store);
  if (list.some((record) => !record.id)) {
    for (const record of list) record.id ||= newPlaylistId();
    writePlaylists(list, store);
  }
  const activeId = activePlaylist(store)?.id;
  return list.map((record) => ({
    record,
    id: record.id!,
    label: playlistLabel(record),
    active: record.id === activeId,
  }));
}

/** False once five playlists are saved: the menu then says "Maximum 5 playlists reached.". */
export function canAddPlaylist(store: KeyValueStore = settings): boolean {
  return readPlaylists(store).length < MAX_PLAYLISTS;
}

/** "Add a playlist": the sign-in screen opens in add mode. */
export function openAddMode(store: KeyValueStore = settings): void {
  store.set('iptv_addmode', '1');
  store.set('iptv_change_list', '1');
}

/** Makes a record active: provider keys copied, the old provider's catalogue cache dropped. */
export function switchPlaylist(record: PlaylistRecord, store: KeyValueStore = settings): void {
  store.set(ACTIVE_KEY, record.id ?? '');
  store.set('iptv_url', record.url ?? '');
  store.set('iptv_user', record.user ?? '');
  store.set('iptv_pass', record.pass ?? '');
  dropCatalogueCache(store);
}

/** Stores a non-empty trimmed name; answers whether anything changed. */
export function renamePlaylist(id: string, name: string, store: KeyValueStore = settings): boolean {
  const trimmed = name.trim();
  if (trimmed === '') return false;
  const list = readPlaylists(store);
  const record = list.find((each) => each.id === id);
  if (!record) return false;
  record.name = trimmed;
  return writePlaylists(list, store);
}

/**
 * Sets a record's XMLTV guide address (an empty text removes it) and drops the stored guide.
 * Answers true when the record is the active one: the screen must then forget the guide it holds.
 */
export function setGuideAddress(id: string, address: string, store: KeyValueStore = settings): boolean {
  const list = readPlaylists(store);
  const record = list.find((each) => each.id === id);
  if (!record) return false;
  const trimmed = address.trim();
  if (trimmed === '') delete record.epgUrl;
  else record.epgUrl = trimmed;
  writePlaylists(list, store);
  store.remove('epg_xmltv');
  return activePlaylist(store)?.id === id;
}

/** What the screen does after a delete: redraw the menu, reload with the new active playlist,
 * or open the sign-in screen in add mode (the last playlist is gone). */
export type DeleteOutcome = 'rebuild' | 'switched' | 'add-mode';

export function deletePlaylist(id: string, store: KeyValueStore = settings): DeleteOutcome {
  const wasActive = activePlaylist(store)?.id === id;
  const list = readPlaylists(store).filter((record) => record.id !== id);
  writePlaylists(list, store);
  if (!wasActive) return 'rebuild';
  if (list.length > 0) {
    switchPlaylist(list[0]!, store);
    return 'switched';
  }
  // Keeping the deleted account's keys would bring it back: cancelling add mode returns to the
  // browse screen, which adopts any signed-in account missing from the list.
  store.remove(ACTIVE_KEY);
  store.remove('iptv_url');
  store.remove('iptv_user');
  store.remove('iptv_pass');
  dropCatalogueCache(store);
  openAddMode(store);
  return 'add-mode';
}

/**
 * An Xtream sign-in from before saved playlists existed becomes a record ("<user> @ <host:port>"),
 * active when no active id is stored. Skipped with cloud sync (which restores the account's own
 * list) and when five playlists are saved already.
 */
export function adoptOlderSignIn(cloudSync: boolean, store: KeyValueStore = settings, nowMs = Date.now()): boolean {
  if (cloudSync) return false;
  const url = store.get('iptv_url') ?? '';
  const user = store.get('iptv_user') ?? '';
  if (url === '' || user === '') return false;
  const list = readPlaylists(store);
  const known = list.some((record) => !isM3URecord(record) && record.url === url && (record.user ?? '') === user);
  if (known || list.length >= MAX_PLAYLISTS) return false;
  const hostWithPort = url
    .trim()
    .replace(/^https?:\/\//i, '')
    .split('/')[0]!;
  const record: PlaylistRecord = {
    id: `pl_${nowMs}`,
    name: hostWithPort ? `${user} @ ${hostWithPort}` : user,
    url,
    user,
    pass: store.get('iptv_pass') ?? '',
  };
  list.push(record);
  if (!writePlaylists(list, store)) return false;
  if ((store.get(ACTIVE_KEY) ?? '') === '') store.set(ACTIVE_KEY, record.id!);
  return true;
}
