// Runs the local backend until stopped (Ctrl+C or SIGTERM) and, with --config, writes the app's
// configuration file pointing at it.
import { readFileSync, writeFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { startLocalBackend } from './lib/backend.mjs';

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: '54321' },
    config: { type: 'string' },
    'confirm-email': { type: 'boolean', default: false },
    'access-token-seconds': { type: 'string', default: '3600' },
    'release-row': { type: 'string' },
    help: { type: 'boolean', default: false },
  },
});
if (values.help) {
  console.log(`node tools/local-backend/server.mjs [--port 54321] [--config FILE] [--confirm-email] [--access-token-seconds 3600]
  Starts PostgreSQL 15 with the migrations in backend/migrations and serves auth and REST on 127.0.0.1.
  --config FILE  writes { SUPABASE_URL, SUPABASE_ANON_KEY } for the app (TAVIO_CONFIG_FILE).
  --release-row FILE  publishes the release row in FILE (as scripts/release prints it).`);
  process.exit(0);
}

const backend = await startLocalBackend({
  port: Number(values.port),
  confirmEmail: values['confirm-email'],
  accessTokenSeconds: Number(values['access-token-seconds']),
});
if (values['release-row']) {
  const row = JSON.parse(readFileSync(values['release-row'], 'utf8'));
  await backend.publishRelease(row);
  console.log(`Published release ${row.version} (${row.download_url})`);
}
if (values.config) {
  writeFileSync(
    values.config,
    JSON.stringify({ SUPABASE_URL: backend.url, SUPABASE_ANON_KEY: backend.anonKey, OMDB_KEY: '' }, null, 2) + '\n',
    { mode: 0o600 },
  );
}
console.log(`Local backend: ${backend.url}${values.config ? `  (configuration written to ${values.config})` : ''}`);
let stopping = false;
const stop = async () => {
  if (stopping) return;
  stopping = true;
  await backend.stop();
  process.exit(0);
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
