// Saved playlists as cloud rows and back: the identity that finds duplicates, the row a local
// record becomes, and the records restored from a profile's rows. Pure; page thread.
import type { PlaylistRecord } from '../playlists/playlists';
import { isRecord } from '../provider/types';

/** A profile's playlist row as the backend stores it. */
export interface PlaylistRow {
  id?: string;
  sub_user_id?: string;
  name: string | null;
  source_type: 'xtream' | 'm3u';
  url: string | null;
  username: string | null;
  password: string | null;
  m3u_url: string | null;
  m3u_text: string | null;
  position: number;
  is_active: boolean;
}

export const EPG_MAP_KEY = 'iptv_epg_map';

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** "m|<m3u address, else address>|<name>" or "x|<address without trailing "/">|<user>". */
export function playlistIdentity(record: PlaylistRecord): string {
  if (record.source_type === 'm3u') return `m|${text(record.m3u_url) || text(record.url)}|${text(record.name)}`;
  return `x|${text(record.url).replace(/\/+$/, '')}|${text(record.user) || text(record.username)}`;
}

/** The list without later duplicates (the first of equal records wins). */
export function uniquePlaylists<T extends PlaylistRecord>(list: readonly T[]): T[] {
  const seen = new Set<string>();
  return list.filter((record) => {
    const identity = playlistIdentity(record);
    if (seen.has(identity)) return false;
    seen.add(identity);
    return true;
  });
}

/** The row of a local record at `position`. */
export function rowOfRecord(record: PlaylistRecord, position: number, activeId: string): PlaylistRow {
  const m3u = record.source_type === 'm3u';
  return {
    name: textOrNull(record.name),
    source_type: m3u ? 'm3u' : 'xtream',
    url: textOrNull(record.url),
    username: m3u ? null : textOrNull(record.user),
    password: m3u ? null : textOrNull(record.pass),
    m3u_url: m3u ? textOrNull(record.m3u_url) : null,
    m3u_text: m3u ? textOrNull(record.m3u_text) : null,
    position,
    is_active: activeId !== '' && record.id === activeId,
  };
}

/** Guide addresses of the records that have one, by playlist identity. */
export function guideAddressMap(list: readonly PlaylistRecord[]): Record<string, string> {
  const map: Record<string, string> = {};
  for (const record of list) {
    if (typeof record.epgUrl === 'string' && record.epgUrl !== '') map[playlistIdentity(record)] = record.epgUrl;
  }
  return map;
}

/** The local record a row restores to (id "pl_" + row id). */
export function recordOfRow(row: Record<string, unknown>): PlaylistRecord {
  const id = `pl_${text(row.id)}`;
  if (row.source_type === 'm3u') {
    return {
      id,
      name: text(row.name) || 'Playlist',
      source_type: 'm3u',
      m3u_url: text(row.m3u_url),
      m3u_text: text(row.m3u_text),
      url: text(row.url) || `m3u://${id}`,
      user: '',
      pass: '',
    };
  }
  return { id, name: text(row.name), url: text(row.url), user: text(row.username), pass: text(row.password) };
}

export interface RestoredPlaylists {
  list: PlaylistRecord[];
  active: PlaylistRecord;
}

/**
 * The device's list restored from a profile's rows (any order, any shape), guide addresses
 * attached from `epgMap`; null when no usable row is left.
 */
export function restoreFromRows(rows: readonly unknown[], epgMap: unknown): RestoredPlaylists | null {
  const usable = rows.filter(isRecord).filter((row) => typeof row.id === 'string' || typeof row.id === 'number');
  const sorted = [...usable].sort((left, right) => (Number(left.position) || 0) - (Number(right.position) || 0));
  const seen = new Set<string>();
  const list: PlaylistRecord[] = [];
  let active: PlaylistRecord | undefined;
  for (const row of sorted) {
    const record = recordOfRow(row);
    const identity = playlistIdentity(record);
    if (seen.has(identity)) continue;
    seen.add(identity);
    const guide = isRecord(epgMap) ? epgMap[identity] : undefined;
    if (typeof guide === 'string' && /^https?:\/\//i.test(guide.trim())) record.epgUrl = guide;
    if (row.is_active === true && !active) active = record;
    list.push(record);
  }
  if (list.length === 0) return null;
  return { list, active: active ?? list[0]! };
}
