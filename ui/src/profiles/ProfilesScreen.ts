// The profiles screen: "Who’s watching?" after sign-in and "Profiles" from the browse screen. Tiles
// choose a profile (after its PIN), manage mode opens the edit card. Page thread; the screen owns
// its overlay and removes it when it closes. Profile names come from the backend and reach the
// page only as text.
import { el } from '../browse/dom';
import { holdPreloads } from '../player/preload';
import type { KeyValueStore } from '../store/store';
import type { AccountPlaylist, NewPlaylistRow, Profile } from '../sync/CloudSync';
import { ProfileCard } from './ProfileCard';
import type { PinLock } from './pinLock';
import {
  MAX_PROFILES,
  avatarGradient,
  avatarLetter,
  profileColor,
  switchToProfile,
  type SwitchingSync,
} from './profileSwitch';
import './profiles.css';

export type ProfilesMode = 'login' | 'in-app';

/** The sync module as the screen uses it. */
export interface ProfilesSync extends SwitchingSync {
  listSubUsers(): Promise<Profile[]>;
  createSubUser(fields: {
    name: string;
    color: string | null;
    isKids: boolean;
    kidsLangs: readonly string[];
  }): Promise<Profile>;
  renameSubUser(id: string, name: string): Promise<void>;
  recolorSubUser(id: string, color: string): Promise<void>;
  deleteSubUser(id: string): Promise<void>;
  stop(): void;
  listAccountPlaylistsDetailed(): Promise<AccountPlaylist[]>;
  addPlaylist(profileId: string, row: NewPlaylistRow): Promise<void>;
}

export interface ProfilesEnvironment {
  sync: ProfilesSync;
  pins: PinLock;
  store: KeyValueStore;
  navigate(page: string): void;
  /** The chip picker for a kids profile's languages; absent where there is none (login picker). */
  pickLanguages?: (onSave: (codes: string[]) => void, onCancel: () => void) => void;
}

export class ProfilesScreen {
  private readonly root = el('div', 'profiles-screen');
  private readonly grid = el('div', 'profiles-grid');
  private readonly manageButton = el('button', 'profiles-manage', { type: 'button' });
  private readonly busyLine = el('div', 'profiles-busy', { hidden: true });
  private profiles: Profile[] = [];
  private managing = false;
  private card: ProfileCard | null = null;
  private readonly onKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape' && this.mode === 'in-app' && !this.card && !this.root.querySelector('.pin-card'))
      this.close();
  };

  constructor(
    private readonly environment: ProfilesEnvironment,
    private readonly mode: ProfilesMode,
  ) {
    const heading = el('h1', 'profiles-heading', { textContent: mode === 'login' ? 'Who’s watching?' : 'Profiles' });
    this.root.append(heading, this.grid, this.manageButton, this.busyLine);
    if (mode === 'in-app') {
      const close = el('button', 'profiles-close', { type: 'button', textContent: '×', title: 'Close' });
      close.addEventListener('click', () => this.close());
      this.root.append(close);
    }
    this.manageButton.addEventListener('click', () => {
      this.managing = !this.managing;
      this.render();
    });
  }

  /** Shows the screen with these profiles (or lists them; a failed listing shows an empty grid). */
  async open(profiles?: Profile[]): Promise<void> {
    this.profiles = profiles ?? (await this.environment.sync.listSubUsers().catch(() => []));
    document.body.append(this.root);
    document.addEventListener('keydown', this.onKey);
    this.render();
    setTimeout(() => this.grid.querySelector<HTMLElement>('.profile-tile')?.focus(), 30);
  }

  close(): void {
    this.card?.close();
    this.root.remove();
    document.removeEventListener('keydown', this.onKey);
    // The active profile was deleted: nothing of it is left to browse.
    if (this.environment.sync.activeSubUserStrict() === null) this.environment.navigate('index');
  }

  private render(): void {
    const tiles = this.profiles.map((profile, position) => this.tile(profile, position));
    if (this.profiles.length < MAX_PROFILES) {
      const add = this.tileButton('profile-add', '+', 'Add profile', 'transparent');
      add.addEventListener('click', () => this.openCard(null));
      tiles.push(add);
    }
    this.grid.replaceChildren(...tiles);
    this.manageButton.hidden = this.profiles.length === 0;
    this.manageButton.textContent = this.managing ? 'Done' : 'Manage profiles';
    this.root.classList.toggle('managing', this.managing);
  }

  private tile(profile: Profile, position: number): HTMLButtonElement {
    const tile = this.tileButton(
      'profile-tile',
      avatarLetter(profile.name),
      profile.name || 'Profile',
      avatarGradient(profileColor(profile, position)),
    );
    tile.dataset.profileId = profile.id;
    tile.addEventListener('click', () => void this.chooseOrEdit(profile, position));
    return tile;
  }

  private tileButton(className: string, letter: string, name: string, background: string): HTMLButtonElement {
    const avatar = el('span', 'profile-avatar', { textContent: letter });
    avatar.style.background = background;
    if (className === 'profile-tile') avatar.append(el('span', 'profile-edit-mark', { textContent: '✎' }));
    return el('button', className, { type: 'button' }, [avatar, el('span', 'profile-name', { textContent: name })]);
  }

  private async chooseOrEdit(profile: Profile, position: number): Promise<void> {
    if (!(await this.unlock(profile))) return;
    if (this.managing) return this.openCard(profile, position);
    const { sync, store, navigate } = this.environment;
    this.busyLine.textContent = sync.activeSubUserStrict() === profile.id ? 'Reloading profile…' : 'Switching profile…';
    this.busyLine.hidden = false;
    this.grid.inert = true;
    await switchToProfile(sync, store, profile, navigate);
  }

  private openCard(profile: Profile | null, position = this.profiles.length): void {
    this.card = new ProfileCard(this.environment, profile, profileColor(profile ?? { color: null }, position), {
      saved: async () => {
        this.profiles = await this.environment.sync.listSubUsers().catch(() => this.profiles);
        this.render();
      },
      closed: () => {
        this.card = null;
      },
    });
    this.root.append(this.card.element);
    this.card.focus();
  }

  /** Asks for the profile's PIN on this device; answers true at once when it has none. */
  private unlock(profile: Profile): Promise<boolean> {
    const { pins } = this.environment;
    if (!pins.hasPin(profile.id)) return Promise.resolve(true);
    // Nothing may start playing while the prompt stands.
    const release = holdPreloads();
    return new Promise((resolve) => {
      const entry = el('input', 'pin-entry', {
        id: 'pin-entry',
        type: 'password',
        inputMode: 'numeric',
        maxLength: 4,
        placeholder: '••••',
        autocomplete: 'off',
      });
      const message = el('div', 'pin-message');
      const unlock = el('button', 'pin-unlock', { type: 'button', textContent: 'Unlock' });
      const card = el('div', 'pin-card', {}, [
        el('h2', 'pin-title', { textContent: 'Enter PIN' }),
        el('p', 'pin-line', { textContent: `"${profile.name || 'Profile'}" is locked.` }),
        entry,
        unlock,
        message,
      ]);
      const backdrop = el('div', 'pin-backdrop', {}, [card]);
      const finish = (opened: boolean) => {
        backdrop.remove();
        release();
        resolve(opened);
      };
      let checking = false;
      const check = async () => {
        if (checking) return;
        checking = true;
        const verdict = await pins.check(profile.id, entry.value);
        checking = false;
        if (verdict.result === 'open') return finish(true);
        message.textContent =
          verdict.result === 'wait'
            ? `Too many wrong PINs. Try again in ${Math.ceil(verdict.waitMs / 1000)} s.`
            : 'Incorrect PIN.';
        entry.value = '';
        entry.focus();
      };
      entry.addEventListener('input', () => {
        entry.value = entry.value.replace(/\D/g, '').slice(0, 4);
        if (entry.value.length === 4) void check();
      });
      entry.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') void check();
        if (event.key === 'Escape') {
          event.stopPropagation();
          finish(false);
        }
      });
      unlock.addEventListener('click', () => void check());
      backdrop.addEventListener('click', (event) => {
        if (event.target === backdrop) finish(false);
      });
      this.root.append(backdrop);
      entry.focus();
    });
  }
}
