// Runs a throw-away PostgreSQL until SIGTERM or SIGINT, then removes it. With --port-file the
// port is written there once the server accepts connections.
import { writeFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { startCluster } from './lib/postgres.mjs';

const { values } = parseArgs({ options: { 'port-file': { type: 'string' }, port: { type: 'string' } } });
const cluster = await startCluster({ port: values.port ? Number(values.port) : undefined });
if (values['port-file']) writeFileSync(values['port-file'], String(cluster.port));
else console.log(`PostgreSQL on 127.0.0.1:${cluster.port} (user postgres)`);
const stop = () => cluster.stop().then(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
