import type { SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import { tmdbTableOver } from '../../src/metadata/tmdbTable';

interface Call {
  method: string;
  args: unknown[];
}

/** A backend client that records each query builder call and answers `answer`. */
function fakeClient(answer: { data?: unknown; error?: unknown }) {
  const calls: Call[] = [];
  const builder: Record<string, unknown> = {};
  for (const method of ['from', 'upsert', 'select', 'eq', 'in', 'not']) {
    builder[method] = (...args: unknown[]) => {
      calls.push({ method, args });
      return builder;
    };
  }
  builder.then = (resolve: (value: unknown) => unknown, reject: (reason: unknown) => unknown) =>
    Promise.resolve({ data: answer.data ?? null, error: answer.error ?? null }).then(resolve, reject);
  return { client: builder as unknown as SupabaseClient, calls };
}

describe('tmdb table over the backend client', () => {
  it('adds stub rows without touching existing ones, leaving out ids the table refuses', async () => {
    const { client, calls } = fakeClient({});
    await tmdbTableOver(client).insertStubs([
      { tmdb_id: '1396', type: 'tv' },
      { tmdb_id: '1,2)', type: 'tv' },
      { tmdb_id: 'x'.repeat(33), type: 'tv' },
      { tmdb_id: '60574', type: 'tv' },
    ]);
    expect(calls).toEqual([
      { method: 'from', args: ['tmdb_metadata'] },
      {
        method: 'upsert',
        args: [
          [
            { tmdb_id: '1396', type: 'tv' },
            { tmdb_id: '60574', type: 'tv' },
          ],
          { onConflict: 'tmdb_id,type', ignoreDuplicates: true },
        ],
      },
    ]);
  });

  it('reads the filled rows of a type among the ids', async () => {
    const rows = [{ tmdb_id: '603', genres: ['Action'] }];
    const { client, calls } = fakeClient({ data: rows });
    expect(await tmdbTableOver(client).selectFilled('movie', ['603', '"evil"', '604'])).toEqual(rows);
    expect(calls.map((call) => call.method)).toEqual(['from', 'select', 'eq', 'in', 'not']);
    expect(calls.find((call) => call.method === 'eq')?.args).toEqual(['type', 'movie']);
    expect(calls.find((call) => call.method === 'in')?.args).toEqual(['tmdb_id', ['603', '604']]);
    expect(calls.find((call) => call.method === 'not')?.args).toEqual(['fetched_at', 'is', null]);
  });

  it('asks nothing when no id is usable, and passes backend errors on', async () => {
    const idle = fakeClient({});
    const table = tmdbTableOver(idle.client);
    await table.insertStubs([{ tmdb_id: '', type: 'movie' }]);
    expect(await table.selectFilled('tv', ['a b'])).toEqual([]);
    expect(idle.calls).toEqual([]);

    const failing = tmdbTableOver(fakeClient({ error: { message: 'permission denied' } }).client);
    await expect(failing.insertStubs([{ tmdb_id: '1', type: 'tv' }])).rejects.toMatchObject({
      message: 'permission denied',
    });
    await expect(failing.selectFilled('tv', ['1'])).rejects.toMatchObject({ message: 'permission denied' });
  });
});
