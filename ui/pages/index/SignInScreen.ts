// The provider sign-in screen: an Xtream account (typed or taken from a full sign-in link), an
// M3U link or an uploaded M3U file becomes the active saved playlist, then the browse screen opens.
import { providerFetch } from '../../src/host/providerFetch';
import {
  fileDefaultName,
  hasXtreamRecord,
  m3uLinkDefaultName,
  saveM3URecord,
  saveXtreamAccount,
  type IdSource,
  type SaveOutcome,
} from '../../src/playlists/playlists';
import { hasWebScheme, normaliseBaseAddress, withLowerCaseScheme } from '../../src/provider/addresses';
import { looksLikeM3U } from '../../src/provider/m3u';
import {
  defaultFetchers,
  linkHoldsPlaylist,
  PLAYLIST_MAX_BYTES,
  type PlaylistFetchers,
} from '../../src/provider/m3uSource';
import { checkAccount, type FetchFunction } from '../../src/provider/xtream';
import { settings, type KeyValueStore } from '../../src/store/store';
import type { AccountPlaylistRow, CloudSteps } from './cloudSteps';
import { ImportDialog, type ImportGroup } from './importDialog';
import { MESSAGES, accountStatusMessage, httpErrorMessage } from './messages';
import type { SignInView } from './signInView';

/** Uploaded files larger than this cannot be kept by the settings store anyway; not read at all. */
export const MAX_UPLOAD_BYTES = 32 * 1024 * 1024;

export interface SignInEnvironment {
  store: KeyValueStore;
  cloud: CloudSteps;
  /** The page's own request (the sign-in check and M3U links). */
  fetch: FetchFunction;
  playlistFetchers: PlaylistFetchers;
  /** Leaves this page for another one ('browse', 'auth'). */
  navigate(page: string): void;
  /** The update offer (runs one second after the screen opens). */
  checkForUpdate(): void;
  ids?: IdSource;
  setTimer(callback: () => void, delayMs: number): void;
}

export function defaultEnvironment(cloud: CloudSteps): SignInEnvironment {
  return {
    store: settings,
    cloud,
    fetch: providerFetch,
    playlistFetchers: defaultFetchers,
    navigate: (page) => window.location.assign(page),
    checkForUpdate: () => undefined,
    setTimer: (callback, delayMs) => void setTimeout(callback, delayMs),
  };
}

type Tone = 'error' | 'muted';

export class SignInScreen {
  private busy = false;
  private readonly store: KeyValueStore;

  constructor(
    private readonly view: SignInView,
    private readonly environment: SignInEnvironment,
  ) {
    this.store = environment.store;
    this.wire();
  }

  /** What happens when the screen opens. Resolves once the opening steps have run. */
  async open(): Promise<void> {
    const { store, cloud } = this.environment;
    store.set('tavio_signin_recheck', '1');
    if (cloud.accountConfigured() && !(await cloud.hasSession().catch(() => false))) {
      this.environment.navigate('auth');
      return;
    }
    const adding = store.get('iptv_addmode') === '1';
    const fromBrowse = store.get('iptv_change_list') === '1';
    this.view.back.hidden = !cloud.accountConfigured() || adding || fromBrowse;
    void this.offerImport();
    if (fromBrowse) {
      store.remove('iptv_change_list');
      if (adding) {
        this.view.close.hidden = false;
      } else {
        this.view.server.value = store.get('iptv_url') ?? '';
        this.view.user.value = store.get('iptv_user') ?? '';
        this.view.password.value = store.get('iptv_pass') ?? '';
      }
      return;
    }
    if (cloud.accountConfigured() && cloud.syncConfigured() && !store.get('iptv_url')) {
      const restored = await cloud.restorePlaylistsToLocal().catch(() => 0);
      if (restored > 0) {
        this.environment.navigate('browse');
        return;
      }
    }
    this.environment.setTimer(() => this.environment.checkForUpdate(), 1000);
    if (store.get('iptv_remember') !== '1') return;
    const url = store.get('iptv_url') ?? '';
    const user = store.get('iptv_user') ?? '';
    const pass = store.get('iptv_pass') ?? '';
    if (url && user && pass) {
      this.view.server.value = url;
      this.view.user.value = user;
      this.view.password.value = pass;
      this.view.remember.checked = true;
      await this.signIn();
    } else if (url && this.isRememberedM3U(url)) {
      // An M3U playlist has no account to check: a remembered one is entered straight away.
      await this.enterApplication();
    }
  }

  /** Checks the typed account with the provider and, when accepted, saves it and enters. */
  async signIn(): Promise<void> {
    if (this.busy) return;
    const url = normaliseBaseAddress(this.view.server.value);
    const user = this.view.user.value.trim();
    const pass = this.view.password.value.trim();
    if (!url || !user || !pass) return this.say(MESSAGES.allFieldsRequired);
    if (!hasWebScheme(url)) return this.say(MESSAGES.serverScheme);
    this.busy = true;
    this.view.signIn.disabled = true;
    try {
      const check = await checkAccount({ base: url, user, pass }, this.environment.fetch);
      switch (check.result) {
        case 'unreachable':
          return this.say(MESSAGES.unreachable);
        case 'http-error':
          return this.say(httpErrorMessage(check.status));
        case 'not-provider':
          return this.say(MESSAGES.notProvider);
        case 'account-status':
          return this.say(accountStatusMessage(check.status));
        case 'wrong-credentials':
          return this.say(MESSAGES.wrongCredentials);
        case 'accepted':
          break;
      }
      if (this.adding() && hasXtreamRecord(url, user, this.store)) return this.say(MESSAGES.duplicate);
      const outcome = saveXtreamAccount(
        { url, user, pass },
        this.view.remember.checked,
        this.store,
        this.environment.ids,
      );
      if (outcome !== 'saved') return this.sayOutcome(outcome);
      this.say('');
      await this.enterApplication();
    } finally {
      this.busy = false;
      this.view.signIn.disabled = false;
    }
  }

  /** Fills the three fields from a full sign-in link once it holds all three values. */
  parseFullLink(): void {
    const text = this.view.fullLink.value;
    const user = /[?&]username=([^&]+)/.exec(text)?.[1];
    const pass = /[?&]password=([^&]+)/.exec(text)?.[1];
    const base = text.split('/get.php')[0]!.split('/player_api')[0]!.trim();
    if (!user || !pass || !base) return;
    this.view.server.value = base;
    this.view.user.value = percentDecoded(user);
    this.view.password.value = percentDecoded(pass);
  }

  /** Loads the playlist behind a link (the link field's, or one chosen from the import list). */
  async loadM3ULink(link = this.view.m3uLink.value.trim(), name?: string): Promise<void> {
    if (this.busy) return;
    if (!link) return this.say(MESSAGES.linkMissing);
    if (!hasWebScheme(link)) return this.say(MESSAGES.linkScheme);
    const address = withLowerCaseScheme(link);
    this.busy = true;
    this.say(MESSAGES.loadingPlaylist, 'muted');
    try {
      let holdsPlaylist: boolean;
      try {
        // The host keeps what it fetched for the browse screen that follows: one download.
        holdsPlaylist = await linkHoldsPlaylist(address, this.environment.playlistFetchers, PLAYLIST_MAX_BYTES, 'keep');
      } catch {
        return this.say(MESSAGES.linkFailed);
      }
      if (!holdsPlaylist) return this.say(MESSAGES.linkNotPlaylist);
      const outcome = this.saveM3U({ name: name || m3uLinkDefaultName(address), link: address, text: '' });
      if (outcome !== 'saved') return this.sayOutcome(outcome);
      this.say('');
      await this.enterApplication();
    } finally {
      this.busy = false;
    }
  }

  /** Reads a chosen playlist file and saves its text. */
  async loadM3UFile(file: File): Promise<void> {
    if (this.busy) return;
    if (file.size > MAX_UPLOAD_BYTES) return this.say(MESSAGES.tooLarge);
    this.busy = true;
    try {
      let text: string;
      try {
        text = await file.text();
      } catch {
        return this.say(MESSAGES.fileUnreadable);
      }
      if (!looksLikeM3U(text)) return this.say(MESSAGES.fileNotPlaylist);
      const outcome = this.saveM3U({ name: fileDefaultName(file.name), link: null, text });
      if (outcome !== 'saved') return this.sayOutcome(outcome);
      this.say('');
      await this.enterApplication();
    } finally {
      this.busy = false;
    }
  }

  /** Lists the account's playlists and uses the one chosen. */
  async importPlaylist(): Promise<void> {
    const rows = await this.environment.cloud.listAccountPlaylistsDetailed().catch(() => []);
    if (rows.length === 0) return this.say(MESSAGES.noAccountPlaylists);
    new ImportDialog(groupAccountPlaylists(rows), (group) => void this.useImported(group.rows[0]!)).show();
  }

  /** The back arrow: to the account screen (signing out of the cloud account first). */
  async goBack(): Promise<void> {
    const { store, cloud } = this.environment;
    if (store.get('tavio_from_switch') === '1') {
      store.remove('tavio_from_switch');
    } else if (cloud.accountConfigured()) {
      await cloud.signOut().catch(() => undefined);
    }
    this.environment.navigate('auth');
  }

  /** The "×" or Escape while adding a playlist. */
  cancelAdding(): void {
    this.store.remove('iptv_addmode');
    this.environment.navigate('browse');
  }

  private async useImported(row: AccountPlaylistRow): Promise<void> {
    if ((row.source_type ?? 'xtream') === 'm3u') {
      if (row.m3u_url) return this.loadM3ULink(row.m3u_url, row.name);
      if (row.m3u_text) {
        const name = row.name || m3uLinkDefaultName(row.url ?? '');
        const outcome = this.saveM3U({ name, link: null, text: row.m3u_text });
        if (outcome !== 'saved') return this.sayOutcome(outcome);
        return this.enterApplication();
      }
      return this.say(MESSAGES.noSource);
    }
    this.view.server.value = row.url ?? '';
    this.view.user.value = row.username ?? '';
    this.view.password.value = row.password ?? '';
    return this.signIn();
  }

  private saveM3U(source: { name: string; link: string | null; text: string }): SaveOutcome {
    return saveM3URecord(
      source,
      { addMode: this.adding(), remember: this.view.remember.checked },
      this.store,
      this.environment.ids,
    );
  }

  private async enterApplication(): Promise<void> {
    const { store, cloud } = this.environment;
    store.remove('tavio_from_switch');
    if (cloud.syncConfigured()) {
      // Leaving the page would abort these; neither may keep the viewer out.
      await cloud.syncPlaylistsFromLocal().catch(() => undefined);
      await cloud.autoBankLocal().catch(() => undefined);
    }
    this.environment.navigate('browse');
  }

  private async offerImport(): Promise<void> {
    const { cloud } = this.environment;
    if (!cloud.accountConfigured()) return;
    const rows = await cloud.listAccountPlaylistsDetailed().catch(() => []);
    this.view.importButton.hidden = rows.length === 0;
  }

  private isRememberedM3U(url: string): boolean {
    const activeId = this.store.get('iptv_active_playlist') ?? '';
    return this.store
      .getArray<{ id?: unknown; url?: unknown; source_type?: unknown }>('iptv_playlists')
      .some(
        (record) => record?.source_type === 'm3u' && record.url === url && (activeId === '' || record.id === activeId),
      );
  }

  private adding(): boolean {
    return this.store.get('iptv_addmode') === '1';
  }

  private sayOutcome(outcome: Exclude<SaveOutcome, 'saved'>): void {
    this.say(outcome === 'duplicate' ? MESSAGES.duplicate : outcome === 'limit' ? MESSAGES.limit : MESSAGES.tooLarge);
  }

  private say(text: string, tone: Tone = 'error'): void {
    this.view.error.textContent = text;
    this.view.error.hidden = text === '';
    this.view.error.classList.toggle('muted', tone === 'muted');
  }

  private wire(): void {
    const { view } = this;
    view.signIn.addEventListener('click', () => void this.signIn());
    view.fullLink.addEventListener('input', () => this.parseFullLink());
    view.loadLink.addEventListener('click', () => void this.loadM3ULink());
    view.uploadButton.addEventListener('click', () => view.filePicker.click());
    view.filePicker.addEventListener('change', () => {
      const file = view.filePicker.files?.[0];
      if (!file) return;
      void this.loadM3UFile(file).finally(() => {
        view.filePicker.value = '';
      });
    });
    view.importButton.addEventListener('click', () => void this.importPlaylist());
    view.back.addEventListener('click', () => void this.goBack());
    view.close.addEventListener('click', () => this.cancelAdding());
    view.helpButton.addEventListener('click', (event) => {
      event.stopPropagation();
      this.toggleHelp(view.helpNote.hidden !== false);
    });
    document.addEventListener('click', (event) => {
      if (view.helpNote.hidden === false && !view.helpNote.contains(event.target as Node)) this.toggleHelp(false);
    });
    document.addEventListener('keydown', (event) => {
      if (event.defaultPrevented || document.querySelector('.import-dialog')) return;
      if (event.key === 'Enter') {
        if (event.target instanceof HTMLButtonElement && event.target !== view.signIn) return;
        event.preventDefault();
        void this.signIn();
      } else if (event.key === 'Escape' && !view.close.hidden) {
        event.preventDefault();
        this.cancelAdding();
      }
    });
  }

  private toggleHelp(show: boolean): void {
    this.view.helpNote.hidden = !show;
    this.view.helpButton.setAttribute('aria-expanded', String(show));
  }
}

/** Rows grouped by source type, address, user name and name, in order of first appearance. */
export function groupAccountPlaylists(rows: readonly AccountPlaylistRow[]): ImportGroup[] {
  const groups = new Map<string, ImportGroup>();
  for (const row of rows) {
    const type = row.source_type || 'xtream';
    const key = JSON.stringify([type, row.url ?? '', row.username ?? '', row.name ?? '']);
    let group = groups.get(key);
    if (!group) {
      group = { type, rows: [], owners: [] };
      groups.set(key, group);
    }
    group.rows.push(row);
    if (row.owner_name && !group.owners.includes(row.owner_name)) group.owners.push(row.owner_name);
  }
  return [...groups.values()];
}

function percentDecoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}
