// The newest published release for this platform, read from the hosted backend's version table
// and checked before anything of it reaches the screen or the host.
import type { SupabaseClient } from '@supabase/supabase-js';
import { isReadableVersion } from './version';

/** A release as the prompt uses it; every field has been checked. */
export interface Release {
  version: string;
  /** Plain text; shown as text only, never as markup. */
  changelog: string;
  /** An http(s) address, or '' when the row's address was missing or not a web address. */
  downloadUrl: string;
  /** Lower-case hexadecimal SHA-256 of the installer, or '' when the row has none. */
  sha256: string;
  mandatory: boolean;
}

/** Release notes beyond this length are cut; the panel scrolls anyway. */
export const MAX_CHANGELOG_CHARS = 20_000;
const MAX_ADDRESS_CHARS = 2048;
const RELEASE_QUERY_TIMEOUT_MS = 15_000;

/** The platform name release rows are published under for this build. */
export function updatePlatform(
  userAgent: string = typeof navigator !== 'undefined' ? navigator.userAgent : '',
): string {
  if (/Windows/i.test(userAgent)) return 'windows';
  if (/Mac OS X|Macintosh/i.test(userAgent)) return 'macos';
  return 'linux';
}

function webAddress(value: unknown): string {
  if (typeof value !== 'string') return '';
  const text = value.trim();
  if (text.length > MAX_ADDRESS_CHARS || !/^https?:\/\/[^\s]+$/i.test(text)) return '';
  try {
    const parsed = new URL(text);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? text : '';
  } catch {
    return '';
  }
}

/** Reads one row of the version table; null when it cannot be offered (no readable version). */
export function releaseOfRow(row: unknown): Release | null {
  if (!row || typeof row !== 'object') return null;
  const record = row as Record<string, unknown>;
  const version = typeof record.version === 'string' ? record.version.trim() : '';
  if (!isReadableVersion(version)) return null;
  const changelog = typeof record.changelog === 'string' ? record.changelog.slice(0, MAX_CHANGELOG_CHARS) : '';
  const digest = typeof record.sha256 === 'string' ? record.sha256.trim().toLowerCase() : '';
  return {
    version,
    changelog,
    downloadUrl: webAddress(record.download_url),
    sha256: /^[0-9a-f]{64}$/.test(digest) ? digest : '',
    mandatory: record.mandatory === true,
  };
}

/** Fetches the newest row for the platform; null for no row. Throws on a backend error. */
export type ReleaseSource = (platform: string) => Promise<unknown>;

/** The version table through the backend client: newest publication first, one row. */
export function releaseSourceOf(client: SupabaseClient): ReleaseSource {
  return async (platform) => {
    // AbortSignal.timeout is newer than the web view's engine.
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), RELEASE_QUERY_TIMEOUT_MS);
    try {
      const { data, error } = await client
        .from('app_versions')
        .select('version, changelog, download_url, mandatory, sha256')
        .eq('platform', platform)
        .order('published_at', { ascending: false })
        .limit(1)
        .abortSignal(abort.signal);
      if (error) throw new Error(error.message);
      return Array.isArray(data) ? (data[0] ?? null) : null;
    } finally {
      clearTimeout(timer);
    }
  };
}
