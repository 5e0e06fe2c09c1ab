import { describe, expect, it } from 'vitest';
import {
  buildAffinityProfile,
  buildCatalogIndex,
  buildRows,
  cleanShowTitle,
  detectLang,
  detectOriginLang,
  extractYear,
  getPrefix,
  isScripted,
  parseGenres,
  scoreGroup,
  titleCaseGenre,
  variantLabel,
  type AffinityProfile,
  type RecsState,
  type TitleGroup,
} from '../../src/recs/engine';

const NOW_MS = Date.UTC(2026, 5, 1);
const NOW_S = NOW_MS / 1000;
const DAY_S = 86_400;

interface ShowFields {
  id: number;
  name: string;
  tmdb?: unknown;
  genre?: string;
  rating?: string;
  added?: number;
  orig?: string;
}

function show(fields: ShowFields): Record<string, unknown> {
  const item: Record<string, unknown> = {
    series_id: fields.id,
    name: fields.name,
    tmdb: fields.tmdb === undefined ? String(1000 + fields.id) : fields.tmdb,
    genre: fields.genre ?? '',
    rating: fields.rating ?? '7',
    cover: `http://img/${fields.id}.jpg`,
    last_modified: String(fields.added ?? NOW_S - 100 * DAY_S),
  };
  if (fields.orig) item._tmdbOrigLang = fields.orig;
  return item;
}

/** `count` English shows of one genre, ids from `firstId`. */
function many(
  firstId: number,
  count: number,
  genre: string,
  extra: Partial<ShowFields> = {},
): Record<string, unknown>[] {
  return Array.from({ length: count }, (_, offset) =>
    show({ id: firstId + offset, name: `NF - ${genre} show ${firstId + offset}`, genre, ...extra }),
  );
}

function episodes(seriesId: number, count: number, name = 'NF - Watched'): Record<string, unknown>[] {
  return Array.from({ length: count }, (_, index) => ({
    _section: 'series',
    series_id: seriesId,
    stream_id: seriesId * 100 + index,
    name,
  }));
}

const EMPTY: RecsState = { history: [], favs: {}, finishedSeries: {} };

function run(shows: unknown[], state: RecsState = EMPTY, langPrefs?: string[]) {
  const index = buildCatalogIndex(shows);
  const profile = buildAffinityProfile(state, index);
  return { index, profile, rows: buildRows(profile, index, { langPrefs, nowMs: NOW_MS }) };
}

describe('name parsing', () => {
  it.each([
    ['NF - Dark', 'NF', true, 'Dark', null, 'en', 'en', 'English'],
    ['4K-NF - Squid Game (2021) (KR)', '4K-NF', true, 'Squid Game', 2021, 'en', 'ko', '4K English'],
    ['IN-KD - Strong Girl Nam-soon (2023) (KR)', 'IN-KD', true, 'Strong Girl Nam-soon', 2023, 'hi', 'ko', 'IN-KD'],
    ['DEUTSCH - Tatort', 'DEUTSCH', true, 'Tatort', null, 'de', 'de', 'DEUTSCH'],
    ['4K-DE - Dark', '4K-DE', true, 'Dark', null, 'de', 'de', '4K German'],
    ['AR-SUBS - Show', 'AR-SUBS', true, 'Show', null, 'ar', 'ar', 'Arabic'],
    ['XX - Casa (2019) (MX)', 'XX', true, 'Casa', 2019, 'es', 'es', 'XX'],
    ['XX - Casa (ZZ)', 'XX', true, 'Casa (ZZ)', null, 'en', 'en', 'XX'],
    ['NF - My Holo Love (KR)', 'NF', true, 'My Holo Love (KR)', null, 'en', 'ko', 'English'],
    ['NF - Dark - S01E02 Lies', 'NF', true, 'Dark', null, 'en', 'en', 'English'],
    ['nf - Title', '', false, 'nf - Title', null, 'en', 'en', 'Unknown'],
    ['AMZ | Title', '', false, 'AMZ | Title', null, 'en', 'en', 'Unknown'],
    ['The Office (2005) (US)', '', false, 'The Office', 2005, 'en', 'en', 'Unknown'],
    ['LIVE - News', 'LIVE', false, 'News', null, 'en', 'en', 'LIVE'],
    ['##### SPORT #####', '', false, '##### SPORT #####', null, 'en', 'en', 'Unknown'],
    ['', '', false, '', null, 'en', 'en', 'Unknown'],
  ])('%s', (name, prefix, scripted, clean, year, lang, origin, label) => {
    expect(getPrefix(name)).toBe(prefix);
    expect(isScripted(name)).toBe(scripted);
    expect(cleanShowTitle(name)).toBe(clean);
    expect(extractYear(name)).toBe(year);
    expect(detectLang(name)).toBe(lang);
    expect(detectOriginLang(name)).toBe(origin);
    expect(variantLabel(name)).toBe(label);
  });

  it('survives values that are not text', () => {
    for (const value of [null, undefined, 42, {}, []]) {
      expect(getPrefix(value)).toBe('');
      expect(parseGenres(value)).toEqual([]);
      expect(detectOriginLang(value)).toBe('en');
    }
  });

  it('parses and title-cases genres', () => {
    expect(parseGenres(' Drama / Crime,Sci-Fi & Fantasy , ,drama')).toEqual([
      'drama',
      'crime',
      'sci-fi & fantasy',
      'drama',
    ]);
    expect(titleCaseGenre('sci-fi & fantasy')).toBe('Sci-Fi & Fantasy');
    expect(titleCaseGenre("children's tv")).toBe("Children's Tv");
  });
});

describe('catalogue index', () => {
  it('groups copies under a canonical entry with sorted variants', () => {
    const index = buildCatalogIndex([
      show({ id: 1, name: 'DE - Dark', tmdb: 70523, genre: 'Krimi', rating: '9' }),
      show({ id: 2, name: '4K-NF - Dark', tmdb: '70523', genre: 'Drama', rating: '8' }),
      show({ id: 3, name: 'NF - Dark (2017)', tmdb: '70523', genre: 'Drama, Mystery', rating: '8.5' }),
      show({ id: 4, name: 'DE - Dark', tmdb: '70523', rating: '9.5' }),
      show({ id: 5, name: 'No id', tmdb: 0 }),
      show({ id: 6, name: 'Empty id', tmdb: '' }),
      show({ id: 7, name: 'Zero text', tmdb: '0' }),
      'garbage',
      null,
    ]);
    const group = index.groups.get('70523')!;
    expect(group.canonical.series_id).toBe('3');
    expect(group.cleanTitle).toBe('Dark');
    expect(group.year).toBe(2017);
    expect(group.scoreGenres).toEqual(['drama', 'mystery']);
    expect(group.genres).toEqual(['krimi', 'drama', 'mystery']);
    expect(group.maxRating).toBe(9.5);
    expect(group.variants.map((variant) => [variant.label, variant.series_id])).toEqual([
      ['4K English', '2'],
      ['English', '3'],
      ['German', '4'],
    ]);
    expect(index.bySeriesId.get('5')!.tmdb).toBeNull();
    expect(index.bySeriesId.get('6')!.tmdb).toBeNull();
    expect(index.groups.has('0')).toBe(true);
    expect(index.totalTitles).toBe(2);
  });

  it('picks the best-rated copy when no English copy exists, and orders groups by numeric id', () => {
    const index = buildCatalogIndex([
      show({ id: 1, name: 'ZZ - B', tmdb: 'abc' }),
      show({ id: 2, name: 'FR - A', tmdb: '20', rating: '6' }),
      show({ id: 3, name: 'IT - A', tmdb: '20', rating: '7' }),
      show({ id: 4, name: 'ES - A', tmdb: '20', rating: '7' }),
      show({ id: 5, name: 'NF - C', tmdb: 3 }),
    ]);
    expect(index.groups.get('20')!.canonical.series_id).toBe('3');
    expect([...index.groups.keys()]).toEqual(['3', '20', 'abc']);
  });

  it.each([
    [
      'Korean copy joins an English one',
      ['NF - Strong Girl Nam-soon', 'IN-KD - Strong Girl Nam-soon (2023) (KR)'],
      'Drama',
      undefined,
      'ko',
    ],
    ['animation becomes Japanese', ['NF - Attack on Titan'], 'Animation, Action', undefined, 'ja'],
    ['a niche metadata origin wins', ['NF - Show'], 'Drama', 'tr', 'tr'],
    ['a mainstream metadata origin does not', ['NF - Show'], 'Drama', 'fr', 'en'],
    ['animation after a niche origin keeps it', ['NF - Show (KR)'], 'Animation', undefined, 'ko'],
  ])('origin: %s', (_case, names, genre, orig, expected) => {
    const shows = names.map((name, offset) => show({ id: offset + 1, name, tmdb: '5', genre, orig }));
    expect(buildCatalogIndex(shows).groups.get('5')!.originLang).toBe(expected);
  });

  it('sees changes made to the same list between builds, and keeps the index when there are none', () => {
    const shows = [
      show({ id: 1, name: 'NF - Dark', tmdb: '9', genre: 'Drama' }),
      show({ id: 2, name: 'DE - Dark', tmdb: '9', genre: 'Krimi' }),
      show({ id: 1, name: 'NF - Dark again', tmdb: '10', genre: 'Comedy' }),
    ];
    const first = buildCatalogIndex(shows);
    expect(buildCatalogIndex(shows)).toBe(first);
    expect(first.bySeriesId.get('1')!.name).toBe('NF - Dark again');
    expect(first.entriesOf(new Set(['1', '2', '404'])).get('1')!.name).toBe('NF - Dark again');
    expect(Object.keys(JSON.parse(JSON.stringify(first.groups.get('9')!.canonical)) as object)).toEqual([
      'series_id',
      'name',
      'tmdb',
      'genre',
      'genres',
      'rating',
      'cover',
      'last_modified',
      'prefix',
      'lang',
      'is4K',
      'originLang',
      'cleanTitle',
      'year',
    ]);

    shows[0]!.genre = 'Drama, Mystery';
    shows[1]!._tmdbOrigLang = 'ko';
    const second = buildCatalogIndex(shows);
    expect(second).not.toBe(first);
    expect(second.groups.get('9')!.scoreGenres).toEqual(['drama', 'mystery']);
    expect(second.groups.get('9')!.originLang).toBe('ko');
    expect(first.groups.get('9')!.scoreGenres).toEqual(['drama']);

    shows[2] = show({ id: 3, name: 'NF - Other', tmdb: '10', genre: 'Comedy' });
    const third = buildCatalogIndex(shows);
    expect(third.groups.get('10')!.cleanTitle).toBe('Other');
    expect(buildCatalogIndex([...shows]).groups.get('10')!.cleanTitle).toBe('Other');
  });

  it('weighs rare genres higher', () => {
    const index = buildCatalogIndex([...many(1, 8, 'Drama'), ...many(20, 2, 'Western')]);
    expect(index.distinctiveness.get('drama')).toBeCloseTo(Math.log(1 + 10 / 8));
    expect(index.distinctiveness.get('western')).toBeCloseTo(Math.log(1 + 10 / 2));
  });
});

describe('affinity profile', () => {
  const shows = [
    show({ id: 1, name: 'NF - Watched', genre: 'Crime' }),
    show({ id: 2, name: 'NF - Loved', genre: 'Comedy' }),
    show({ id: 3, name: 'KR - Korean (KR)', genre: 'Drama' }),
    show({ id: 4, name: 'NF - Toon', genre: 'Animation' }),
  ];

  it.each([
    ['two plays anchor but add no genre', 2, undefined],
    ['three plays count all three', 3, 3],
  ])('%s', (_case, plays, crime) => {
    const profile = buildAffinityProfile({ ...EMPTY, history: episodes(1, plays) }, buildCatalogIndex(shows));
    expect(profile.anchors.map((anchor) => [anchor.name, anchor.depth])).toEqual([['Watched', plays]]);
    expect(profile.genreRaw.get('crime')).toBe(crime);
  });

  it('favourites weigh 3 when never played and 2 when played; finished shows 1.5 per play', () => {
    const state: RecsState = {
      history: episodes(1, 3),
      favs: {
        '1': { series_id: 1, name: 'NF - Watched', _section: 'series' },
        '2': { series_id: 2, name: 'NF - Loved', _section: 'series' },
        x: { stream_id: 9, name: 'Channel', _genre: 'News', _section: 'live' },
      },
      finishedSeries: { '1': true },
    };
    const profile = buildAffinityProfile(state, buildCatalogIndex(shows));
    expect(profile.genreRaw.get('crime')).toBe(3 * 1.5 + 2);
    expect(profile.genreRaw.get('comedy')).toBe(3);
    expect(profile.genreRaw.get('news')).toBe(3);
    expect([...profile.favoritedTmdb]).toEqual(['1001', '1002']);
    expect(profile.anchors[0]!.rewatched).toBe(true);
    expect(profile.langs.get('en')).toBe(1);
  });

  it('counts language and niche plays only from qualifying entries', () => {
    const history = [
      ...episodes(3, 2, 'KR - Korean (KR)'),
      { _section: 'series', series_id: 3, name: 'KR - Korean (KR)' },
      { _section: 'live', series_id: 3, stream_id: 1, name: 'KR - Korean (KR)' },
      { name: 'plain film without section', stream_id: 7 },
      { name: 'FR - Film', stream_id: 8, _section: 'vod' },
      ...episodes(4, 2, 'NF - Toon'),
    ];
    const profile = buildAffinityProfile({ ...EMPTY, history }, buildCatalogIndex(shows));
    expect(profile.nicheWatched.get('ko')).toBe(2);
    expect(profile.nicheWatched.has('ja')).toBe(false);
    expect(profile.langs.get('ko')).toBeCloseTo(2 / 5);
    expect(profile.langs.get('fr')).toBeCloseTo(1 / 5);
    expect(profile.langs.get('en')).toBeCloseTo(2 / 5);
  });

  it('tolerates broken state records', () => {
    const broken = { history: 'x', favs: null, finishedSeries: 5 } as unknown as RecsState;
    const profile = buildAffinityProfile(broken, buildCatalogIndex(shows));
    expect(profile.anchors).toEqual([]);
    expect(profile.langs.size).toBe(0);
  });

  it('scores the worked example', () => {
    const profile: AffinityProfile = {
      genreRaw: new Map([
        ['drama', 6],
        ['crime', 3],
      ]),
      langs: new Map([
        ['en', 0.8],
        ['fr', 0.1],
      ]),
      anchors: [],
      watchedTmdb: new Set(),
      favoritedTmdb: new Set(),
      nicheWatched: new Map(),
    };
    const weights = new Map([
      ['drama', 1.25],
      ['crime', 2.0],
    ]);
    const group = (maxRating: number, lang: string) =>
      ({ scoreGenres: ['drama', 'crime'], maxRating, canonical: { lang } }) as unknown as TitleGroup;
    expect(scoreGroup(group(8.4, 'en'), profile, weights)).toBeCloseTo(11.34);
    expect(scoreGroup(group(3.0, 'fr'), profile, weights)).toBeCloseTo(2.43);
  });
});

describe('rows', () => {
  it('gives an empty profile the single cold-start row, best rated first, language-gated', () => {
    const shows = [
      ...many(1, 12, 'Drama'),
      show({ id: 50, name: 'NF - Top', genre: 'Drama', rating: '9.9' }),
      show({ id: 51, name: 'KR - Korean Top (KR)', genre: 'Drama', rating: '9.95' }),
      show({ id: 52, name: 'NF - No Genre', rating: '9.99' }),
      show({ id: 53, name: 'NF - No Id', tmdb: null, genre: 'Drama', rating: '9.99' }),
    ];
    const { rows } = run(shows);
    expect(rows.map((row) => row.id)).toEqual(['cold_start']);
    expect(rows[0]!.label).toBe('Highly rated — start exploring');
    expect(rows[0]!.items).toHaveLength(10);
    expect(rows[0]!.items[0]!.cleanTitle).toBe('Top');
    expect(rows[0]!.items.some((item) => item.tmdb === '1051' || item.tmdb === '1052')).toBe(false);
    expect(rows[0]!.items[0]!.score).toBeUndefined();
  });

  it('builds because-watched, top-genre and new rows in order without repeats', () => {
    const shows = [
      show({ id: 1, name: 'NF - Anchor', genre: 'Drama', rating: '9' }),
      ...many(10, 25, 'Drama', { added: NOW_S - DAY_S }),
      ...many(50, 7, 'Comedy'),
    ];
    const state: RecsState = {
      history: episodes(1, 4, 'NF - Anchor'),
      favs: { '50': { series_id: 50, name: 'NF - Comedy show 50', _section: 'series' } },
      finishedSeries: {},
    };
    const { rows } = run(shows, state);
    expect(rows.map((row) => [row.id, row.label, row.items.length])).toEqual([
      ['because_1001', 'Because you watched Anchor', 10],
      ['genre_comedy', 'Top Comedy for you', 7],
      ['genre_drama', 'Top Drama for you', 10],
      ['new_for_you', 'New for you', 5],
    ]);
    const ids = rows.flatMap((row) => row.items.map((item) => item.tmdb));
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids).not.toContain('1001');
    expect(ids).toContain('1050');
    expect(rows[0]!.items[0]!.anchorScore).toBeGreaterThan(0);
    expect(rows[3]!.items.every((item) => item.isNew)).toBe(true);
  });

  it('drops a row of four candidates; the cold start then draws on every unwatched title', () => {
    const shows = [
      show({ id: 1, name: 'NF - Anchor', genre: 'Western' }),
      ...many(10, 4, 'Western'),
      ...many(20, 8, 'Drama', { rating: '8' }),
    ];
    const { rows } = run(shows, { ...EMPTY, history: episodes(1, 3, 'NF - Anchor') });
    expect(rows.map((row) => row.id)).toEqual(['cold_start']);
    expect(rows[0]!.items.map((item) => item.tmdb)).toEqual([
      ...['1020', '1021', '1022', '1023', '1024', '1025', '1026', '1027'],
      ...['1010', '1011'],
    ]);
  });

  it('puts the cold-start row, from the unshown pool, in front of a single accepted row', () => {
    const shows = [
      show({ id: 1, name: 'NF - Anchor', genre: 'Western' }),
      ...many(10, 12, 'Western'),
      ...many(40, 3, 'Drama', { rating: '9' }),
    ];
    shows[5]!.rating = '3';
    const { rows } = run(shows, { ...EMPTY, history: episodes(1, 3, 'NF - Anchor') });
    expect(rows.map((row) => row.id)).toEqual(['cold_start', 'because_1001']);
    expect(rows[0]!.items.map((item) => item.tmdb)).toEqual(['1021', '1014']);
  });

  it.each([
    ['automatic mode hides Korean until three Korean plays', 2, undefined, false],
    ['three Korean plays open the gate', 3, undefined, true],
    ['explicit ko passes without plays', 0, ['ko'], true],
    ['explicit en hides Korean', 3, ['en'], false],
  ])('%s', (_case, koreanPlays, prefs, expected) => {
    const shows = [
      show({ id: 1, name: 'KR - Watched (KR)', genre: 'Drama' }),
      show({ id: 2, name: 'NF - Strong Girl Nam-soon', tmdb: '77', genre: 'Drama' }),
      show({ id: 3, name: 'IN-KD - Strong Girl Nam-soon (2023) (KR)', tmdb: '77', genre: 'Drama' }),
      ...many(10, 6, 'Drama'),
    ];
    const { rows } = run(shows, { ...EMPTY, history: episodes(1, koreanPlays, 'KR - Watched (KR)') }, prefs);
    const ids = rows.flatMap((row) => row.items.map((item) => item.tmdb));
    expect(ids.includes('77')).toBe(expected);
  });

  it('explicit languages exclude a French show that would score', () => {
    const shows = [show({ id: 1, name: 'FR - Le Bureau', genre: 'Drama', rating: '9.9' }), ...many(10, 3, 'Drama')];
    const ids = (prefs?: string[]) =>
      run(shows, EMPTY, prefs).rows.flatMap((row) => row.items.map((item) => item.tmdb));
    expect(ids()).toContain('1001');
    expect(ids(['en'])).not.toContain('1001');
  });

  it('hides animation in automatic mode until three Japanese-origin plays', () => {
    const shows = [show({ id: 1, name: 'NF - Toon', genre: 'Animation' }), ...many(10, 3, 'Drama')];
    expect(run(shows).rows[0]!.items.map((item) => item.tmdb)).not.toContain('1001');
    expect(run(shows, EMPTY, ['ja']).rows[0]!.items.map((item) => item.tmdb)).toEqual(['1001']);
  });
});
