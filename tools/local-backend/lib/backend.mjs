// The local backend: a throw-away PostgreSQL with the migrations applied, behind one HTTP server
// that answers /auth/v1 and /rest/v1 like a hosted project.
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import pg from 'pg';
import { AuthService } from './auth.mjs';
import { HttpError, send, sendPreflight } from './http.mjs';
import { signJwt } from './jwt.mjs';
import { prepareDatabase, startCluster } from './postgres.mjs';
import { RestService } from './rest.mjs';

const TEN_YEARS_SECONDS = 10 * 365 * 24 * 3600;

/** The project's public client key and service key, as a hosted project hands them out. */
export function projectKeys(secret) {
  const iat = Math.floor(Date.now() / 1000);
  const key = (role) => signJwt({ iss: 'supabase', ref: 'local', role, iat, exp: iat + TEN_YEARS_SECONDS }, secret);
  return { anonKey: key('anon'), serviceKey: key('service_role') };
}

/**
 * Starts PostgreSQL (or uses `databasePort`'s cluster with a new database) and the server.
 * Options: port (0 = any), secret, confirmEmail, accessTokenSeconds, databasePort.
 * Answers { url, anonKey, serviceKey, secret, databaseUrl, stop }.
 */
export async function startLocalBackend(options = {}) {
  const secret = options.secret ?? randomBytes(32).toString('hex');
  const cluster = options.databasePort ? null : await startCluster();
  const databasePort = options.databasePort ?? cluster.port;
  const database = `tavio_${randomBytes(4).toString('hex')}`;
  const admin = new pg.Client({ connectionString: `postgres://postgres@127.0.0.1:${databasePort}/postgres` });
  await admin.connect();
  await admin.query(`create database ${database}`);
  await admin.end();
  const databaseUrl = (user) => `postgres://${user}@127.0.0.1:${databasePort}/${database}`;
  try {
    await prepareDatabase(databaseUrl('postgres'));
  } catch (error) {
    await cluster?.stop();
    throw error;
  }
  const ownerPool = new pg.Pool({ connectionString: databaseUrl('postgres'), max: 4 });
  const callerPool = new pg.Pool({ connectionString: databaseUrl('authenticator'), max: 8 });
  for (const pool of [ownerPool, callerPool]) pool.on('error', () => undefined);

  const settings = {
    secret,
    confirmEmail: Boolean(options.confirmEmail),
    accessTokenSeconds: options.accessTokenSeconds ?? 3600,
    url: '',
  };
  const auth = new AuthService(ownerPool, settings);
  const rest = new RestService(callerPool, settings);

  const server = createServer(async (request, response) => {
    try {
      if (request.method === 'OPTIONS') return sendPreflight(request, response);
      const url = new URL(request.url ?? '/', 'http://local');
      if (url.pathname.startsWith('/auth/v1/')) return await auth.handle(request, response, url.pathname.slice(8), url);
      if (url.pathname.startsWith('/rest/v1/')) return await rest.handle(request, response, url.pathname.slice(8), url);
      throw new HttpError(404, { message: 'Not found' });
    } catch (error) {
      if (response.headersSent) return response.destroy();
      if (error instanceof HttpError) return send(response, error.status, error.body);
      return send(response, 500, {
        code: 500,
        error_code: 'unexpected_failure',
        msg: 'Internal error',
        message: 'Internal error',
      });
    }
  });
  await new Promise((done) => server.listen(options.port ?? 0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${server.address().port}`;
  settings.url = url;

  return {
    url,
    secret,
    ...projectKeys(secret),
    databaseUrl: databaseUrl('postgres'),
    /** Publishes a release row (the table's own checks refuse a malformed one). */
    async publishRelease(row) {
      await ownerPool.query(
        `insert into public.app_versions (platform, version, changelog, download_url, sha256, mandatory)
         values ($1, $2, $3, $4, $5, $6)`,
        [
          row.platform ?? 'linux',
          row.version,
          row.changelog ?? '',
          row.download_url,
          row.sha256,
          row.mandatory === true,
        ],
      );
    },
    async stop() {
      server.closeAllConnections?.();
      await new Promise((done) => server.close(done));
      await Promise.all([ownerPool.end(), callerPool.end()]);
      if (cluster) await cluster.stop();
      else {
        const client = new pg.Client({ connectionString: `postgres://postgres@127.0.0.1:${databasePort}/postgres` });
        await client.connect();
        await client.query(`drop database if exists ${database} with (force)`);
        await client.end();
      }
    },
  };
}
