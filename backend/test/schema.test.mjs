// The migrations on a real PostgreSQL, each statement run as the client role that would send it
// (role and claims set per transaction, as the REST layer does).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import pg from 'pg';
import { migrationFiles } from '../../tools/local-backend/lib/postgres.mjs';
import { freshDatabase } from '../../tools/local-backend/lib/testDatabase.mjs';

let database;
let admin;
const accounts = {};

/** Runs `sql` as `role` (with `sub` as the signed-in account) and rolls back. */
async function as(role, sub, sql, values = []) {
  await admin.query('begin');
  try {
    await admin.query(`set local role ${role}`);
    const claims = sub ? { sub, role } : { role };
    await admin.query("select set_config('request.jwt.claims', $1, true)", [JSON.stringify(claims)]);
    return await admin.query(sql, values);
  } finally {
    await admin.query('rollback');
  }
}

/** Like `as`, but keeps what the statement did. */
async function keep(role, sub, sql, values = []) {
  await admin.query('begin');
  try {
    await admin.query(`set local role ${role}`);
    await admin.query("select set_config('request.jwt.claims', $1, true)", [JSON.stringify({ sub, role })]);
    const result = await admin.query(sql, values);
    await admin.query('commit');
    return result;
  } catch (error) {
    await admin.query('rollback');
    throw error;
  }
}

async function createAccount(username, email, password) {
  const { rows } = await admin.query(
    `insert into auth.users (email, encrypted_password, raw_user_meta_data)
     values ($1, extensions.crypt($2, extensions.gen_salt('bf', 4)), jsonb_build_object('username', $3::text))
     returning id`,
    [email, password, username],
  );
  return rows[0].id;
}

before(async () => {
  database = await freshDatabase();
  admin = new pg.Client({ connectionString: database.url });
  await admin.connect();
  accounts.ann = await createAccount('ann', 'ann@example.com', 'ann-secret');
  accounts.bob = await createAccount('Bob.B', 'bob@example.com', 'bob-secret');
  const profile = async (owner, name) =>
    (await keep('authenticated', owner, 'insert into sub_users (name) values ($1) returning id', [name])).rows[0].id;
  accounts.annProfile = await profile(accounts.ann, 'Ann');
  accounts.bobProfile = await profile(accounts.bob, 'Bob');
  await keep('authenticated', accounts.ann, 'insert into su_state (sub_user_id, data) values ($1, \'{"a":1}\')', [
    accounts.annProfile,
  ]);
  await keep('authenticated', accounts.ann, "insert into su_playlists (sub_user_id, name) values ($1, 'mine')", [
    accounts.annProfile,
  ]);
  await keep(
    'authenticated',
    accounts.ann,
    "insert into account_playlists (account_id, name, url) values ($1, 'mine', 'http://x')",
    [accounts.ann],
  );
});

after(async () => {
  await admin?.end();
  await database?.drop();
});

test('migrations apply again over themselves without error', async () => {
  for (const file of migrationFiles()) await admin.query(readFileSync(file, 'utf8'));
});

describe('an account reaches only its own rows and its profiles rows', () => {
  const tables = [
    { table: 'sub_users', owner: 'account_id', ownerOf: () => accounts.ann, column: 'name' },
    { table: 'su_state', owner: 'sub_user_id', ownerOf: () => accounts.annProfile, column: 'updated_at' },
    { table: 'su_playlists', owner: 'sub_user_id', ownerOf: () => accounts.annProfile, column: 'name' },
    { table: 'account_playlists', owner: 'account_id', ownerOf: () => accounts.ann, column: 'name' },
  ];
  for (const { table, owner, ownerOf, column } of tables) {
    test(`${table}: the owner sees its rows; another account reads, changes and deletes nothing`, async () => {
      const own = await as('authenticated', accounts.ann, `select * from ${table}`);
      assert.ok(own.rowCount >= 1);
      const other = accounts.bob;
      assert.equal(
        (await as('authenticated', other, `select * from ${table} where ${owner} = $1`, [ownerOf()])).rowCount,
        0,
      );
      const value = column === 'updated_at' ? 'now()' : "'taken'";
      const where = `where ${owner} = $1`;
      assert.equal(
        (await as('authenticated', other, `update ${table} set ${column} = ${value} ${where}`, [ownerOf()])).rowCount,
        0,
      );
      assert.equal((await as('authenticated', other, `delete from ${table} ${where}`, [ownerOf()])).rowCount, 0);
      // Nor can it write a row into the first account, or move its own row there.
      const insert =
        table === 'su_state'
          ? `insert into su_state (sub_user_id) values ($1)`
          : `insert into ${table} (${owner}, name) values ($1, 'x')`;
      await assert.rejects(as('authenticated', other, insert, [ownerOf()]), /row-level security/);
    });

    test(`${table}: the anonymous key reaches nothing`, async () => {
      await assert.rejects(as('anon', null, `select * from ${table}`), /permission denied/);
      await assert.rejects(as('anon', null, `delete from ${table}`), /permission denied/);
    });
  }

  test('a profile cannot be moved to another account, nor a playlist to another account’s profile', async () => {
    await assert.rejects(
      as('authenticated', accounts.ann, 'update sub_users set account_id = $1 where id = $2', [
        accounts.bob,
        accounts.annProfile,
      ]),
      /row-level security/,
    );
    await assert.rejects(
      as('authenticated', accounts.ann, 'update su_playlists set sub_user_id = $1', [accounts.bobProfile]),
      /row-level security/,
    );
  });
});

describe('caps', () => {
  test('a sixth profile and a sixth playlist of a profile fail with "limit reached"', async () => {
    const owner = await createAccount('capped', 'capped@example.com', 'secret1');
    const ids = [];
    for (let index = 0; index < 5; index += 1) {
      const { rows } = await keep('authenticated', owner, 'insert into sub_users (name) values ($1) returning id', [
        `P${index}`,
      ]);
      ids.push(rows[0].id);
    }
    await assert.rejects(
      as('authenticated', owner, "insert into sub_users (name) values ('six')"),
      /sub_users limit reached/,
    );
    await keep(
      'authenticated',
      owner,
      `insert into su_playlists (sub_user_id, name) select $1, 'L' || n from generate_series(1, 5) n`,
      [ids[0]],
    );
    await assert.rejects(
      as('authenticated', owner, "insert into su_playlists (sub_user_id, name) values ($1, 'six')", [ids[0]]),
      /su_playlists limit reached/,
    );
    // Moving a playlist onto a full profile counts too; another profile has room.
    await keep('authenticated', owner, "insert into su_playlists (sub_user_id, name) values ($1, 'other')", [ids[1]]);
    await assert.rejects(
      as('authenticated', owner, "update su_playlists set sub_user_id = $1 where name = 'other'", [ids[0]]),
      /limit reached/,
    );
  });

  test('deleting an account removes its profiles and their state and playlists', async () => {
    const owner = await createAccount('gone', 'gone@example.com', 'secret1');
    const { rows } = await keep('authenticated', owner, "insert into sub_users (name) values ('G') returning id");
    await keep('authenticated', owner, 'insert into su_state (sub_user_id) values ($1)', [rows[0].id]);
    await keep('authenticated', owner, "insert into su_playlists (sub_user_id, name) values ($1, 'p')", [rows[0].id]);
    await admin.query('delete from auth.users where id = $1', [owner]);
    const left = await admin.query(
      `select (select count(*) from sub_users where id = $1) + (select count(*) from su_state where sub_user_id = $1)
            + (select count(*) from su_playlists where sub_user_id = $1) as n`,
      [rows[0].id],
    );
    assert.equal(Number(left.rows[0].n), 0);
  });
});

describe('username functions', () => {
  const available = (role, name) => as(role, null, 'select public.username_available($1) as ok', [name]);
  const loginEmail = (name, password) =>
    as('anon', null, 'select public.get_login_email($1, $2) as email', [name, password]);

  test('username_available: taken without regard to case or spaces, free, and invalid names refused', async () => {
    assert.equal((await available('anon', 'ANN')).rows[0].ok, false);
    assert.equal((await available('anon', '  bob.b ')).rows[0].ok, false);
    assert.equal((await available('authenticated', 'newcomer')).rows[0].ok, true);
    for (const bad of ['ab', 'x'.repeat(25), "o'neil", 'a b c', "x'; drop table sub_users; --", '<b>hi</b>', null]) {
      await assert.rejects(available('anon', bad), /invalid_username/, String(bad));
    }
  });

  test('get_login_email answers the e-mail only with the right password; null alike otherwise', async () => {
    assert.equal((await loginEmail('ann', 'ann-secret')).rows[0].email, 'ann@example.com');
    assert.equal((await loginEmail(' BOB.b ', 'bob-secret')).rows[0].email, 'bob@example.com');
    const nulls = [
      ['ann', 'wrong'],
      ['ann', 'x'.repeat(10_000)],
      ['ann', null],
      ['nobody', 'ann-secret'],
      ["ann' or '1'='1", 'ann-secret'],
    ];
    for (const [name, password] of nulls) {
      assert.equal((await loginEmail(name, password)).rows[0].email, null, `${name}`);
    }
  });

  test('set_own_username: signed in only; taken and invalid names are refused by name', async () => {
    await assert.rejects(as('anon', null, "select public.set_own_username('anon_name')"), /permission denied/);
    await assert.rejects(
      as('authenticated', accounts.ann, "select public.set_own_username('BOB.B')"),
      /username_taken/,
    );
    await assert.rejects(as('authenticated', accounts.ann, "select public.set_own_username('a')"), /invalid_username/);
    await keep('authenticated', accounts.ann, "select public.set_own_username(' ann.new ')");
    assert.equal((await available('anon', 'ann')).rows[0].ok, true);
    assert.equal((await loginEmail('ann.new', 'ann-secret')).rows[0].email, 'ann@example.com');
    const meta = await admin.query('select raw_user_meta_data ->> $2 as name from auth.users where id = $1', [
      accounts.ann,
      'username',
    ]);
    assert.equal(meta.rows[0].name, 'ann.new');
    await keep('authenticated', accounts.ann, "select public.set_own_username('ann')");
  });

  test('a sign-up with a taken or invalid username in its metadata is refused', async () => {
    await assert.rejects(createAccount('ANN', 'other@example.com', 'secret1'), /username_taken/);
    await assert.rejects(createAccount('<script>', 'other@example.com', 'secret1'), /invalid_username/);
  });

  test('helper functions are not callable by clients', async () => {
    await assert.rejects(as('anon', null, 'select public.owns_sub_user(gen_random_uuid())'), /permission denied/);
    await assert.rejects(
      as('authenticated', accounts.ann, "select public.username_is_valid('abc')"),
      /permission denied/,
    );
    await assert.rejects(as('anon', null, 'select * from public.account_usernames'), /permission denied/);
    await assert.rejects(
      as('authenticated', accounts.ann, 'select * from public.account_usernames'),
      /permission denied/,
    );
  });
});

describe('shared tables', () => {
  test('tmdb_metadata: signed-in clients add stub rows, ignore duplicates and read; nothing else', async () => {
    const upsert = `insert into tmdb_metadata (tmdb_id, type) values ('101', 'tv'), ('102', 'movie')
                    on conflict (tmdb_id, type) do nothing`;
    await keep('authenticated', accounts.ann, upsert);
    await keep('authenticated', accounts.bob, upsert);
    await admin.query("update tmdb_metadata set plot = 'filled', fetched_at = now() where tmdb_id = '101'");
    const read = await as(
      'authenticated',
      accounts.bob,
      "select tmdb_id, plot from tmdb_metadata where type = 'tv' and tmdb_id = any($1) and fetched_at is not null",
      [['101', '102']],
    );
    assert.deepEqual(read.rows, [{ tmdb_id: '101', plot: 'filled' }]);
    await assert.rejects(
      as('authenticated', accounts.ann, "insert into tmdb_metadata (tmdb_id, type, plot) values ('9', 'tv', 'x')"),
      /permission denied/,
    );
    await assert.rejects(
      as('authenticated', accounts.ann, "update tmdb_metadata set plot = 'defaced'"),
      /permission denied/,
    );
    await assert.rejects(as('authenticated', accounts.ann, 'delete from tmdb_metadata'), /permission denied/);
    await assert.rejects(as('anon', null, 'select * from tmdb_metadata'), /permission denied/);
    await assert.rejects(
      as('authenticated', accounts.ann, "insert into tmdb_metadata (tmdb_id, type) values ('7', 'book')"),
      /check constraint/,
    );
  });

  test('app_versions: every client reads, none writes', async () => {
    await admin.query(
      `insert into app_versions (platform, version, download_url, sha256)
       values ('windows', '1.16.4', 'https://example.com/setup.exe', repeat('ab', 32))`,
    );
    for (const [role, sub] of [
      ['anon', null],
      ['authenticated', accounts.ann],
    ]) {
      const { rows } = await as(
        role,
        sub,
        "select version, sha256 from app_versions where platform = 'windows' order by published_at desc limit 1",
      );
      assert.equal(rows[0].version, '1.16.4');
      assert.equal(rows[0].sha256.length, 64);
      await assert.rejects(as(role, sub, "update app_versions set download_url = 'http://evil'"), /permission denied/);
      await assert.rejects(as(role, sub, 'delete from app_versions'), /permission denied/);
      await assert.rejects(
        as(
          role,
          sub,
          "insert into app_versions (platform, version, download_url, sha256) values ('windows', '9', 'http://e', '')",
        ),
        /permission denied/,
      );
    }
  });
});
