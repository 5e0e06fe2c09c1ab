// The cloud account: a thin layer over the hosted backend's auth interface and its two username
// functions, one instance per page. Without a cloud configuration it is disabled: no backend
// client exists and nothing reaches the network.
import { createClient, type Session, type SupabaseClient, type User } from '@supabase/supabase-js';
import { cloudConfigured, configuration, type Configuration } from '../config/config';
import { settings, type KeyValueStore } from '../store/store';

export const USERNAME_PATTERN = /^[A-Za-z0-9_.-]{3,24}$/;

export const ACCOUNT_MESSAGES = {
  notConfigured: 'Cloud login is not configured.',
  invalidUsername: 'Username must be 3–24 letters, numbers, . _ -',
  usernameTaken: 'That username is already taken.',
  emailExists: 'An account with that email already exists. Try signing in instead.',
  noSuchUsername: 'No account found with that username.',
  confirmEmail: 'Please confirm your email before signing in (or ask the admin to disable email confirmation).',
  wrongCredentials: 'Incorrect username/email or password.',
  couldNotUpdateUsername: 'Could not update username.',
  couldNotUpdatePassword: 'Could not update password.',
} as const;

/** What signing up or in answers: the new sign-in, or null while an e-mail confirmation is pending. */
export interface SignInResult {
  session: Session | null;
  user: User | null;
}

/** Longest backend error text passed on to a message line (a garbage answer can be anything). */
export const MAX_ERROR_TEXT_CHARS = 300;

/** The backend's error text; an empty or meaningless one reads as no text at all. */
function errorText(error: unknown): string {
  const message =
    error && typeof error === 'object' && 'message' in error ? (error as { message: unknown }).message : '';
  const text = typeof message === 'string' ? message.trim() : '';
  if (text === '{}') return '';
  return text.length > MAX_ERROR_TEXT_CHARS ? `${text.slice(0, MAX_ERROR_TEXT_CHARS)}…` : text;
}

/** The settings store as the backend client's sign-in storage. */
function storageOver(store: KeyValueStore) {
  return {
    getItem: (key: string) => store.get(key),
    setItem: (key: string, value: string) => void store.set(key, value),
    removeItem: (key: string) => store.remove(key),
  };
}

export class Account {
  /** The backend client, shared by the sync, profiles and update modules; null when disabled. */
  readonly client: SupabaseClient | null;

  constructor(client: SupabaseClient | null) {
    this.client = client;
  }

  isEnabled(): boolean {
    return this.client !== null;
  }

  async currentSession(): Promise<Session | null> {
    if (!this.client) return null;
    const { data, error } = await this.client.auth.getSession();
    if (error) throw error;
    return data.session;
  }

  async currentUser(): Promise<User | null> {
    if (!this.client) return null;
    const { data, error } = await this.client.auth.getUser();
    if (error) throw error;
    return data.user;
  }

  async signUp(username: string, email: string, password: string): Promise<SignInResult> {
    const client = this.enabledClient();
    const name = username.trim();
    if (!USERNAME_PATTERN.test(name)) throw new Error(ACCOUNT_MESSAGES.invalidUsername);
    const available = await client.rpc('username_available', { p_username: name });
    if (available.error) throw new Error(errorText(available.error));
    if (available.data !== true) throw new Error(ACCOUNT_MESSAGES.usernameTaken);
    const { data, error } = await client.auth.signUp({
      email: email.trim(),
      password,
      options: { data: { username: name } },
    });
    if (error) {
      const text = errorText(error);
      if (/already|registered|exists/.test(text.toLowerCase())) throw new Error(ACCOUNT_MESSAGES.emailExists);
      throw new Error(text);
    }
    // With e-mail confirmation on, an address that already has an account is answered with a
    // user that has no identities.
    if (data.user && Array.isArray(data.user.identities) && data.user.identities.length === 0)
      throw new Error(ACCOUNT_MESSAGES.emailExists);
    return { session: data.session, user: data.user };
  }

  async signIn(identifier: string, password: string): Promise<SignInResult> {
    const client = this.enabledClient();
    let email = identifier.trim();
    if (!email.includes('@')) {
      // The address of a username is handed out only with the account's password.
      const lookup = await client.rpc('get_login_email', { p_username: email, p_password: password });
      if (lookup.error) throw new Error(errorText(lookup.error));
      if (typeof lookup.data !== 'string' || lookup.data === '') throw new Error(await this.unknownOrWrong(email));
      email = lookup.data;
    }
    const { data, error } = await client.auth.signInWithPassword({ email, password });
    if (error) {
      if (errorText(error).toLowerCase().includes('confirm')) throw new Error(ACCOUNT_MESSAGES.confirmEmail);
      // A backend that could not be reached or failed says so; it is no verdict on the password.
      if (error.name === 'AuthRetryableFetchError') throw new Error(errorText(error));
      throw new Error(ACCOUNT_MESSAGES.wrongCredentials);
    }
    return { session: data.session, user: data.user };
  }

  async signOut(): Promise<void> {
    if (!this.client) return;
    try {
      await this.client.auth.signOut();
    } catch {
      // signed out locally all the same
    }
  }

  /** Forwards the backend's auth-state events; answers the unsubscribe function. */
  onSessionChange(callback: (event: string, session: Session | null) => void): () => void {
    if (!this.client) return () => undefined;
    const { data } = this.client.auth.onAuthStateChange((event, session) => callback(event, session));
    return () => data.subscription.unsubscribe();
  }

  async setOwnUsername(username: string): Promise<true> {
    const client = this.enabledClient();
    const { error } = await client.rpc('set_own_username', { p_username: username.trim() });
    if (error) {
      const text = errorText(error);
      if (text.includes('username_taken')) throw new Error(ACCOUNT_MESSAGES.usernameTaken);
      if (text.includes('invalid_username')) throw new Error(ACCOUNT_MESSAGES.invalidUsername);
      throw new Error(text || ACCOUNT_MESSAGES.couldNotUpdateUsername);
    }
    return true;
  }

  async updatePassword(password: string): Promise<true> {
    const client = this.enabledClient();
    const { error } = await client.auth.updateUser({ password });
    if (error) throw new Error(errorText(error) || ACCOUNT_MESSAGES.couldNotUpdatePassword);
    return true;
  }

  private enabledClient(): SupabaseClient {
    if (!this.client) throw new Error(ACCOUNT_MESSAGES.notConfigured);
    return this.client;
  }

  /**
   * The lookup answers null both for an unknown name and for a wrong password. Whether the name
   * exists is public anyway (sign-up asks it), so ask that to tell the viewer which it was.
   */
  private async unknownOrWrong(username: string): Promise<string> {
    const available = await this.client!.rpc('username_available', { p_username: username }).then(
      (answer) => answer,
      () => ({ data: true, error: null }),
    );
    return available.error || available.data !== false
      ? ACCOUNT_MESSAGES.noSuchUsername
      : ACCOUNT_MESSAGES.wrongCredentials;
  }
}

/** Longest wait for one backend request; a backend that hangs fails like one that is down. */
export const REQUEST_TIMEOUT_MS = 15_000;

function fetchWithTimeout(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), REQUEST_TIMEOUT_MS);
  init?.signal?.addEventListener('abort', () => controller.abort(), { once: true });
  return fetch(input, { ...init, signal: controller.signal }).finally(() => clearTimeout(timer));
}

/** The page's account, made from the cloud configuration; disabled when it is blank. */
export function createAccount(config: Configuration = configuration(), store: KeyValueStore = settings): Account {
  if (!cloudConfigured(config)) return new Account(null);
  try {
    return new Account(
      createClient(config.SUPABASE_URL, config.SUPABASE_ANON_KEY, {
        auth: { storage: storageOver(store), persistSession: true, autoRefreshToken: true, detectSessionInUrl: false },
        global: { fetch: fetchWithTimeout },
      }),
    );
  } catch {
    return new Account(null); // an address the client cannot use: the layer stays off
  }
}
