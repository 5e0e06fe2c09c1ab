// The configuration record the host serves to every page (tavio-config.js). Keys are
// settings kept outside the executable; blank values switch the matching feature off.

export interface Configuration {
  SUPABASE_URL: string;
  SUPABASE_ANON_KEY: string;
  OMDB_KEY: string;
  /** The OMDb API address; blank means the public https address. */
  OMDB_URL: string;
  TAVIO_VERSION: string;
}

declare global {
  interface Window {
    TAVIO_CONFIG?: Partial<Configuration>;
  }
}

export const FALLBACK_VERSION = '1.16.3';

export function configuration(): Configuration {
  const record: Partial<Configuration> = (typeof window !== 'undefined' && window.TAVIO_CONFIG) || {};
  const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
  return {
    SUPABASE_URL: text(record.SUPABASE_URL),
    SUPABASE_ANON_KEY: text(record.SUPABASE_ANON_KEY),
    OMDB_KEY: text(record.OMDB_KEY),
    OMDB_URL: text(record.OMDB_URL),
    TAVIO_VERSION: text(record.TAVIO_VERSION) || FALLBACK_VERSION,
  };
}

/** The cloud layer is on only when both the project address and its public key are filled. */
export function cloudConfigured(config: Configuration = configuration()): boolean {
  return config.SUPABASE_URL !== '' && config.SUPABASE_ANON_KEY !== '';
}
