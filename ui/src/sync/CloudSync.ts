// Cloud sync of the active profile: pull and merge its document, write changes back through a
// debounced push, hand the state off on a profile switch, and the profile and playlist rows the
// profiles screen and the sign-in screen use. One instance per page, on the page's thread; it
// owns its timers and never outlives the page.
import type { SupabaseClient } from '@supabase/supabase-js';
import { isRecord } from '../provider/types';
import { readPlaylists, type PlaylistRecord } from '../playlists/playlists';
import type { KeyValueStore } from '../store/store';
import { EPG_MAP_KEY, guideAddressMap, restoreFromRows, rowOfRecord, uniquePlaylists } from './playlistRows';
import { clearLocalState, collectLocalState, mergeIntoLocal, type StateDocument } from './stateDocument';

export const SYNC_MESSAGES = {
  notConfigured: 'Cloud sync is not configured.',
  signIn: 'Please sign in.',
  profileLimit: "You've reached your plan's profile limit.",
  playlistLimit: "You've reached your plan's playlist limit.",
} as const;

export const ACTIVE_PROFILE_KEY = 'tavio_active_subuser';
export const PUSH_DEBOUNCE_MS = 1500;
export const WRITE_THROUGH_INTERVAL_MS = 20_000;
/** Longest wait for the last push when the page stops writing (sign-out, profile switch). */
export const FINAL_PUSH_WAIT_MS = 5000;

/** A profile row as listed. */
export interface Profile {
  id: string;
  name: string;
  color: string | null;
  is_default: boolean;
  created_at: string;
  is_kids: boolean;
  kids_langs: string[];
}

/** A playlist of some profile of the account, with its owner. */
export interface AccountPlaylist {
  id: string;
  sub_user_id: string;
  name: string | null;
  source_type: string;
  url: string | null;
  username: string | null;
  password: string | null;
  m3u_url: string | null;
  m3u_text: string | null;
  created_at: string;
  owner_id: string;
  owner_name: string;
  owner_color: string | null;
}

export interface NewPlaylistRow {
  name?: string | null;
  source_type?: string | null;
  url?: string | null;
  username?: string | null;
  password?: string | null;
  m3u_url?: string | null;
  m3u_text?: string | null;
}

/** What the page lends the module: timers and the page's leaving events. */
export interface SyncEnvironment {
  setTimer(callback: () => void, delayMs: number): unknown;
  clearTimer(handle: unknown): void;
  setRepeating(callback: () => void, intervalMs: number): unknown;
  clearRepeating(handle: unknown): void;
  /** Calls `callback` whenever the page is hidden, hidden for navigation or unloading. */
  onPageLeaving(callback: () => void): void;
  now(): number;
}

export const browserSyncEnvironment: SyncEnvironment = {
  setTimer: (callback, delayMs) => setTimeout(callback, delayMs),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  setRepeating: (callback, intervalMs) => setInterval(callback, intervalMs),
  clearRepeating: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
  onPageLeaving: (callback) => {
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') callback();
    });
    window.addEventListener('pagehide', callback);
    window.addEventListener('beforeunload', callback);
  },
  now: () => Date.now(),
};

const PROFILE_COLUMNS = 'id, name, color, is_default, created_at, is_kids, kids_langs';

function errorText(error: unknown): string {
  const message = isRecord(error) ? error.message : error instanceof Error ? error.message : '';
  return typeof message === 'string' ? message.slice(0, 300) : '';
}

/** The backend's error as the viewer reads it: its cap error in plain words, else its own text. */
function failure(error: unknown, limitText: string): Error {
  const text = errorText(error);
  return new Error(text.includes('limit reached') ? limitText : text || 'Request failed.');
}

function profileOf(row: Record<string, unknown>): Profile {
  return {
    id: String(row.id),
    name: typeof row.name === 'string' ? row.name : '',
    color: typeof row.color === 'string' ? row.color : null,
    is_default: row.is_default === true,
    created_at: typeof row.created_at === 'string' ? row.created_at : '',
    is_kids: row.is_kids === true,
    kids_langs: Array.isArray(row.kids_langs) ? row.kids_langs.filter((code) => typeof code === 'string') : [],
  };
}

type Phase = 'idle' | 'pulling' | 'writing' | 'stopped';

export class CloudSync {
  private phase: Phase = 'idle';
  /** The profile whose document this page pulled and merged: the only one it may push to. */
  private pulledFor: string | null = null;
  private lastPushedText = '';
  /** The device's playlist list and active id as last sent (or found at bootstrap). */
  private lastPlaylistsText = '';
  private pending: { profileId: string; document: StateDocument; timer: unknown } | null = null;
  private repeating: unknown = null;
  private leavingWired = false;
  /** The newest push under way (for the final wait and for tests). */
  private inFlight: Promise<void> = Promise.resolve();

  constructor(
    private readonly client: SupabaseClient | null,
    private readonly store: KeyValueStore,
    private readonly environment: SyncEnvironment = browserSyncEnvironment,
  ) {}

  enabled(): boolean {
    return this.client !== null;
  }

  // ---- the active-profile pointer -----------------------------------------------------------

  activeSubUserStrict(): string | null {
    const id = this.store.get(ACTIVE_PROFILE_KEY);
    return id === null || id === '' ? null : id;
  }

  setActiveSubUser(id: string | null): void {
    if (id === null || id === '') this.store.remove(ACTIVE_PROFILE_KEY);
    else this.store.set(ACTIVE_PROFILE_KEY, id);
  }

  /** The pointer; when unset, the default profile, else the first, which becomes the pointer. */
  async activeSubUser(): Promise<string | null> {
    const strict = this.activeSubUserStrict();
    if (strict !== null || !this.client) return strict;
    const profiles = await this.listSubUsers();
    const chosen = profiles.find((profile) => profile.is_default) ?? profiles[0];
    if (!chosen) return null;
    this.setActiveSubUser(chosen.id);
    return chosen.id;
  }

  // ---- profile rows -------------------------------------------------------------------------

  /** The account's profiles, oldest first. Throws when the backend fails. */
  async listSubUsers(): Promise<Profile[]> {
    if (!this.client) return [];
    const { data, error } = await this.client
      .from('sub_users')
      .select(PROFILE_COLUMNS)
      .order('created_at', { ascending: true });
    if (error) throw failure(error, SYNC_MESSAGES.profileLimit);
    return (Array.isArray(data) ? data : []).filter(isRecord).map(profileOf);
  }

  async createSubUser(fields: {
    name: string;
    color: string | null;
    isKids: boolean;
    kidsLangs: readonly string[];
  }): Promise<Profile> {
    const client = this.configured();
    const { data: userData } = await client.auth.getUser().catch(() => ({ data: { user: null } }));
    if (!userData.user) throw new Error(SYNC_MESSAGES.signIn);
    const row: Record<string, unknown> = { account_id: userData.user.id, name: fields.name, color: fields.color };
    if (fields.isKids) Object.assign(row, { is_kids: true, kids_langs: [...fields.kidsLangs] });
    const { data, error } = await client.from('sub_users').insert(row).select(PROFILE_COLUMNS).single();
    if (error || !isRecord(data)) throw failure(error, SYNC_MESSAGES.profileLimit);
    return profileOf(data);
  }

  async renameSubUser(id: string, name: string): Promise<void> {
    await this.updateProfile(id, { name });
  }

  async recolorSubUser(id: string, color: string): Promise<void> {
    await this.updateProfile(id, { color });
  }

  async updateSubUserKids(id: string, isKids: boolean, kidsLangs: readonly string[]): Promise<void> {
    await this.updateProfile(id, { is_kids: isKids, kids_langs: isKids ? [...kidsLangs] : [] });
  }

  async deleteSubUser(id: string): Promise<void> {
    const { error } = await this.configured().from('sub_users').delete().eq('id', id);
    if (error) throw failure(error, SYNC_MESSAGES.profileLimit);
  }

  private async updateProfile(id: string, fields: Record<string, unknown>): Promise<void> {
    const { error } = await this.configured().from('sub_users').update(fields).eq('id', id);
    if (error) throw failure(error, SYNC_MESSAGES.profileLimit);
  }

  // ---- the state document -------------------------------------------------------------------

  collectLocalState(): StateDocument {
    return collectLocalState(this.store);
  }

  mergeIntoLocal(document: unknown): boolean {
    return mergeIntoLocal(this.store, document);
  }

  clearLocalState(): void {
    clearLocalState(this.store);
  }

  /**
   * The profile's document ({} when it has no row yet) and its playlist rows. Throws when the
   * backend could not answer: that is no empty document.
   */
  async pull(profileId?: string): Promise<{ document: unknown; playlists: unknown[] }> {
    const client = this.configured();
    const id = profileId ?? (await this.activeSubUser());
    if (!id) throw new Error(SYNC_MESSAGES.signIn);
    const [state, playlists] = await Promise.all([
      client.from('su_state').select('data').eq('sub_user_id', id).limit(1),
      client.from('su_playlists').select('*').eq('sub_user_id', id).order('position', { ascending: true }),
    ]);
    if (state.error) throw failure(state.error, SYNC_MESSAGES.profileLimit);
    if (playlists.error) throw failure(playlists.error, SYNC_MESSAGES.playlistLimit);
    const rows = Array.isArray(state.data) ? state.data : [];
    const first: unknown = rows[0];
    return {
      document: isRecord(first) ? (first.data ?? {}) : {},
      playlists: Array.isArray(playlists.data) ? playlists.data : [],
    };
  }

  /** Keeps only the newest document; sends it after the debounce, or at once. Not awaited. */
  pushState(profileId: string, document: StateDocument, immediate: boolean): void {
    if (!this.client) return;
    if (this.pending) this.environment.clearTimer(this.pending.timer);
    const send = () => {
      this.pending = null;
      this.enqueue(profileId, document);
    };
    if (immediate) {
      this.pending = null;
      send();
      return;
    }
    this.pending = { profileId, document, timer: this.environment.setTimer(send, PUSH_DEBOUNCE_MS) };
  }

  /** Sends a pending document now. */
  async flushNow(): Promise<void> {
    const pending = this.pending;
    if (pending) {
      this.environment.clearTimer(pending.timer);
      this.pending = null;
      this.enqueue(pending.profileId, pending.document);
    }
    await this.inFlight;
  }

  /** Pushes go out one after the other, so an older document can never land after a newer one. */
  private enqueue(profileId: string, document: StateDocument): Promise<void> {
    this.inFlight = this.inFlight.then(() => this.upsert(profileId, document));
    return this.inFlight;
  }

  private async upsert(profileId: string, document: StateDocument): Promise<void> {
    if (!this.client) return;
    try {
      await this.client
        .from('su_state')
        .upsert(
          { sub_user_id: profileId, data: document, updated_at: new Date(this.environment.now()).toISOString() },
          { onConflict: 'sub_user_id' },
        );
    } catch {
      // the next tick tries again with the then-current state
    }
  }

  // ---- write-through ------------------------------------------------------------------------

  /**
   * Pull, merge, push the union and start writing through; once per page. Answers whether the
   * merge changed local data. A pull that fails leaves pushes off for the whole page: the device
   * may hold nothing of this profile, and pushing that would replace the cloud's copy.
   */
  async bootstrap(): Promise<boolean> {
    if (!this.client || this.phase !== 'idle') return false;
    this.phase = 'pulling';
    let profileId: string | null;
    let pulled: { document: unknown };
    try {
      profileId = await this.activeSubUser();
      if (!profileId) throw new Error(SYNC_MESSAGES.signIn);
      pulled = await this.pull(profileId);
    } catch {
      this.phase = 'stopped';
      return false;
    }
    if (this.phase !== 'pulling' || this.activeSubUserStrict() !== profileId) {
      // Stopped or switched while the pull was under way: this page writes nothing.
      this.phase = 'stopped';
      return false;
    }
    const changed = this.mergeIntoLocal(pulled.document);
    this.pulledFor = profileId;
    this.phase = 'writing';
    const snapshot = this.collectLocalState();
    this.lastPushedText = JSON.stringify(snapshot);
    this.lastPlaylistsText = this.playlistsText();
    this.pushState(profileId, snapshot, true);
    this.repeating = this.environment.setRepeating(() => this.snapshot(false), WRITE_THROUGH_INTERVAL_MS);
    if (!this.leavingWired) {
      this.leavingWired = true;
      this.environment.onPageLeaving(() => this.snapshot(true));
    }
    return changed;
  }

  /** True once this page pulled its profile and writes changes through. */
  writing(): boolean {
    return this.phase === 'writing';
  }

  /**
   * One write-through step: push the state when it changed since the last push. Only to the
   * profile it was pulled for, and only while the device still holds that profile.
   */
  private snapshot(immediate: boolean): void {
    if (this.phase !== 'writing' || this.pulledFor === null) return;
    if (this.activeSubUserStrict() !== this.pulledFor) {
      this.stopTimers();
      this.phase = 'stopped';
      return;
    }
    // A change made to the playlist list on this page (rename, guide address, delete) goes too.
    const playlists = this.playlistsText();
    if (playlists !== this.lastPlaylistsText) {
      this.lastPlaylistsText = playlists;
      void this.syncPlaylistsFromLocal(this.pulledFor);
    }
    const document = this.collectLocalState();
    const text = JSON.stringify(document);
    if (text === this.lastPushedText) return;
    this.lastPushedText = text;
    this.pushState(this.pulledFor, document, immediate);
  }

  /** Snapshot and push now ("Clear recommendations"). */
  async pushNow(): Promise<void> {
    this.snapshot(true);
    await this.inFlight;
  }

  /** Ends write-through for this page; nothing is pushed afterwards. A pending push is dropped. */
  stop(): void {
    if (this.pending) this.environment.clearTimer(this.pending.timer);
    this.pending = null;
    this.stopTimers();
    this.phase = 'stopped';
  }

  /**
   * Sends what changed and then stops, waiting at most FINAL_PUSH_WAIT_MS: the sign-out and
   * profile paths run this before the store is cleared, so nothing later can be pushed.
   */
  async stopAfterFlush(): Promise<void> {
    if (this.phase === 'writing') this.snapshot(true);
    const last = this.flushNow();
    this.stop();
    await Promise.race([
      last,
      new Promise((done) => this.environment.setTimer(() => done(undefined), FINAL_PUSH_WAIT_MS)),
    ]);
  }

  /** On a profile switch: push the departing profile's state once, wait for it, and stop. */
  async handoff(): Promise<void> {
    if (this.phase !== 'writing' || this.pulledFor === null) {
      this.stop();
      return;
    }
    const profileId = this.pulledFor;
    const holdsProfile = this.activeSubUserStrict() === profileId;
    const document = this.collectLocalState();
    this.stop();
    if (holdsProfile) await this.enqueue(profileId, document);
    else await this.inFlight;
  }

  private playlistsText(): string {
    return JSON.stringify([this.store.get('iptv_playlists'), this.store.get('iptv_active_playlist')]);
  }

  private stopTimers(): void {
    if (this.repeating !== null) this.environment.clearRepeating(this.repeating);
    this.repeating = null;
  }

  // ---- playlists ----------------------------------------------------------------------------

  /**
   * Replaces the profile's playlist rows by the device's list, in one backend call so a failure
   * leaves the old rows. Uses the stored profile only: guessing one would copy playlists across.
   */
  async syncPlaylistsFromLocal(profileId: string | null = this.activeSubUserStrict()): Promise<boolean> {
    if (!this.client || !profileId) return false;
    const list = uniquePlaylists(readPlaylists(this.store));
    const guides = guideAddressMap(list);
    if (Object.keys(guides).length > 0) this.store.setJson(EPG_MAP_KEY, guides);
    else this.store.remove(EPG_MAP_KEY);
    const activeId = this.store.get('iptv_active_playlist') ?? '';
    const rows = list.map((record, position) => rowOfRecord(record, position, activeId));
    try {
      const { error } = await this.client.rpc('replace_su_playlists', { p_sub_user_id: profileId, p_rows: rows });
      return !error;
    } catch {
      return false;
    }
  }

  /**
   * Replaces the device's list by the profile's rows; answers how many records were restored. A
   * profile without rows leaves the device without provider keys; a failed read changes nothing.
   */
  async restorePlaylistsToLocal(profileId: string | null = this.activeSubUserStrict()): Promise<number> {
    if (!this.client || !profileId) return 0;
    const { data, error } = await this.client
      .from('su_playlists')
      .select('*')
      .eq('sub_user_id', profileId)
      .order('position', { ascending: true });
    if (error) throw failure(error, SYNC_MESSAGES.playlistLimit);
    const restored = restoreFromRows(Array.isArray(data) ? data : [], this.store.getObject(EPG_MAP_KEY));
    if (!restored) {
      for (const key of ['iptv_playlists', 'iptv_active_playlist', 'iptv_url', 'iptv_user', 'iptv_pass'])
        this.store.remove(key);
      return 0;
    }
    const { list, active } = restored;
    this.store.setJson('iptv_playlists', list);
    this.store.set('iptv_active_playlist', active.id!);
    this.store.set('iptv_url', active.url ?? '');
    this.store.set('iptv_user', active.user ?? '');
    this.store.set('iptv_pass', active.pass ?? '');
    this.store.set('iptv_remember', '1');
    return list.length;
  }

  /** Every playlist row of every profile of the account, oldest first, with its owner. */
  async listAccountPlaylistsDetailed(): Promise<AccountPlaylist[]> {
    if (!this.client) return [];
    const profiles = await this.listSubUsers();
    if (profiles.length === 0) return [];
    const { data, error } = await this.client
      .from('su_playlists')
      .select('id, sub_user_id, name, source_type, url, username, password, m3u_url, m3u_text, created_at')
      .in(
        'sub_user_id',
        profiles.map((profile) => profile.id),
      )
      .order('created_at', { ascending: true });
    if (error) throw failure(error, SYNC_MESSAGES.playlistLimit);
    const owners = new Map(profiles.map((profile) => [profile.id, profile]));
    return (Array.isArray(data) ? data : []).filter(isRecord).map((row) => {
      const owner = owners.get(String(row.sub_user_id));
      return {
        ...(row as unknown as AccountPlaylist),
        owner_id: String(row.sub_user_id),
        owner_name: owner?.name || 'Profile',
        owner_color: owner?.color ?? null,
      };
    });
  }

  async addPlaylist(profileId: string, row: NewPlaylistRow): Promise<void> {
    const { error } = await this.configured()
      .from('su_playlists')
      .insert({
        sub_user_id: profileId,
        name: row.name ?? null,
        source_type: row.source_type === 'm3u' ? 'm3u' : 'xtream',
        url: row.url ?? null,
        username: row.username ?? null,
        password: row.password ?? null,
        m3u_url: row.m3u_url ?? null,
        m3u_text: row.m3u_text ?? null,
      });
    if (error) throw failure(error, SYNC_MESSAGES.playlistLimit);
  }

  /** Records every device playlist in the account's playlist library; failures are skipped. */
  async autoBankLocal(): Promise<void> {
    if (!this.client) return;
    const { data: userData } = await this.client.auth.getUser().catch(() => ({ data: { user: null } }));
    const accountId = userData.user?.id;
    if (!accountId) return;
    for (const record of readPlaylists(this.store)) {
      try {
        await this.bankOne(accountId, record);
      } catch {
        // the next save tries again
      }
    }
  }

  private async bankOne(accountId: string, record: PlaylistRecord): Promise<void> {
    const client = this.client!;
    const sourceType =
      typeof record.source_type === 'string' && record.source_type !== ''
        ? record.source_type
        : record.m3u_url || record.m3u_text
          ? 'm3u'
          : 'xtream';
    const url = typeof record.url === 'string' ? record.url : '';
    const username = typeof record.user === 'string' ? record.user : '';
    const found = await client
      .from('account_playlists')
      .select('id')
      .eq('account_id', accountId)
      .eq('source_type', sourceType)
      .eq('url', url)
      .eq('username', username)
      .limit(1);
    if (found.error || (Array.isArray(found.data) && found.data.length > 0)) return;
    await client.from('account_playlists').insert({
      account_id: accountId,
      name: record.name ?? null,
      source_type: sourceType === 'm3u' ? 'm3u' : 'xtream',
      url,
      username,
      password: record.pass ?? null,
      m3u_url: record.m3u_url ?? null,
      m3u_text: record.m3u_text ?? null,
      position: 0,
    });
  }

  private configured(): SupabaseClient {
    if (!this.client) throw new Error(SYNC_MESSAGES.notConfigured);
    return this.client;
  }
}
