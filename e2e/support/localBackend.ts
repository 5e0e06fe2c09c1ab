// The local backend (PostgreSQL with the migrations, auth and REST), started in this process by
// the end-to-end tests and the benchmarks.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT } from './app';

export interface LocalBackend {
  url: string;
  anonKey: string;
  secret: string;
  /** Publishes a release row in the version table. */
  publishRelease(row: Record<string, unknown>): Promise<void>;
  stop(): Promise<void>;
}

export async function startLocalBackend(options: Record<string, unknown> = {}): Promise<LocalBackend> {
  const backend = (await import(`${ROOT}/tools/local-backend/lib/backend.mjs`)) as {
    startLocalBackend(options: Record<string, unknown>): Promise<LocalBackend>;
  };
  return backend.startLocalBackend(options);
}

/** Writes an app configuration file with these cloud values and answers its path. */
export function configurationFile(url: string, anonKey: string): string {
  const file = join(mkdtempSync(join(tmpdir(), 'tavio-config-')), 'config.json');
  writeFileSync(file, JSON.stringify({ SUPABASE_URL: url, SUPABASE_ANON_KEY: anonKey, OMDB_KEY: '' }));
  return file;
}
