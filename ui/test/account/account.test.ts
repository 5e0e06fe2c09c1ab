import { afterEach, describe, expect, it, vi } from 'vitest';
import { ACCOUNT_MESSAGES, Account, MAX_ERROR_TEXT_CHARS, createAccount } from '../../src/account/account';
import { memoryStore } from '../provider/support';
import { fakeBackend } from './support';

const BLANK = { SUPABASE_URL: '', SUPABASE_ANON_KEY: '', OMDB_KEY: '', OMDB_URL: '', TAVIO_VERSION: '1.16.3' };

afterEach(() => vi.restoreAllMocks());

describe('a blank configuration', () => {
  it.each([
    ['no address', { ...BLANK, SUPABASE_ANON_KEY: 'key' }],
    ['no key', { ...BLANK, SUPABASE_URL: 'http://127.0.0.1:1' }],
    ['neither', BLANK],
  ])('switches the layer off (%s) and never reaches the network', async (_name, config) => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const account = createAccount(config);
    expect(account.isEnabled()).toBe(false);
    expect(account.client).toBeNull();
    expect(await account.currentSession()).toBeNull();
    expect(await account.currentUser()).toBeNull();
    await account.signOut();
    expect(account.onSessionChange(() => undefined)).toBeTypeOf('function');
    for (const call of [
      () => account.signUp('bob', 'b@x.io', 'secret'),
      () => account.signIn('bob', 'secret'),
      () => account.setOwnUsername('bob'),
      () => account.updatePassword('secret'),
    ]) {
      await expect(call()).rejects.toThrow(ACCOUNT_MESSAGES.notConfigured);
    }
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('signIn', () => {
  it('looks an e-mail up only for a username, giving the password with it', async () => {
    const fake = fakeBackend({ 'rpc:get_login_email': { data: 'bob@example.com' } });
    const account = new Account(fake.client);
    await account.signIn('  bob ', 'pw 1');
    await account.signIn(' bob@example.com ', 'pw 2');
    expect(fake.calls).toEqual([
      'rpc:get_login_email {"p_username":"bob","p_password":"pw 1"}',
      'signInWithPassword {"email":"bob@example.com","password":"pw 1"}',
      'signInWithPassword {"email":"bob@example.com","password":"pw 2"}',
    ]);
  });

  it.each([
    [
      'unknown name',
      { 'rpc:get_login_email': { data: null }, 'rpc:username_available': { data: true } },
      'bob',
      ACCOUNT_MESSAGES.noSuchUsername,
    ],
    [
      'known name, wrong password',
      { 'rpc:get_login_email': { data: null }, 'rpc:username_available': { data: false } },
      'bob',
      ACCOUNT_MESSAGES.wrongCredentials,
    ],
    ['lookup fails', { 'rpc:get_login_email': { error: { message: 'Failed to fetch' } } }, 'bob', 'Failed to fetch'],
    [
      'unconfirmed e-mail',
      { signInWithPassword: { error: { message: 'Email not confirmed' } } },
      'b@x.io',
      ACCOUNT_MESSAGES.confirmEmail,
    ],
    [
      'wrong password',
      { signInWithPassword: { error: { message: 'Invalid login credentials' } } },
      'b@x.io',
      ACCOUNT_MESSAGES.wrongCredentials,
    ],
    [
      'backend down',
      { signInWithPassword: { error: { message: 'Failed to fetch', name: 'AuthRetryableFetchError' } } },
      'b@x.io',
      'Failed to fetch',
    ],
  ])('%s', async (_name, answers, identifier, message) => {
    const account = new Account(fakeBackend(answers).client);
    await expect(account.signIn(identifier, 'secret')).rejects.toThrow(message);
  });
});

describe('signUp', () => {
  const free = { 'rpc:username_available': { data: true } };

  it('checks the username rules before any call', async () => {
    const fake = fakeBackend(free);
    const account = new Account(fake.client);
    for (const name of ['ab', 'x'.repeat(25), "o'neil", '<b>x</b>', 'a; drop table sub_users']) {
      await expect(account.signUp(name, 'a@b.io', 'secret')).rejects.toThrow(ACCOUNT_MESSAGES.invalidUsername);
    }
    expect(fake.calls).toEqual([]);
    await account.signUp(` ${'y'.repeat(24)} `, ' a@b.io ', 'secret');
    expect(fake.calls[1]).toBe(
      `signUp {"email":"a@b.io","password":"secret","options":{"data":{"username":"${'y'.repeat(24)}"}}}`,
    );
  });

  it.each([
    ['taken name', { 'rpc:username_available': { data: false } }, ACCOUNT_MESSAGES.usernameTaken],
    ['availability fails', { 'rpc:username_available': { error: { message: 'boom' } } }, 'boom'],
    [
      'registered e-mail',
      { ...free, signUp: { error: { message: 'User already registered' } } },
      ACCOUNT_MESSAGES.emailExists,
    ],
    [
      'e-mail exists (confirmation on)',
      { ...free, signUp: { data: { user: { id: 'x', identities: [] }, session: null } } },
      ACCOUNT_MESSAGES.emailExists,
    ],
    [
      'other refusal',
      { ...free, signUp: { error: { message: 'Password cannot be longer than 72 characters' } } },
      '72 characters',
    ],
  ])('%s', async (_name, answers, message) => {
    const account = new Account(fakeBackend(answers).client);
    await expect(account.signUp('bob', 'b@x.io', 'secret')).rejects.toThrow(message);
  });

  it('answers the sign-in, or none while a confirmation is pending', async () => {
    const pending = new Account(
      fakeBackend({ ...free, signUp: { data: { user: { id: 'u', identities: [{}] }, session: null } } }).client,
    );
    expect((await pending.signUp('bob', 'b@x.io', 'secret')).session).toBeNull();
  });
});

describe('account settings', () => {
  it.each([
    [{ message: 'username_taken' }, ACCOUNT_MESSAGES.usernameTaken],
    [{ message: 'invalid_username' }, ACCOUNT_MESSAGES.invalidUsername],
    [{ message: 'permission denied' }, 'permission denied'],
    [{ message: '' }, ACCOUNT_MESSAGES.couldNotUpdateUsername],
  ])('setOwnUsername maps %j', async (error, message) => {
    const account = new Account(fakeBackend({ 'rpc:set_own_username': { error } }).client);
    await expect(account.setOwnUsername(' bob ')).rejects.toThrow(message);
  });

  it('updatePassword passes the error on, or a fallback', async () => {
    const refusing = new Account(fakeBackend({ updateUser: { error: { message: 'weak' } } }).client);
    await expect(refusing.updatePassword('x')).rejects.toThrow('weak');
    const silent = new Account(fakeBackend({ updateUser: { error: { message: '' } } }).client);
    await expect(silent.updatePassword('x')).rejects.toThrow(ACCOUNT_MESSAGES.couldNotUpdatePassword);
    expect(await new Account(fakeBackend().client).updatePassword('x')).toBe(true);
  });
});

describe('the real client against a broken backend', () => {
  const CONFIG = { ...BLANK, SUPABASE_URL: 'http://127.0.0.1:9', SUPABASE_ANON_KEY: 'anon.key.here' };

  function answering(reply: () => Promise<Response>) {
    vi.spyOn(globalThis, 'fetch').mockImplementation(reply);
    const { store } = memoryStore();
    return createAccount(CONFIG, store);
  }

  it.each([
    ['is down', () => Promise.reject(new TypeError('Failed to fetch')), /Failed to fetch/],
    ['answers garbage', async () => new Response('<html>'.repeat(100_000), { status: 200 }), /.+/],
    ['fails', async () => new Response('oops', { status: 500 }), /.+/],
  ])('signing in while the backend %s ends in a short message', async (_name, reply, message) => {
    const account = answering(reply);
    for (const identifier of ['bob', 'bob@example.com']) {
      const error = await account.signIn(identifier, 'x'.repeat(10_000)).catch((caught: Error) => caught);
      expect(error).toBeInstanceOf(Error);
      expect((error as Error).message).toMatch(message);
      expect((error as Error).message.length).toBeLessThanOrEqual(MAX_ERROR_TEXT_CHARS + 1);
    }
    await expect(account.signUp('bob', 'b@x.io', 'secret')).rejects.toThrow();
  });
});
