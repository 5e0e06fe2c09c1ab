import { afterEach, describe, expect, it, vi } from 'vitest';
import { Account } from '../../src/account/account';
import { SIGN_OUT_WAIT_MS, guardSignIn, logOut } from '../../src/account/signInGuard';
import { memoryStore } from '../provider/support';
import { fakeBackend } from './support';

afterEach(() => vi.useRealTimers());

function guarded(session: unknown, options: { disabled?: boolean; sessionFails?: boolean } = {}) {
  const fake = fakeBackend({ getUser: { data: { user: { id: 'u1' } } } });
  fake.session = session;
  const account = new Account(options.disabled ? null : fake.client);
  if (options.sessionFails) account.currentSession = () => Promise.reject(new Error('Failed to fetch'));
  const pages: string[] = [];
  const users: string[] = [];
  let paint = () => undefined as unknown;
  let focus = () => undefined as unknown;
  const guard = guardSignIn(account, {
    navigate: (page) => pages.push(page),
    afterFirstPaint: (callback) => (paint = callback),
    onFocus: (callback) => (focus = callback),
    onUser: (user) => users.push(user.id),
  });
  const settle = () => new Promise((done) => setTimeout(done, 0));
  return {
    fake,
    account,
    guard,
    pages,
    users,
    paint: async () => (paint(), settle()),
    focus: async () => (focus(), settle()),
  };
}

describe('the browse screen’s sign-in guard', () => {
  it('sends a viewer without a sign-in to the account screen after the first paint', async () => {
    const g = guarded(null);
    expect(g.pages).toEqual([]);
    await g.paint();
    expect(g.pages).toEqual(['auth']);
  });

  it('with a sign-in: reads the user, then leaves on "SIGNED_OUT" and on a focus without sign-in', async () => {
    const g = guarded({ access_token: 't' });
    await g.paint();
    expect([g.pages, g.users]).toEqual([[], ['u1']]);
    g.fake.emit('TOKEN_REFRESHED');
    expect(g.pages).toEqual([]);
    g.fake.emit('SIGNED_OUT');
    expect(g.pages).toEqual(['auth']);
    g.fake.emit('SIGNED_OUT');
    expect(g.pages).toEqual(['auth']);

    const h = guarded({ access_token: 't' });
    await h.paint();
    await h.focus();
    expect(h.pages).toEqual([]);
    h.fake.session = null;
    await h.focus();
    expect(h.pages).toEqual(['auth']);
  });

  it('signs out and leaves when the backend refuses the stored sign-in, stays when it cannot be reached', async () => {
    const refused = guarded({ access_token: 'forged' });
    refused.fake.answers.getUser = { error: { message: 'invalid JWT: signature is invalid', status: 403 } as never };
    await refused.paint();
    expect(refused.fake.calls).toEqual(['getUser', 'signOut']);
    expect(refused.pages).toEqual(['auth']);
    const unreachable = guarded({ access_token: 't' });
    unreachable.fake.answers.getUser = { error: { message: 'Failed to fetch', status: 0 } as never };
    await unreachable.paint();
    expect([unreachable.pages, unreachable.users]).toEqual([[], []]);
  });

  it('stays on network failures, with the layer off, and once stopped', async () => {
    const failing = guarded(null, { sessionFails: true });
    await failing.paint();
    await failing.focus();
    expect(failing.pages).toEqual([]);
    const off = guarded(null, { disabled: true });
    await off.paint();
    expect(off.pages).toEqual([]);
    const stopped = guarded({ access_token: 't' });
    await stopped.paint();
    stopped.guard.stop();
    stopped.fake.emit('SIGNED_OUT');
    expect(stopped.pages).toEqual([]);
  });
});

describe('Logout', () => {
  it('stops writing, signs out, clears the whole store, then goes to the account screen', async () => {
    const fake = fakeBackend();
    const { store } = memoryStore();
    store.set('iptv_url', 'http://p');
    store.set('tavio_device_pref', '1');
    const steps: string[] = [];
    await logOut(
      new Account(fake.client),
      store,
      (page) => steps.push(`go ${page} (${store.keys().length} keys)`),
      () => steps.push('stop'),
    );
    expect(fake.calls).toEqual(['signOut']);
    expect(steps).toEqual(['stop', 'go auth (0 keys)']);
  });

  it('does not wait for a backend that never answers; with the layer off goes to the provider sign-in', async () => {
    vi.useFakeTimers();
    const fake = fakeBackend();
    fake.client.auth.signOut = () => new Promise(() => undefined);
    const { store } = memoryStore();
    store.set('iptv_url', 'http://p');
    const pages: string[] = [];
    const done = logOut(
      new Account(fake.client),
      store,
      (page) => pages.push(page),
      () => undefined,
    );
    await vi.advanceTimersByTimeAsync(SIGN_OUT_WAIT_MS);
    await done;
    expect([pages, store.keys()]).toEqual([['auth'], []]);

    await logOut(
      new Account(null),
      store,
      (page) => pages.push(page),
      () => undefined,
    );
    expect(pages).toEqual(['auth', 'index']);
  });
});
