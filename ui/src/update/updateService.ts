// The update check as the screens use it: the real host, backend client and settings store put
// together, and the browse screen's timers.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { cloudConfigured, configuration, type Configuration } from '../config/config';
import { appLog, hasHost, invoke, listen } from '../host/HostClient';
import { settings, type KeyValueStore } from '../store/store';
import { releaseSourceOf, updatePlatform } from './releaseRow';
import { CheckKind, checkForUpdate, SIGNIN_RECHECK_KEY, type Offer } from './UpdateCheck';
import { UpdatePrompt, type UpdateProgress } from './UpdatePrompt';

export const LAST_RESORT_VERSION = '1.0.0';
export const BROWSE_FIRST_CHECK_MS = 2_800;
export const BROWSE_CHECK_INTERVAL_MS = 60_000;
export const FOCUS_CHECK_DELAY_MS = 500;

const quiesceHooks = new Set<() => void>();

/** Background work that must stop before an update downloads (cloud sync) registers here. */
export function onBeforeUpdate(hook: () => void): () => void {
  quiesceHooks.add(hook);
  return () => quiesceHooks.delete(hook);
}

/** The running version: the host's compiled-in one, else the configuration's, else "1.0.0". */
export async function runningVersion(): Promise<string> {
  try {
    const version = (await invoke('app_version')).trim();
    if (version) return version;
  } catch {
    // no host, or it failed: the configuration's text stands in
  }
  return configuration().TAVIO_VERSION || LAST_RESORT_VERSION;
}

export interface UpdateService {
  check(kind: CheckKind): Promise<Offer | null>;
  promptShowing(): boolean;
}

/**
 * A backend client of its own for the public version table: it never signs in, so it neither
 * shares nor refreshes the account's stored sign-in. Null without a cloud configuration.
 */
export function releaseClient(config: Configuration = configuration()): SupabaseClient | null {
  if (!cloudConfigured(config)) return null;
  try {
    return createClient(config.SUPABASE_URL, config.SUPABASE_ANON_KEY, {
      auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, storageKey: 'tavio-update' },
    });
  } catch {
    return null;
  }
}

/** The check for one page; without a cloud configuration it never reaches the network. */
export function createUpdateService(
  client: SupabaseClient | null = releaseClient(),
  store: KeyValueStore = settings,
): UpdateService {
  const prompt = new UpdatePrompt({
    store,
    now: () => Date.now(),
    hasHost,
    applyUpdate: (url, sha256) => invoke('apply_update', { url, sha256 }),
    openUrl: (url) => invoke('open_url', { url }),
    openWindow: (url) => void window.open(url, '_blank', 'noopener,noreferrer'),
    listenProgress: (callback) => listen('update-progress', (payload) => callback(payload as UpdateProgress)),
    quiesce: () => {
      for (const hook of quiesceHooks) hook();
    },
    log: appLog,
  });
  const environment = {
    store,
    now: () => Date.now(),
    platform: updatePlatform(),
    releases: client ? releaseSourceOf(client) : null,
    currentVersion: runningVersion,
    promptShowing: () => prompt.isShowing(),
    showPrompt: (offer: Offer) => {
      appLog(`[update] offering ${offer.release.version} (running ${offer.currentVersion})`);
      prompt.show(offer);
    },
    log: appLog,
  };
  return {
    check: (kind) => checkForUpdate(environment, kind),
    promptShowing: () => prompt.isShowing(),
  };
}

export interface BrowseTimers {
  setTimeout(callback: () => void, delayMs: number): unknown;
  setInterval(callback: () => void, delayMs: number): unknown;
  onFocus(callback: () => void): void;
}

const windowTimers: BrowseTimers = {
  setTimeout: (callback, delayMs) => window.setTimeout(callback, delayMs),
  setInterval: (callback, delayMs) => window.setInterval(callback, delayMs),
  onFocus: (callback) => window.addEventListener('focus', callback),
};

/**
 * The browse screen's checks: 2.8 s after load (forced once after a sign-in), every minute and
 * half a second after the window regains focus; all quiet while `quiet()` (the welcome panel).
 */
export function scheduleBrowseChecks(
  service: Pick<UpdateService, 'check'>,
  quiet: () => boolean,
  store: KeyValueStore = settings,
  timers: BrowseTimers = windowTimers,
): void {
  // A sign-in's forced check is used once; when the panel holds the first check back, the next
  // one that runs is forced instead.
  let forceNext = false;
  const run = (kind: CheckKind) => {
    if (quiet()) return;
    const chosen = forceNext ? CheckKind.Forced : kind;
    forceNext = false;
    void service.check(chosen);
  };
  timers.setTimeout(() => {
    forceNext = store.get(SIGNIN_RECHECK_KEY) === '1';
    store.remove(SIGNIN_RECHECK_KEY);
    run(CheckKind.Passive);
  }, BROWSE_FIRST_CHECK_MS);
  timers.setInterval(() => run(CheckKind.Passive), BROWSE_CHECK_INTERVAL_MS);
  timers.onFocus(() => void timers.setTimeout(() => run(CheckKind.Passive), FOCUS_CHECK_DELAY_MS));
}
