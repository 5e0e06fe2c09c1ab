// The playlist import offered to a new profile: the account's playlists, one per source, each a
// toggle, copied to the new profile one after the other. Page thread.
import { el } from '../browse/dom';
import type { AccountPlaylist, NewPlaylistRow } from '../sync/CloudSync';

export interface ImportingSync {
  listAccountPlaylistsDetailed(): Promise<AccountPlaylist[]>;
  addPlaylist(profileId: string, row: NewPlaylistRow): Promise<void>;
}

/** One per source type, address (the M3U address when there is none) and user name; the earliest wins. */
export function distinctPlaylists(rows: readonly AccountPlaylist[]): AccountPlaylist[] {
  const seen = new Set<string>();
  return rows.filter((row) => {
    const key = JSON.stringify([row.source_type || 'xtream', row.url || row.m3u_url || '', row.username || '']);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** What an entry shows as its link. The password stays hidden: it is a secret, not a label. */
export function playlistLink(row: AccountPlaylist): string {
  if (row.source_type === 'm3u') return row.m3u_url || row.url || '(uploaded file)';
  return [row.url ?? '', row.username ?? '', row.password ? '••••••' : ''].join(' · ');
}

/** Shows the list inside `host` and resolves once the viewer skipped or the copies are done. */
export async function offerPlaylistImport(host: HTMLElement, sync: ImportingSync, profileId: string): Promise<void> {
  const rows = distinctPlaylists(await sync.listAccountPlaylistsDetailed().catch(() => []));
  if (rows.length === 0) return;
  const selected = new Set(rows);
  const entries = rows.map((row) => {
    const entry = el('button', 'import-entry selected', { type: 'button' }, [
      el('span', 'import-owner', { textContent: `Added by ${row.owner_name || 'A profile'}` }),
      el('span', 'import-kind', { textContent: row.source_type === 'm3u' ? 'M3U' : 'Xtream' }),
      row.name ? el('span', 'import-name', { textContent: row.name }) : null,
      el('span', 'import-link', { textContent: playlistLink(row) }),
    ]);
    entry.addEventListener('click', () => {
      if (selected.has(row)) selected.delete(row);
      else selected.add(row);
      entry.classList.toggle('selected', selected.has(row));
    });
    return entry;
  });
  const skip = el('button', 'import-skip', { type: 'button', textContent: 'Skip' });
  const copy = el('button', 'import-copy', { type: 'button', textContent: 'Copy selected' });
  const panel = el('div', 'profile-import', {}, [
    el('h3', '', { textContent: 'Import an existing playlist' }),
    el('p', '', { textContent: 'Copy one or more of your account’s playlists to this new profile — tap to select.' }),
    el('div', 'import-list', {}, entries),
    el('div', 'profile-buttons', {}, [skip, copy]),
  ]);
  host.append(panel);
  const copyChosen = await new Promise<boolean>((resolve) => {
    skip.addEventListener('click', () => resolve(false));
    copy.addEventListener('click', () => resolve(true));
  });
  panel.remove();
  if (!copyChosen) return;
  for (const row of rows) {
    if (!selected.has(row)) continue;
    await sync
      .addPlaylist(profileId, {
        name: row.name,
        source_type: row.source_type || 'xtream',
        url: row.url,
        username: row.username,
        password: row.password,
        m3u_url: row.m3u_url,
        m3u_text: row.m3u_text,
      })
      .catch(() => undefined);
  }
}
