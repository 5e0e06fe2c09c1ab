import { describe, expect, it } from 'vitest';
import type { OmdbRecord } from '../../src/metadata/omdb';
import type { CatalogueItem } from '../../src/provider/types';
import { buildRecs, historyGenres } from '../../src/recs/strip';

const record = (genre: unknown, rating = '7.0'): OmdbRecord =>
  ({ Response: 'True', Genre: genre, imdbRating: rating }) as OmdbRecord;

function lookupOf(records: Record<string, OmdbRecord | null | 'fail'>) {
  const asked: string[] = [];
  const lookup = async (title: string) => {
    asked.push(title);
    const answer = records[title];
    if (answer === 'fail') throw new Error('offline');
    return answer ?? null;
  };
  return { lookup, asked };
}

const HISTORY = [
  { _section: 'vod', name: 'Seen', _genre: 'Drama, Crime' },
  { _section: 'series', name: 'Seen show', _genre: 'Drama, Comedy' },
  { _section: 'vod', name: 'Other', _genre: 'Crime, Western' },
  { _section: 'live', name: 'News', _genre: 'News, News, News' },
  { _section: 'vod', name: 'No genre' },
];

describe('the recommended strip', () => {
  it('takes the three commonest genres of watched films and shows, first met first among equals', () => {
    expect(historyGenres(HISTORY)).toEqual(['Drama', 'Crime', 'Comedy']);
    expect(historyGenres([{ _section: 'vod', _genre: 42 }, 'garbage', null])).toEqual([]);
  });

  it('scores unwatched titles by shared genres, then rating, and leaves out what cannot match', async () => {
    const items: CatalogueItem[] = [
      { name: 'SEEN' },
      { name: 'One genre' },
      { name: 'Two genres, low rating' },
      { name: 'Two genres, high rating' },
      { name: 'No match' },
      { name: 'Unknown' },
      { name: 'Offline' },
      { name: 'Genre not text' },
      { name: 'Rating garbage' },
    ];
    const { lookup, asked } = lookupOf({
      'One genre': record('Comedy'),
      'Two genres, low rating': record('Drama, Crime', '5.1'),
      'Two genres, high rating': record('Crime,Drama', '8.4'),
      'No match': record('Western'),
      Offline: 'fail',
      'Genre not text': record(['Drama']),
      'Rating garbage': record('Drama, Crime, Comedy', '11/10'),
    });
    const results = await buildRecs(items, HISTORY, lookup);
    expect(asked).not.toContain('SEEN');
    expect(results.map((item) => [item.name, item._recScore])).toEqual([
      ['Rating garbage', 3],
      ['Two genres, high rating', 2],
      ['Two genres, low rating', 2],
      ['One genre', 1],
    ]);
    expect(results[1]!._genre).toBe('Crime,Drama');
    expect(results[1]!._omdb.imdbRating).toBe('8.4');
  });

  it('looks up at most the first 50 unwatched titles and keeps 20', async () => {
    const items = Array.from({ length: 80 }, (_, index) => ({ name: `Film ${index}` }));
    const { lookup, asked } = lookupOf(
      Object.fromEntries(items.map((item) => [item.name, record('Drama')])) as Record<string, OmdbRecord>,
    );
    const results = await buildRecs(
      [{ name: 'seen' }, ...items],
      [...HISTORY, { _section: 'vod', name: 'Seen' }],
      lookup,
    );
    expect(asked).toHaveLength(50);
    expect(results).toHaveLength(20);
    expect(results[0]!.name).toBe('Film 0');
  });

  it('builds nothing without a key or without genres in the history', async () => {
    const { lookup, asked } = lookupOf({ Film: record('Drama') });
    expect(await buildRecs([{ name: 'Film' }], HISTORY, null)).toEqual([]);
    expect(await buildRecs([{ name: 'Film' }], [{ _section: 'vod', name: 'x' }], lookup)).toEqual([]);
    expect(asked).toEqual([]);
  });
});
