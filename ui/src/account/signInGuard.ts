// The sign-in guard of the screens behind the account screen, and the sign-out that ends a visit.
import type { Session, User } from '@supabase/supabase-js';
import type { KeyValueStore } from '../store/store';

/** The part of the account module the guard and sign-out use. */
export interface GuardedAccount {
  isEnabled(): boolean;
  currentSession(): Promise<Session | null>;
  currentUser(): Promise<User | null>;
  onSessionChange(callback: (event: string, session: Session | null) => void): () => void;
  signOut(): Promise<void>;
}

export interface GuardEnvironment {
  navigate(page: string): void;
  /** Runs `callback` once the screen has painted. */
  afterFirstPaint(callback: () => void): void;
  /** Runs `callback` each time the window regains focus. */
  onFocus(callback: () => void): void;
  /** The signed-in user was read: cloud sync may start. */
  onUser(user: User): void;
}

export interface SignInGuard {
  /** Stops reacting to sign-in changes (the viewer is leaving on purpose). */
  stop(): void;
}

function isRefusal(error: unknown): boolean {
  const status = error && typeof error === 'object' && 'status' in error ? (error as { status: unknown }).status : 0;
  return status === 401 || status === 403;
}

/** Longest wait for the backend's sign-out before the device signs out on its own. */
export const SIGN_OUT_WAIT_MS = 5000;

/**
 * Sends the viewer to the account screen when there is no sign-in: after the first paint, when
 * the backend reports "SIGNED_OUT", and whenever the window regains focus. Network failures leave
 * the viewer where they are. Runs on the page's thread; does nothing with the layer off.
 */
export function guardSignIn(account: GuardedAccount, environment: GuardEnvironment): SignInGuard {
  let active = account.isEnabled();
  let unsubscribe = () => undefined as void;
  const leave = () => {
    if (!active) return;
    active = false;
    unsubscribe();
    environment.navigate('auth');
  };
  if (!active) return { stop: () => undefined };
  environment.afterFirstPaint(async () => {
    let session: Session | null;
    try {
      session = await account.currentSession();
    } catch {
      return;
    }
    if (!session) return leave();
    if (!active) return;
    unsubscribe = account.onSessionChange((event) => {
      if (event === 'SIGNED_OUT') leave();
    });
    let user: User | null;
    try {
      user = await account.currentUser();
    } catch (error) {
      // The backend refused the stored sign-in (forged, revoked, its account gone): it is no
      // sign-in at all. Anything else (network) leaves the viewer where they are.
      if (!isRefusal(error)) return;
      await account.signOut();
      return leave();
    }
    if (user && active) environment.onUser(user);
  });
  environment.onFocus(() => {
    if (!active) return;
    account.currentSession().then(
      (session) => {
        if (!session) leave();
      },
      () => undefined,
    );
  });
  return {
    stop: () => {
      active = false;
      unsubscribe();
    },
  };
}

/**
 * "Logout": stops whatever still writes to the backend, signs out at the backend (errors ignored,
 * a backend that does not answer is not waited for), then clears the whole settings store and
 * goes to the account screen, or the provider sign-in screen with the layer off.
 */
export async function logOut(
  account: GuardedAccount,
  store: KeyValueStore,
  navigate: (page: string) => void,
  stopWriting: () => unknown,
): Promise<void> {
  // Whatever is still to be written goes first; nothing is written after this.
  await stopWriting();
  const enabled = account.isEnabled();
  if (enabled) {
    await Promise.race([
      account.signOut().catch(() => undefined),
      new Promise((done) => setTimeout(done, SIGN_OUT_WAIT_MS)),
    ]);
  }
  store.clear();
  navigate(enabled ? 'auth' : 'index');
}
