// The "🔄 IPTV Playlists" menu: switch, rename, set or remove a guide address, delete, add.
// Record storage and the active record come from the saved-playlists module; the browse-side
// steps (what a switch or a delete does to this screen) live here.
import {
  MAX_PLAYLISTS,
  MAX_PLAYLISTS_TEXT,
  activePlaylist,
  dropCatalogueCache,
  playlistLabel,
  readPlaylists,
  writePlaylists,
  type PlaylistRecord,
} from '../playlists/playlists';
import { settings, type KeyValueStore } from '../store/store';
import { el } from './dom';

const ACTIVE_KEY = 'iptv_active_playlist';

/** Makes a record active: provider keys copied, catalogue cache dropped. */
export function switchPlaylist(record: PlaylistRecord, store: KeyValueStore = settings): void {
  store.set(ACTIVE_KEY, record.id ?? '');
  store.set('iptv_url', record.url ?? '');
  store.set('iptv_user', record.user ?? '');
  store.set('iptv_pass', record.pass ?? '');
  dropCatalogueCache(store);
}

/** Sets (or, for an empty text, removes) a record's guide address; the stored guide goes. */
export function setGuideAddress(id: string, address: string, store: KeyValueStore = settings): void {
  const list = readPlaylists(store);
  const record = list.find((each) => each.id === id);
  if (!record) return;
  const trimmed = address.trim();
  if (trimmed === '') delete record.epgUrl;
  else record.epgUrl = trimmed;
  writePlaylists(list, store);
  store.remove('epg_xmltv');
}

export function renamePlaylist(id: string, name: string, store: KeyValueStore = settings): void {
  const trimmed = name.trim();
  if (trimmed === '') return;
  const list = readPlaylists(store);
  const record = list.find((each) => each.id === id);
  if (!record) return;
  record.name = trimmed;
  writePlaylists(list, store);
}

/** What the screen must do after a delete. */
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
  store.remove(ACTIVE_KEY);
  return 'add-mode';
}

/**
 * An Xtream sign-in from before saved playlists existed: kept as a record (active when no active
 * id is stored). Not done with cloud sync, which restores the account's own list.
 */
export function adoptOlderSignIn(cloudSync: boolean, store: KeyValueStore = settings, nowMs = Date.now()): void {
  if (cloudSync) return;
  const url = store.get('iptv_url') ?? '';
  const user = store.get('iptv_user') ?? '';
  if (url === '' || url.startsWith('m3u://') || user === '') return;
  const list = readPlaylists(store);
  if (list.some((record) => record.source_type !== 'm3u' && record.url === url && (record.user ?? '') === user)) return;
  if (list.length >= MAX_PLAYLISTS) return;
  const host = url.replace(/^https?:\/\//i, '').split('/')[0] ?? '';
  const record: PlaylistRecord = {
    id: `pl_${nowMs}`,
    name: host ? `${user} @ ${host}` : user,
    url,
    user,
    pass: store.get('iptv_pass') ?? '',
  };
  list.push(record);
  writePlaylists(list, store);
  if ((store.get(ACTIVE_KEY) ?? '') === '') store.set(ACTIVE_KEY, record.id!);
}

export interface PlaylistsMenuActions {
  reload(): void;
  openAddMode(): void;
}

/** Opens the menu under its toolbar button; a second click or a click outside closes it. */
export class PlaylistsMenu {
  private menu: HTMLElement | null = null;

  constructor(
    private readonly anchor: HTMLElement,
    private readonly actions: PlaylistsMenuActions,
  ) {
    document.addEventListener('pointerdown', (event) => {
      if (this.menu && !this.menu.contains(event.target as Node) && !anchor.contains(event.target as Node))
        this.close();
    });
  }

  toggle(): void {
    if (this.menu) this.close();
    else this.open();
  }

  close(): void {
    this.menu?.remove();
    this.menu = null;
  }

  private open(): void {
    const box = el('div', 'playlists-menu', { role: 'menu' });
    const bounds = this.anchor.getBoundingClientRect();
    box.style.top = `${Math.round(bounds.bottom + 4)}px`;
    box.style.right = `${Math.max(0, Math.round(window.innerWidth - bounds.right))}px`;
    document.body.append(box);
    this.menu = box;
    this.draw();
  }

  private draw(): void {
    const box = this.menu;
    if (!box) return;
    const list = readPlaylists();
    const activeId = activePlaylist()?.id;
    box.replaceChildren(el('div', 'menu-title', { textContent: 'Your playlists' }));
    if (list.length === 0) box.append(el('div', 'menu-empty', { textContent: 'No saved playlists yet.' }));
    for (const record of list) box.append(this.row(record, record.id === activeId));
    if (list.length < MAX_PLAYLISTS) {
      const add = el('button', 'menu-add', { type: 'button', textContent: '➕ Add a playlist' });
      add.addEventListener('click', () => this.actions.openAddMode());
      box.append(add);
    } else {
      box.append(el('div', 'menu-limit', { textContent: MAX_PLAYLISTS_TEXT }));
    }
  }

  private row(record: PlaylistRecord, active: boolean): HTMLElement {
    const id = record.id ?? '';
    const name = el('button', active ? 'menu-name active' : 'menu-name', {
      type: 'button',
      textContent: `${active ? '● ' : ''}${playlistLabel(record)}`,
    });
    name.addEventListener('click', () => {
      if (active) {
        this.close();
        return;
      }
      switchPlaylist(record);
      this.actions.reload();
    });
    const guideSet = typeof record.epgUrl === 'string' && record.epgUrl !== '';
    const guide = el('button', guideSet ? 'menu-guide set' : 'menu-guide', {
      type: 'button',
      textContent: guideSet ? '🚫' : '📺',
      title: guideSet ? `Remove EPG (${record.epgUrl})` : 'Set XMLTV EPG URL',
    });
    const row = el('div', 'menu-row', {}, [name, guide]);
    guide.addEventListener('click', () => {
      if (guideSet) {
        setGuideAddress(id, '');
        this.draw();
      } else {
        this.editInPlace(row, name, '', 'https://…/xmltv.xml(.gz)', (text) => setGuideAddress(id, text));
      }
    });
    const rename = el('button', 'menu-rename', { type: 'button', textContent: '✎', title: 'Rename' });
    rename.addEventListener('click', () =>
      this.editInPlace(row, name, playlistLabel(record), '', (text) => renamePlaylist(id, text)),
    );
    const remove = el('button', 'menu-delete', { type: 'button', textContent: '🗑', title: 'Delete' });
    remove.addEventListener('click', () => {
      const outcome = deletePlaylist(id);
      if (outcome === 'switched') this.actions.reload();
      else if (outcome === 'add-mode') this.actions.openAddMode();
      else this.draw();
    });
    row.append(rename, remove);
    return row;
  }

  /** Turns the name into a field; Enter or leaving saves, Escape cancels; the menu is rebuilt. */
  private editInPlace(
    row: HTMLElement,
    name: HTMLElement,
    value: string,
    placeholder: string,
    save: (text: string) => void,
  ): void {
    const field = el('input', 'menu-field', { type: 'text', value, placeholder });
    let done = false;
    const finish = (keep: boolean) => {
      if (done) return;
      done = true;
      if (keep) save(field.value);
      this.draw();
    };
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') finish(true);
      else if (event.key === 'Escape') {
        event.stopPropagation();
        finish(false);
      }
    });
    field.addEventListener('blur', () => finish(true));
    row.replaceChild(field, name);
    field.focus();
    field.select();
  }
}
