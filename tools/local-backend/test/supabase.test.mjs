// The local backend driven by the official client, the way the pages drive it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { createClient } from '@supabase/supabase-js';
import { startLocalBackend } from '../lib/backend.mjs';
import { signJwt } from '../lib/jwt.mjs';

let backend;
class NoSocket {}
let confirming;

/** A client with its own in-memory sign-in storage, as one device would have. */
function device(target = backend) {
  const memory = new Map();
  const storage = {
    getItem: (key) => memory.get(key) ?? null,
    setItem: (key, value) => void memory.set(key, value),
    removeItem: (key) => void memory.delete(key),
  };
  return createClient(target.url, target.anonKey, {
    auth: { storage, persistSession: true, autoRefreshToken: false, detectSessionInUrl: false },
    // Node 20 has no WebSocket; nothing here subscribes to changes.
    realtime: { transport: NoSocket },
  });
}

const databasePort = Number.parseInt(process.env.TAVIO_TEST_POSTGRES_PORT ?? '', 10) || undefined;

before(async () => {
  backend = await startLocalBackend({ databasePort });
  confirming = await startLocalBackend({
    databasePort: databasePort ?? Number(new URL(backend.databaseUrl).port),
    confirmEmail: true,
  });
});

after(async () => {
  await confirming?.stop();
  await backend?.stop();
});

describe('auth', () => {
  test('sign-up with a username, then sign-in by username and by e-mail, refresh, sign-out', async () => {
    const client = device();
    const signUp = await client.auth.signUp({
      email: 'Dana@Example.com',
      password: 'secret-1',
      options: { data: { username: 'dana' } },
    });
    assert.equal(signUp.error, null);
    assert.ok(signUp.data.session, 'signed in at once without e-mail confirmation');
    assert.equal(signUp.data.user.user_metadata.username, 'dana');
    assert.equal(signUp.data.user.identities.length, 1);
    const accountId = signUp.data.user.id;

    // The account's own rows work with the session; the username is gone from the free list.
    const profile = await client.from('sub_users').insert({ name: 'Dana', color: '#1f7bff' }).select().single();
    assert.equal(profile.error, null);
    assert.equal(profile.data.account_id, accountId);
    const taken = await client.rpc('username_available', { p_username: 'DANA' });
    assert.deepEqual([taken.data, taken.error], [false, null]);
    await client.auth.signOut();
    assert.equal((await client.auth.getSession()).data.session, null);

    const other = device();
    const email = await other.rpc('get_login_email', { p_username: 'dana', p_password: 'secret-1' });
    assert.deepEqual([email.data, email.error], ['dana@example.com', null]);
    const wrong = await other.rpc('get_login_email', { p_username: 'dana', p_password: 'nope-nope' });
    assert.deepEqual([wrong.data, wrong.error], [null, null]);
    const signIn = await other.auth.signInWithPassword({ email: email.data, password: 'secret-1' });
    assert.equal(signIn.error, null);
    assert.equal(signIn.data.user.id, accountId);

    const before = signIn.data.session;
    const refreshed = await other.auth.refreshSession();
    assert.equal(refreshed.error, null);
    assert.notEqual(refreshed.data.session.refresh_token, before.refresh_token);
    // A used refresh token is spent.
    const replay = await device().auth.refreshSession({ refresh_token: before.refresh_token });
    assert.match(replay.error?.message ?? '', /Already Used/);

    const user = await other.auth.getUser();
    assert.equal(user.data.user.email, 'dana@example.com');
    const listed = await other.from('sub_users').select('*').order('created_at', { ascending: true });
    assert.deepEqual(
      listed.data.map((row) => row.name),
      ['Dana'],
    );

    const changed = await other.auth.updateUser({ password: 'secret-2' });
    assert.equal(changed.error, null);
    await other.auth.signOut();
    // Signed out everywhere: the old refresh token is dead.
    const dead = await device().auth.refreshSession({ refresh_token: refreshed.data.session.refresh_token });
    assert.ok(dead.error);
    const again = await device().auth.signInWithPassword({ email: 'dana@example.com', password: 'secret-2' });
    assert.equal(again.error, null);
  });

  test('refusals: taken e-mail, short and overlong passwords, wrong password, bad e-mail', async () => {
    const client = device();
    await client.auth.signUp({
      email: 'eve@example.com',
      password: 'secret-1',
      options: { data: { username: 'eve' } },
    });
    const cases = [
      [{ email: 'eve@example.com', password: 'secret-1' }, /already registered/i],
      [{ email: 'x@example.com', password: 'short' }, /at least 6/],
      [{ email: 'x@example.com', password: 'p'.repeat(10_000) }, /longer than 72/],
      [{ email: 'not-an-address', password: 'secret-1' }, /invalid format/],
      [{ email: 'y@example.com', password: 'secret-1', options: { data: { username: 'EVE' } } }, /.+/],
    ];
    for (const [input, message] of cases) {
      const { data, error } = await device().auth.signUp(input);
      assert.match(error?.message ?? '', message, JSON.stringify(input).slice(0, 80));
      assert.equal(data.session, null);
    }
    for (const password of ['wrong-one', 'p'.repeat(10_000)]) {
      const { error } = await device().auth.signInWithPassword({ email: 'eve@example.com', password });
      assert.match(error?.message ?? '', /Invalid login credentials/);
    }
  });

  test('with e-mail confirmation on: no session at sign-up, an existing address answers without identities', async () => {
    const first = await device(confirming).auth.signUp({ email: 'fay@example.com', password: 'secret-1' });
    assert.equal(first.error, null);
    assert.equal(first.data.session, null);
    const repeat = await device(confirming).auth.signUp({ email: 'fay@example.com', password: 'secret-1' });
    assert.equal(repeat.error, null);
    assert.deepEqual(repeat.data.user.identities, []);
    const early = await device(confirming).auth.signInWithPassword({ email: 'fay@example.com', password: 'secret-1' });
    assert.match(early.error?.message ?? '', /confirm/i);
  });
});

describe('tokens', () => {
  test('a forged, an expired and a foreign-signed token are refused; the anonymous key reads no rows', async () => {
    const client = device();
    const { data } = await client.auth.signUp({ email: 'gus@example.com', password: 'secret-1' });
    await client.from('sub_users').insert({ name: 'Gus' });
    const claims = JSON.parse(Buffer.from(data.session.access_token.split('.')[1], 'base64url'));
    const now = Math.floor(Date.now() / 1000);
    const tokens = {
      forged: signJwt({ ...claims }, 'not-the-secret'),
      expired: signJwt({ ...claims, exp: now - 10, iat: now - 100 }, backend.secret),
      tampered: data.session.access_token.replace(
        /\.[^.]+\./,
        `.${Buffer.from(JSON.stringify({ ...claims, role: 'service_role' })).toString('base64url')}.`,
      ),
      unsigned: `${Buffer.from('{"alg":"none"}').toString('base64url')}.${Buffer.from(JSON.stringify(claims)).toString('base64url')}.`,
    };
    for (const [name, token] of Object.entries(tokens)) {
      const response = await fetch(`${backend.url}/rest/v1/sub_users?select=*`, {
        headers: { apikey: backend.anonKey, Authorization: `Bearer ${token}` },
      });
      assert.equal(response.status, 401, name);
      const user = await fetch(`${backend.url}/auth/v1/user`, {
        headers: { apikey: backend.anonKey, Authorization: `Bearer ${token}` },
      });
      assert.equal(user.status, 403, name);
    }
    const anonymous = await device().from('sub_users').select('*');
    assert.equal(anonymous.data, null);
    assert.match(anonymous.error.message, /permission denied/);
    const badKey = await fetch(`${backend.url}/rest/v1/app_versions?select=*`, { headers: { apikey: tokens.forged } });
    assert.equal(badKey.status, 401);
  });
});

describe('rest', () => {
  test('select, insert, upsert on a conflict column, update, delete, filters and ordering', async () => {
    const client = device();
    await client.auth.signUp({ email: 'hal@example.com', password: 'secret-1' });
    const { data: profile } = await client
      .from('sub_users')
      .insert({ name: 'Hal', kids_langs: ['sv', 'en'] })
      .select()
      .single();
    assert.deepEqual(profile.kids_langs, ['sv', 'en']);

    const state = (data) =>
      client
        .from('su_state')
        .upsert({ sub_user_id: profile.id, data, updated_at: new Date().toISOString() }, { onConflict: 'sub_user_id' });
    assert.equal((await state({ v: 1 })).error, null);
    assert.equal((await state({ v: 2, text: 'it\'s "quoted" <b>' })).error, null);
    const read = await client.from('su_state').select('data').eq('sub_user_id', profile.id).maybeSingle();
    assert.deepEqual(read.data, { data: { v: 2, text: 'it\'s "quoted" <b>' } });
    const none = await client
      .from('su_state')
      .select('data')
      .eq('sub_user_id', '00000000-0000-0000-0000-000000000000')
      .maybeSingle();
    assert.deepEqual([none.data, none.error], [null, null]);

    const rows = [3, 1, 2].map((position) => ({
      sub_user_id: profile.id,
      name: `L${position}`,
      position,
      source_type: 'm3u',
    }));
    const inserted = await client.from('su_playlists').insert(rows).select();
    assert.equal(inserted.data.length, 3);
    const ordered = await client.from('su_playlists').select('name').eq('sub_user_id', profile.id).order('position');
    assert.deepEqual(
      ordered.data.map((row) => row.name),
      ['L1', 'L2', 'L3'],
    );
    const some = await client
      .from('su_playlists')
      .select('name')
      .in('name', ['L1', 'L3', 'a,"b'])
      .order('name', { ascending: false })
      .limit(1);
    assert.deepEqual(some.data, [{ name: 'L3' }]);
    const sixth = await client
      .from('su_playlists')
      .insert([1, 2, 3].map((n) => ({ sub_user_id: profile.id, name: `M${n}` })));
    assert.match(sixth.error.message, /limit reached/);

    const renamed = await client
      .from('sub_users')
      .update({ name: 'Hal 2', is_kids: true })
      .eq('id', profile.id)
      .select();
    assert.equal(renamed.data[0].name, 'Hal 2');
    assert.equal((await client.from('su_playlists').delete().eq('sub_user_id', profile.id)).error, null);
    assert.equal((await client.from('su_playlists').select('id').eq('sub_user_id', profile.id)).data.length, 0);

    await client.from('tmdb_metadata').upsert(
      [
        { tmdb_id: '5', type: 'tv' },
        { tmdb_id: '6', type: 'tv' },
      ],
      { onConflict: 'tmdb_id,type', ignoreDuplicates: true },
    );
    const again = await client
      .from('tmdb_metadata')
      .upsert([{ tmdb_id: '5', type: 'tv' }], { onConflict: 'tmdb_id,type', ignoreDuplicates: true });
    assert.equal(again.error, null);
    const pending = await client
      .from('tmdb_metadata')
      .select('tmdb_id')
      .eq('type', 'tv')
      .in('tmdb_id', ['5', '6'])
      .not('fetched_at', 'is', null);
    assert.deepEqual(pending.data, []);

    // Names from the request never reach the SQL text.
    for (const hostile of ['sub_users; drop table sub_users', 'sub_users"--', 'pg_authid']) {
      const { error } = await client.from(hostile).select('*');
      assert.ok(error, hostile);
    }
    const column = await client.from('sub_users').select('id').eq('name"; drop table sub_users; --', 'x');
    assert.ok(column.error);
    assert.equal((await client.from('sub_users').select('id')).data.length, 1);
  });
});
