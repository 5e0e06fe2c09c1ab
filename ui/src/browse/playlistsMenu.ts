// The "🔄 IPTV Playlists" menu under its toolbar button: switch, rename, set or remove a guide
// address, delete, add. What each action does to the stored records lives in the playlists module.
import {
  canAddPlaylist,
  deletePlaylist,
  menuEntries,
  renamePlaylist,
  setGuideAddress,
  switchPlaylist,
} from '../playlists/menu';
import { MAX_PLAYLISTS_TEXT, playlistLabel, type PlaylistRecord } from '../playlists/playlists';
import { maskCredentials } from '../provider/credentialMask';
import { el } from './dom';

export { adoptOlderSignIn } from '../playlists/menu';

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
    // Records saved without an id get one here: every action finds its record by id.
    const entries = menuEntries();
    box.replaceChildren(el('div', 'menu-title', { textContent: 'Your playlists' }));
    if (entries.length === 0) box.append(el('div', 'menu-empty', { textContent: 'No saved playlists yet.' }));
    for (const entry of entries) box.append(this.row(entry.record, entry.id, entry.active));
    if (canAddPlaylist()) {
      const add = el('button', 'menu-add', { type: 'button', textContent: '➕ Add a playlist' });
      add.addEventListener('click', () => this.actions.openAddMode());
      box.append(add);
    } else {
      box.append(el('div', 'menu-limit', { textContent: MAX_PLAYLISTS_TEXT }));
    }
  }

  private row(record: PlaylistRecord, id: string, active: boolean): HTMLElement {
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
      title: guideSet ? `Remove EPG (${maskCredentials(record.epgUrl as string)})` : 'Set XMLTV EPG URL',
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
