// A throw-away PostgreSQL 15 cluster: initdb into a temporary folder, started on a loopback port,
// removed again on stop. PostgreSQL refuses to run as root, so under root (as CI runs) the
// server runs as the unprivileged user "nobody".
import { spawn, spawnSync } from 'node:child_process';
import { chownSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import pg from 'pg';

const here = resolve(fileURLToPath(import.meta.url), '..');
export const REPOSITORY = resolve(here, '../../..');
export const BOOTSTRAP_SQL = join(REPOSITORY, 'backend/test/bootstrap.sql');
export const MIGRATIONS_DIR = join(REPOSITORY, 'backend/migrations');

function postgresBinaries() {
  const candidates = [process.env.PG_BINDIR, '/usr/lib/postgresql/15/bin'].filter(Boolean);
  for (const dir of candidates) if (existsSync(join(dir, 'initdb'))) return dir;
  throw new Error('PostgreSQL 15 not found (apt-get install postgresql-15, or set PG_BINDIR)');
}

/** A free loopback port (the kernel's choice, released before use). */
export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

function unprivilegedIdentity() {
  if (typeof process.getuid !== 'function' || process.getuid() !== 0) return {};
  const passwd = readFileSync('/etc/passwd', 'utf8').split('\n');
  const entry = passwd.map((line) => line.split(':')).find((fields) => fields[0] === 'nobody');
  if (!entry) throw new Error('running as root needs the user "nobody" to run PostgreSQL');
  return { uid: Number(entry[2]), gid: Number(entry[3]) };
}

/**
 * Creates and starts a cluster. Answers { port, url(database), admin(database), createDatabase,
 * stop }. The superuser is "postgres" with trust authentication on loopback only.
 */
export async function startCluster({ port } = {}) {
  const bin = postgresBinaries();
  const identity = unprivilegedIdentity();
  const folder = mkdtempSync(join(tmpdir(), 'tavio-pg-'));
  const data = join(folder, 'data');
  if (identity.uid !== undefined) chownSync(folder, identity.uid, identity.gid);
  const options = { ...identity, cwd: folder, env: { ...process.env, LC_ALL: 'C' } };
  const init = spawnSync(
    join(bin, 'initdb'),
    ['-D', data, '-U', 'postgres', '--auth=trust', '--no-sync', '-E', 'UTF8', '--locale=C'],
    { ...options, encoding: 'utf8' },
  );
  if (init.status !== 0) {
    rmSync(folder, { recursive: true, force: true });
    throw new Error(`initdb failed: ${init.stderr || init.stdout}`);
  }
  const chosenPort = port ?? (await freePort());
  const server = spawn(
    join(bin, 'postgres'),
    [
      '-D',
      data,
      '-p',
      String(chosenPort),
      '-c',
      'listen_addresses=127.0.0.1',
      '-c',
      'unix_socket_directories=',
      '-c',
      'fsync=off',
      '-c',
      'synchronous_commit=off',
      '-c',
      'full_page_writes=off',
      '-c',
      'shared_buffers=16MB',
      '-c',
      'max_connections=40',
    ],
    { ...options, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  let log = '';
  server.stderr.on('data', (chunk) => {
    log = (log + chunk).slice(-4000);
  });
  const exited = new Promise((done) => server.once('exit', done));

  const url = (database = 'postgres', user = 'postgres') => `postgres://${user}@127.0.0.1:${chosenPort}/${database}`;
  const deadline = Date.now() + 30_000;
  for (;;) {
    const client = new pg.Client({ connectionString: url() });
    try {
      await client.connect();
      await client.end();
      break;
    } catch (error) {
      await client.end().catch(() => undefined);
      if (server.exitCode !== null || Date.now() > deadline)
        throw new Error(`PostgreSQL did not start: ${error.message}\n${log}`, { cause: error });
      await new Promise((done) => setTimeout(done, 100));
    }
  }

  let stopped = false;
  return {
    port: chosenPort,
    url,
    /** Runs `sql` (one or more statements) as the superuser in `database`. */
    async admin(sql, database = 'postgres') {
      const client = new pg.Client({ connectionString: url(database) });
      await client.connect();
      try {
        return await client.query(sql);
      } finally {
        await client.end();
      }
    },
    async createDatabase(name) {
      if (!/^[a-z_][a-z0-9_]*$/.test(name)) throw new Error(`bad database name ${name}`);
      await this.admin(`create database ${name}`);
      return url(name);
    },
    async stop() {
      if (stopped) return;
      stopped = true;
      server.kill('SIGINT'); // fast shutdown
      const timer = setTimeout(() => server.kill('SIGKILL'), 10_000);
      await exited;
      clearTimeout(timer);
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

/** The migration files in the order they apply. */
export function migrationFiles() {
  return readdirSync(MIGRATIONS_DIR)
    .filter((name) => name.endsWith('.sql'))
    .sort()
    .map((name) => join(MIGRATIONS_DIR, name));
}

/** Applies the local auth bootstrap and every migration to the database at `databaseUrl`. */
export async function prepareDatabase(databaseUrl) {
  const client = new pg.Client({ connectionString: databaseUrl });
  await client.connect();
  try {
    await client.query(readFileSync(BOOTSTRAP_SQL, 'utf8'));
    for (const file of migrationFiles()) {
      try {
        await client.query(readFileSync(file, 'utf8'));
      } catch (error) {
        throw new Error(`${file}: ${error.message}`, { cause: error });
      }
    }
  } finally {
    await client.end();
  }
}
