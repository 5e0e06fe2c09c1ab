// Replacing a profile's playlists in one call: all or nothing, and only the caller's own profile.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import pg from 'pg';
import { freshDatabase } from '../../tools/local-backend/lib/testDatabase.mjs';

let database;
let admin;
let ann;
let bob;
let annProfile;

/** Runs `sql` as a signed-in account in its own transaction, as the REST layer does. */
async function as(account, sql, values = []) {
  await admin.query('begin');
  try {
    await admin.query('set local role authenticated');
    await admin.query("select set_config('request.jwt.claims', $1, true)", [
      JSON.stringify({ sub: account, role: 'authenticated' }),
    ]);
    const result = await admin.query(sql, values);
    await admin.query('commit');
    return result;
  } catch (error) {
    await admin.query('rollback');
    throw error;
  }
}

const replace = (account, profile, rows) =>
  as(account, 'select public.replace_su_playlists($1, $2) as count', [profile, JSON.stringify(rows)]);
const names = async () =>
  (await admin.query('select name from su_playlists where sub_user_id = $1 order by position', [annProfile])).rows.map(
    (row) => row.name,
  );

before(async () => {
  database = await freshDatabase();
  admin = new pg.Client({ connectionString: database.url });
  await admin.connect();
  const account = async (email) =>
    (
      await admin.query(
        "insert into auth.users (email, encrypted_password, raw_user_meta_data) values ($1, 'x', '{}') returning id",
        [email],
      )
    ).rows[0].id;
  ann = await account('ann@example.com');
  bob = await account('bob@example.com');
  annProfile = (await as(ann, "insert into sub_users (name) values ('Ann') returning id")).rows[0].id;
});

after(async () => {
  await admin?.end();
  await database?.drop();
});

test('replaces the rows in order and answers how many there are now', async () => {
  const rows = [
    { name: 'one', url: 'http://a', username: 'u', position: 0, is_active: true },
    { name: 'two', source_type: 'm3u', m3u_url: 'http://b.m3u', position: 1 },
  ];
  assert.equal((await replace(ann, annProfile, rows)).rows[0].count, 2);
  assert.deepEqual(await names(), ['one', 'two']);
  assert.equal((await replace(ann, annProfile, [])).rows[0].count, 0);
  assert.deepEqual(await names(), []);
  await replace(ann, annProfile, rows);
});

test('a replace that fails part-way leaves the old rows', async () => {
  const six = Array.from({ length: 6 }, (_, index) => ({ name: `n${index}`, position: index }));
  await assert.rejects(replace(ann, annProfile, six), /limit reached/);
  await assert.rejects(replace(ann, annProfile, [{ name: 'bad', source_type: 'ftp' }]), /check constraint/);
  await assert.rejects(replace(ann, annProfile, [{ name: 'ok' }, 'not a row']), /.+/);
  await assert.rejects(replace(ann, annProfile, { name: 'not a list' }), /must be a list/);
  assert.deepEqual(await names(), ['one', 'two']);
});

test("another account can neither replace nor empty a profile's rows", async () => {
  await assert.rejects(replace(bob, annProfile, []), /unknown profile/);
  await admin.query('begin');
  try {
    await admin.query('set local role anon');
    await assert.rejects(
      admin.query('select public.replace_su_playlists($1, $2)', [annProfile, '[]']),
      /permission denied/,
    );
  } finally {
    await admin.query('rollback');
  }
  assert.deepEqual(await names(), ['one', 'two']);
});
