// "Import an existing playlist": one button per playlist saved on the cloud account. Passwords
// are never shown in clear here, not even inside a playlist link: the dialog can be open on a
// shared screen.
import { maskCredentials } from '../../src/provider/credentialMask';
import type { AccountPlaylistRow } from './cloudSteps';

export interface ImportGroup {
  type: string;
  rows: AccountPlaylistRow[];
  owners: string[];
}

export const MASKED_PASSWORD = '••••••';

/** The source line of a group: the playlist link or address, and for Xtream the user name. */
export function importSourceText(group: ImportGroup): string {
  const row = group.rows[0]!;
  if (group.type === 'm3u') {
    const link = row.m3u_url || row.url;
    return link ? maskCredentials(link) : '(uploaded file)';
  }
  return [maskCredentials(row.url ?? ''), row.username ?? '', row.password ? MASKED_PASSWORD : ''].join('  ·  ');
}

export class ImportDialog {
  private backdrop: HTMLElement | null = null;

  constructor(
    private readonly groups: readonly ImportGroup[],
    private readonly choose: (group: ImportGroup) => void,
  ) {}

  show(): void {
    const backdrop = document.createElement('div');
    backdrop.className = 'import-backdrop';
    const dialog = document.createElement('div');
    dialog.className = 'import-dialog';
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    const title = document.createElement('h2');
    title.textContent = 'Import an existing playlist';
    const line = document.createElement('p');
    line.className = 'import-line';
    line.textContent = 'Saved across your profiles — pick one to use here.';
    dialog.append(title, line);
    const buttons = this.groups.map((group) => this.groupButton(group));
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.className = 'import-cancel';
    cancel.textContent = 'Cancel';
    cancel.addEventListener('click', () => this.close());
    dialog.append(...buttons, cancel);
    backdrop.append(dialog);
    backdrop.addEventListener('click', (event) => {
      if (event.target === backdrop) this.close();
    });
    backdrop.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        this.close();
      }
    });
    document.body.append(backdrop);
    this.backdrop = backdrop;
    (buttons[0] ?? cancel).focus();
  }

  close(): void {
    this.backdrop?.remove();
    this.backdrop = null;
  }

  private groupButton(group: ImportGroup): HTMLButtonElement {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'import-choice';
    const owners = document.createElement('span');
    owners.className = 'import-owners';
    owners.textContent = `👤 Added by ${group.owners.length > 0 ? group.owners.join(', ') : 'A profile'}  ·  ${
      group.type === 'm3u' ? 'M3U' : 'Xtream'
    }`;
    button.append(owners);
    const alias = group.rows[0]!.name;
    if (alias) {
      const name = document.createElement('span');
      name.className = 'import-alias';
      name.textContent = alias;
      button.append(name);
    }
    const source = document.createElement('span');
    source.className = 'import-source';
    source.textContent = importSourceText(group);
    button.append(source);
    button.addEventListener('click', () => {
      this.close();
      this.choose(group);
    });
    return button;
  }
}
