// Saved playlists: the records kept in `iptv_playlists`, which one is active, and every change
// made to them from the sign-in screen and the playlists menu. The active record's url, user and
// pass are copied to the provider keys every other screen reads.
import { displayHost } from '../provider/addresses';
import { isRecord } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';

export interface PlaylistRecord {
  id?: string;
  name?: string;
  /** Xtream: base address. M3U: the playlist link, or "m3u://<id>" for an uploaded file. */
  url?: string;
  user?: string;
  pass?: string;
  /** "m3u" on M3U records; absent on Xtream records. */
  source_type?: string;
  m3u_url?: string;
  m3u_text?: string;
  epgUrl?: string;
  [field: string]: unknown;
}

export const MAX_PLAYLISTS = 5;
export const MAX_PLAYLISTS_TEXT = 'Maximum 5 playlists reached.';
export const FALLBACK_M3U_NAME = 'M3U playlist';
export const UPLOADED_PREFIX = 'm3u://';

const PLAYLISTS_KEY = 'iptv_playlists';
const ACTIVE_KEY = 'iptv_active_playlist';

/** Clock and dice, replaceable in tests. */
export interface IdSource {
  now(): number;
  random(): number;
}

const systemIds: IdSource = { now: () => Date.now(), random: () => Math.random() };

/** A new record id: "pl_<ms>_<0…9999>". */
export function newPlaylistId(ids: IdSource = systemIds): string {
  return `pl_${ids.now()}_${Math.floor(ids.random() * 10_000)}`;
}

export function readPlaylists(store: KeyValueStore = settings): PlaylistRecord[] {
  return store.getArray<unknown>(PLAYLISTS_KEY).filter(isRecord) as PlaylistRecord[];
}

/** Stores the list; false when the settings store refused it (capacity). */
export function writePlaylists(list: readonly PlaylistRecord[], store: KeyValueStore = settings): boolean {
  return store.setJson(PLAYLISTS_KEY, list);
}

export function activePlaylistId(store: KeyValueStore = settings): string {
  return store.get(ACTIVE_KEY) ?? '';
}

/**
 * The active record: by the stored active id, else the record whose url is the provider address
 * (older installs that never stored an id).
 */
export function activePlaylist(store: KeyValueStore = settings): PlaylistRecord | undefined {
  const list = readPlaylists(store);
  const id = activePlaylistId(store);
  const byId = id === '' ? undefined : list.find((record) => record.id === id);
  if (byId) return byId;
  const address = store.get('iptv_url') ?? '';
  const user = store.get('iptv_user') ?? '';
  return address === '' ? undefined : list.find((record) => record.url === address && (record.user ?? '') === user);
}

export function isM3URecord(record: PlaylistRecord): boolean {
  return record.source_type === 'm3u';
}

/** What the menu shows for a record: its name, else its user name, else its address. */
export function playlistLabel(record: PlaylistRecord): string {
  return textOf(record.name) || textOf(record.user) || textOf(record.url);
}

/** "<user> @ <host>" (host without port), or the user name alone when no host can be taken. */
export function xtreamDefaultName(user: string, address: string): string {
  const host = displayHost(address);
  return host ? `${user} @ ${host}` : user;
}

/** Last path segment of the link (when under 40 characters, else "Playlist") and " @ <host>". */
export function m3uLinkDefaultName(link: string): string {
  try {
    const parsed = new URL(link.split('?')[0]!);
    const last =
      parsed.pathname
        .split('/')
        .filter((piece) => piece !== '')
        .pop() ?? '';
    const base = last !== '' && last.length < 40 ? last : 'Playlist';
    return parsed.hostname ? `${base} @ ${parsed.hostname}` : base;
  } catch {
    return FALLBACK_M3U_NAME;
  }
}

/** The file's name without a final .m3u, .m3u8 or .txt. */
export function fileDefaultName(fileName: string): string {
  const stripped = fileName.replace(/\.(m3u8?|txt)$/i, '').trim();
  return stripped || FALLBACK_M3U_NAME;
}

/** Drops the catalogue cache: it belongs to the previous provider. */
export function dropCatalogueCache(store: KeyValueStore = settings): void {
  store.removeWithPrefix('pc_');
}

function sameAccount(record: PlaylistRecord, url: string, user: string): boolean {
  return !isM3URecord(record) && (record.url ?? '') === url && (record.user ?? '') === user;
}

/** True when a saved Xtream record has this address and user name. */
export function hasXtreamRecord(url: string, user: string, store: KeyValueStore = settings): boolean {
  return readPlaylists(store).some((record) => sameAccount(record, url, user));
}

export type SaveOutcome = 'saved' | 'duplicate' | 'too-large' | 'limit';

export interface XtreamAccount {
  url: string;
  user: string;
  pass: string;
}

/**
 * Accepts a checked Xtream account ('limit' when it would be a sixth record): drops the old catalogue cache, leaves add mode, stores the
 * provider keys and the remember flag, and saves the record as the active one (an existing record
 * of the same account gets the new password).
 */
export function saveXtreamAccount(
  account: XtreamAccount,
  remember: boolean,
  store: KeyValueStore = settings,
  ids: IdSource = systemIds,
): SaveOutcome {
  const list = readPlaylists(store);
  let record = list.find((candidate) => sameAccount(candidate, account.url, account.user));
  if (record) {
    record.pass = account.pass;
    record.id ||= newPlaylistId(ids);
    record.name ||= xtreamDefaultName(account.user, account.url);
  } else {
    if (list.length >= MAX_PLAYLISTS) return 'limit';
    record = {
      id: newPlaylistId(ids),
      name: xtreamDefaultName(account.user, account.url),
      url: account.url,
      user: account.user,
      pass: account.pass,
    };
    list.push(record);
  }
  dropCatalogueCache(store);
  // A full store cannot refuse the sign-in itself: the provider keys are a few bytes, and an
  // account missing from the list is adopted into it by the browse screen later.
  if (writePlaylists(list, store)) store.set(ACTIVE_KEY, record.id!);
  store.remove('iptv_addmode');
  store.set('iptv_url', account.url);
  store.set('iptv_user', account.user);
  store.set('iptv_pass', account.pass);
  store.set('iptv_remember', remember ? '1' : '0');
  return 'saved';
}

export interface M3USource {
  name: string;
  /** The playlist link, or null for an uploaded file. */
  link: string | null;
  /** The file's text; "" for a link. */
  text: string;
}

/**
 * Saves an M3U playlist as the active record. In add mode a duplicate (same link, or for a file
 * the same name) is refused. Nothing is changed unless the list could be stored.
 */
export function saveM3URecord(
  source: M3USource,
  options: { addMode: boolean; remember: boolean },
  store: KeyValueStore = settings,
  ids: IdSource = systemIds,
): SaveOutcome {
  const list = readPlaylists(store);
  const m3uRecords = list.filter(isM3URecord);
  if (options.addMode) {
    const duplicate = source.link
      ? m3uRecords.some((record) => record.m3u_url === source.link)
      : m3uRecords.some((record) => record.name === source.name);
    if (duplicate) return 'duplicate';
  }
  let record = source.link ? m3uRecords.find((candidate) => candidate.m3u_url === source.link) : undefined;
  if (!record) {
    if (list.length >= MAX_PLAYLISTS) return 'limit';
    record = { id: newPlaylistId(ids), source_type: 'm3u' };
    list.push(record);
  }
  record.id ||= newPlaylistId(ids);
  record.name = source.name;
  record.m3u_url = source.link ?? '';
  record.url = source.link ?? `${UPLOADED_PREFIX}${record.id}`;
  record.user = '';
  record.pass = '';
  record.m3u_text = source.link ? '' : source.text;
  if (!writePlaylists(list, store)) {
    // The old provider's catalogue cache is about to be dropped anyway; its room may be enough.
    dropCatalogueCache(store);
    if (!writePlaylists(list, store)) return 'too-large';
  }
  store.set(ACTIVE_KEY, record.id);
  dropCatalogueCache(store);
  store.set('iptv_url', record.url);
  store.set('iptv_user', '');
  store.set('iptv_pass', '');
  store.set('iptv_remember', options.remember ? '1' : '0');
  store.remove('iptv_addmode');
  return 'saved';
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}
