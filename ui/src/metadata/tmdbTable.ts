// The hosted `tmdb_metadata` table reached through the account's backend client. A signed-in
// client may add stub rows (the key columns only) and read every row.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { MediaType, TmdbRow, TmdbTable } from './tmdb';

export const TMDB_TABLE = 'tmdb_metadata';
const FILLED_COLUMNS = 'tmdb_id,genres,plot,original_language,poster,backdrop';

/**
 * Ids the table accepts. One id it refuses would fail a whole batch, and the filter syntax of a
 * read gives meaning to commas, quotes and brackets, so anything else is left out.
 */
const STORABLE_ID = /^[A-Za-z0-9._-]{1,32}$/;

function storable(id: string): boolean {
  return STORABLE_ID.test(id);
}

/** Table access over `client`. Runs on the page's thread; the client stays the account's. */
export function tmdbTableOver(client: SupabaseClient): TmdbTable {
  return {
    async insertStubs(rows) {
      const kept = rows.filter((row) => storable(row.tmdb_id));
      if (kept.length === 0) return;
      // Rows that exist are left alone: a client may insert but never update.
      const { error } = await client
        .from(TMDB_TABLE)
        .upsert(kept, { onConflict: 'tmdb_id,type', ignoreDuplicates: true });
      if (error) throw error;
    },
    async selectFilled(type: MediaType, ids: string[]): Promise<TmdbRow[]> {
      const kept = ids.filter(storable);
      if (kept.length === 0) return [];
      const { data, error } = await client
        .from(TMDB_TABLE)
        .select(FILLED_COLUMNS)
        .eq('type', type)
        .in('tmdb_id', kept)
        .not('fetched_at', 'is', null);
      if (error) throw error;
      return Array.isArray(data) ? (data as TmdbRow[]) : [];
    },
  };
}
