// A fresh database with the migrations applied, for one test file. Uses the cluster that the test
// script started (TAVIO_TEST_POSTGRES_PORT) or, run alone, starts its own and removes it after.
import { randomBytes } from 'node:crypto';
import { prepareDatabase, startCluster } from './postgres.mjs';

export async function freshDatabase() {
  const sharedPort = Number.parseInt(process.env.TAVIO_TEST_POSTGRES_PORT ?? '', 10);
  const cluster = Number.isInteger(sharedPort) ? null : await startCluster();
  const port = cluster ? cluster.port : sharedPort;
  const name = `test_${randomBytes(6).toString('hex')}`;
  const adminUrl = `postgres://postgres@127.0.0.1:${port}/postgres`;
  const pg = (await import('pg')).default;
  const admin = new pg.Client({ connectionString: adminUrl });
  await admin.connect();
  await admin.query(`create database ${name}`);
  await admin.end();
  const url = `postgres://postgres@127.0.0.1:${port}/${name}`;
  await prepareDatabase(url);
  return {
    url,
    port,
    async drop() {
      if (cluster) return cluster.stop();
      const client = new pg.Client({ connectionString: adminUrl });
      await client.connect();
      await client.query(`drop database if exists ${name} with (force)`);
      await client.end();
    },
  };
}
