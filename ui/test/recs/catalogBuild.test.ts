import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  buildAffinityProfile,
  buildCatalogIndex,
  buildRows,
  cleanShowTitle,
  detectOriginLang,
  extractYear,
  getPrefix,
  type CatalogIndex,
  type RecsState,
} from '../../src/recs/engine';
import { decimal, integer } from '../../src/recs/itemFields';

// Small pools so that generated catalogues share ids, prefixes and genre texts as real ones do.
const name = fc
  .tuple(
    fc.constantFrom('NF - ', '4K-NF - ', 'DE - ', 'IN-KD - ', 'XX - ', 'nf - ', ''),
    fc.constantFrom('Dark', 'Dark - S01E02 Lies', 'Casa'),
    fc.constantFrom('', ' (2017)', ' (2017) (KR)', ' (MX)', ' (USA) '),
  )
  .map((parts) => parts.join(''));
const item = fc.oneof(
  {
    weight: 20,
    arbitrary: fc.record(
      {
        series_id: fc.oneof(fc.integer({ min: 1, max: 30 }), fc.integer({ min: 1, max: 30 }).map(String)),
        name,
        tmdb: fc.oneof(fc.integer({ min: 1, max: 9 }), fc.constantFrom('1', '2', '007', 'abc', '', 0)),
        genre: fc.constantFrom('Drama', 'Crime, Drama', 'drama / Animation', 'Drama, Drama', '', 5),
        rating: fc.constantFrom('7', '8.5', 'N/A', '11/10', 9.25),
        cover: fc.constantFrom('http://img/1.jpg', ''),
        stream_icon: fc.constantFrom('http://img/2.jpg', undefined),
        last_modified: fc.constantFrom('1780000000', '1700000000', 'x'),
        _tmdbOrigLang: fc.constantFrom(undefined, 'ko', 'fr'),
      },
      { requiredKeys: ['series_id', 'name', 'tmdb', 'genre', 'rating'] },
    ),
  },
  { weight: 1, arbitrary: fc.constantFrom(null, 'garbage') },
);
const change = fc.tuple(
  fc.nat(),
  fc.constantFrom('genre', 'tmdb', 'name', '_tmdbOrigLang', 'rating', 'cover'),
  fc.constantFrom('Drama, Mystery', 'ko', '3', 'NF - Other (2001)', '9.9', ''),
);

const STATE: RecsState = {
  history: [1, 2, 2, 2, 3, 3, 3].map((id, index) => ({ _section: 'series', series_id: id, stream_id: index + 1 })),
  favs: { '4': { series_id: 4, name: 'NF - Casa', _section: 'series' } },
  finishedSeries: {},
};

/** Everything an index and the rows from it show, as text. */
function contents(index: CatalogIndex): string {
  const rows = buildRows(buildAffinityProfile(STATE, index), index, { langPrefs: null, nowMs: Date.UTC(2026, 5, 1) });
  return JSON.stringify([[...index.groups], [...index.bySeriesId], [...index.distinctiveness], rows]);
}

describe('catalogue builds', () => {
  it('a rebuild after items changed in place shows what a fresh build shows, and the earlier index does not change', () => {
    fc.assert(
      fc.property(
        fc.array(item, { maxLength: 40 }),
        fc.array(change, { maxLength: 5 }),
        fc.boolean(),
        (items, changes, early) => {
          const before = contents(buildCatalogIndex(structuredClone(items)));
          const shows = structuredClone(items) as unknown[];
          const first = buildCatalogIndex(shows);
          // Some or all of the first index is made before the change, the rest only after it.
          if (early) expect(contents(first)).toBe(before);
          else first.groups.get('1');
          for (const [at, field, value] of changes) {
            const target = shows[at % Math.max(1, shows.length)];
            if (typeof target === 'object' && target !== null) (target as Record<string, unknown>)[field] = value;
          }
          const second = buildCatalogIndex(shows);
          expect(buildCatalogIndex(shows)).toBe(second);
          expect(contents(first)).toBe(before);
          expect(contents(second)).toBe(contents(buildCatalogIndex(structuredClone(shows))));
        },
      ),
      { numRuns: 100 },
    );
  });

  it('rebuilds after changes that keep every TMDB id, one after another, show what fresh builds show', () => {
    const metadataChange = fc.tuple(
      fc.nat(),
      fc.constantFrom('genre', 'name', '_tmdbOrigLang', 'rating', 'cover', 'series_id'),
      fc.constantFrom('Drama, Mystery', 'ko', '3', 'NF - Other (2001)', '4K-NF - Dark', '9.9', ''),
    );
    fc.assert(
      fc.property(
        fc.array(item, { minLength: 1, maxLength: 40 }),
        fc.array(fc.array(metadataChange, { minLength: 1, maxLength: 4 }), { minLength: 2, maxLength: 3 }),
        (items, rounds) => {
          const shows = structuredClone(items) as unknown[];
          const indexes = [buildCatalogIndex(shows)];
          const shown = [contents(indexes[0]!)];
          const lists = [structuredClone(shows)];
          // Each build is made from the one before: fresh builds to compare with come after.
          for (const changes of rounds) {
            for (const [at, field, value] of changes) {
              const target = shows[at % shows.length];
              if (typeof target === 'object' && target !== null) (target as Record<string, unknown>)[field] = value;
            }
            const index = buildCatalogIndex(shows);
            indexes.push(index);
            shown.push(contents(index));
            lists.push(structuredClone(shows));
          }
          expect(indexes.map(contents)).toEqual(shown);
          expect(shown).toEqual(lists.map((list) => contents(buildCatalogIndex(list))));
        },
      ),
      { numRuns: 100 },
    );
  });

  it('finds series ids given as numbers or text, the later item winning', () => {
    const index = buildCatalogIndex([
      { series_id: 5, name: 'NF - A', tmdb: '1' },
      { series_id: '5', name: 'NF - B', tmdb: '2' },
      { series_id: '05', name: 'NF - C', tmdb: '3' },
      { series_id: 4_000_000_000, name: 'NF - D', tmdb: '4' },
      { name: 'NF - No id', tmdb: '5' },
    ]);
    // The scan of a few ids, before the lookup table exists.
    expect([...index.entriesOf(new Set(['5', '4000000000']))].map(([id, entry]) => [id, entry.name])).toEqual([
      ['5', 'NF - B'],
      ['4000000000', 'NF - D'],
    ]);
    expect(['5', '05', '4000000000', '', '6'].map((id) => index.bySeriesId.get(id)?.name ?? null)).toEqual([
      'NF - B',
      'NF - C',
      'NF - D',
      'NF - No id',
      null,
    ]);
  });
});

describe('names and numbers read by hand', () => {
  // What the reading replaced: the patterns and parsers it must agree with.
  const episode = / - S\d{2}E\d{2}.*$/;
  const trailingYear = /\s*\(\d{4}\)(\s*\([A-Z]{2,3}\))?$/;
  const year = /\((\d{4})\)/;
  const codeAtEnd = /\(([A-Z]{2,3})\)\s*$/;
  const pieces = [
    'NF - ',
    ' ',
    '\u00a0',
    '\n',
    '-',
    ' - S01E02',
    'S1',
    'E',
    '(',
    ')',
    '(2019)',
    '2020',
    'KR',
    'ABC',
    'x',
  ];
  const text = fc.array(fc.constantFrom(...pieces), { maxLength: 8 }).map((parts) => parts.join(''));

  it('agree with the patterns on titles, years and country codes', () => {
    fc.assert(
      fc.property(text, (value) => {
        const prefix = getPrefix(value);
        const rest = prefix !== '' ? value.slice(prefix.length + 3) : value;
        expect(cleanShowTitle(value)).toBe(rest.replace(episode, '').replace(trailingYear, '').trim());
        const found = year.exec(value);
        expect(extractYear(value)).toBe(found ? Number(found[1]) : null);
        const code = codeAtEnd.exec(value)?.[1];
        if (code === 'KR') expect(detectOriginLang(value)).toBe('ko');
        if (code === undefined && prefix === '') expect(detectOriginLang(value)).toBe('en');
      }),
      { numRuns: 1000 },
    );
  });

  it('agree with parseFloat and parseInt on ratings and dates', () => {
    const number = fc.array(fc.constantFrom('0', '1', '7', '9', '.', '-', 'e', ' '), { maxLength: 18 });
    fc.assert(
      fc.property(number, (parts) => {
        const value = parts.join('');
        const float = parseFloat(value);
        const whole = parseInt(value, 10);
        expect(decimal(value)).toBe(Number.isFinite(float) ? float : 0);
        expect(integer(value)).toBe(Number.isFinite(whole) ? whole : 0);
      }),
      { numRuns: 1000 },
    );
  });
});
