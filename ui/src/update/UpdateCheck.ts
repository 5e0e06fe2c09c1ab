// The update check: finds the newest release for this platform and offers it once it is newer
// than the running version, honouring "Later" and an unfinished earlier attempt. One module for
// the account, provider sign-in and browse screens.
import type { KeyValueStore } from '../store/store';
import { releaseOfRow, type Release, type ReleaseSource } from './releaseRow';
import { isNewer } from './version';

export const UPDATE_PENDING_KEY = 'tavio_update_pending';
export const SKIP_VERSION_KEY = 'tavio_skip_version';
export const DEFER_UNTIL_KEY = 'tavio_update_defer_until';
export const SIGNIN_RECHECK_KEY = 'tavio_signin_recheck';

/** "Later" keeps passive checks silent this long. */
export const DEFER_MS = 86_400_000;

export enum CheckKind {
  /** Respects "Later" (the deferral time and the skipped version). */
  Passive = 'passive',
  /** Offers a release again even when it was put off (after a real entry into the application). */
  Forced = 'forced',
}

/** What an offer needs to show: the release, the running version and an unfinished attempt. */
export interface Offer {
  release: Release;
  currentVersion: string;
  unfinishedAttempt: boolean;
}

export interface UpdateCheckEnvironment {
  store: KeyValueStore;
  now(): number;
  platform: string;
  /** The version table; null when the hosted backend is not configured. */
  releases: ReleaseSource | null;
  currentVersion(): Promise<string>;
  /** True while a prompt is on screen (at most one at a time). */
  promptShowing(): boolean;
  showPrompt(offer: Offer): void;
  /** Notes why a check ended early where it helps diagnosis (diagnostic log). */
  log?(line: string): void;
}

/** Puts a release off: passive checks stay silent for 24 h, then for this version and older. */
export function putOff(store: KeyValueStore, version: string, nowMs: number): void {
  store.set(SKIP_VERSION_KEY, version);
  store.set(DEFER_UNTIL_KEY, String(nowMs + DEFER_MS));
}

/** The update has landed (or was never needed): the three keys of an offer go. */
export function clearUpdateState(store: KeyValueStore): void {
  store.remove(UPDATE_PENDING_KEY);
  store.remove(SKIP_VERSION_KEY);
  store.remove(DEFER_UNTIL_KEY);
}

function deferUntil(store: KeyValueStore): number {
  const value = Number(store.get(DEFER_UNTIL_KEY) ?? '');
  return Number.isFinite(value) ? value : 0;
}

/**
 * Runs one check (UI thread, asynchronous). Never rejects: any failure ends it silently.
 * Answers the offer it showed, or null.
 */
export async function checkForUpdate(environment: UpdateCheckEnvironment, kind: CheckKind): Promise<Offer | null> {
  try {
    return await check(environment, kind);
  } catch (error) {
    environment.log?.(`[update] check failed: ${error instanceof Error ? error.message : String(error)}`);
    return null;
  }
}

async function check(environment: UpdateCheckEnvironment, kind: CheckKind): Promise<Offer | null> {
  const { store } = environment;
  const pending = store.get(UPDATE_PENDING_KEY) ?? '';
  const passive = kind === CheckKind.Passive;
  if (passive && pending === '' && environment.now() < deferUntil(store)) return null;
  if (!environment.releases) return null;

  const row = await environment.releases(environment.platform);
  if (row === null || row === undefined) return null;
  const release = releaseOfRow(row);
  if (!release) {
    environment.log?.('[update] newest release row has no readable version; ignored');
    return null;
  }
  const currentVersion = await environment.currentVersion();
  if (!isNewer(release.version, currentVersion)) {
    if (pending !== '') clearUpdateState(store);
    return null;
  }
  const skipped = store.get(SKIP_VERSION_KEY) ?? '';
  if (passive && pending === '' && !release.mandatory && skipped !== '' && !isNewer(release.version, skipped)) {
    return null;
  }
  if (environment.promptShowing()) return null;
  const offer: Offer = { release, currentVersion, unfinishedAttempt: pending !== '' && pending === release.version };
  environment.showPrompt(offer);
  return offer;
}
