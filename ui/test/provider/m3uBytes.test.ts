// The reader works on bytes and decodes only the values it keeps: what it gives must be exactly
// what decoding the whole file and reading the text gave. The expected catalogues below were
// taken from that text reader; the uploaded-text path (parseM3U) must agree with them too.
import { describe, expect, it } from 'vitest';
import { parseM3U, parseM3UBytes, type M3UCatalogue } from '../../src/provider/m3u';
import { decodeInto, PlaylistBytes } from '../../src/provider/PlaylistBytes';
import { BYTE_FIXTURES, bytesOf } from './m3uFixtures';

interface Expected {
  guideUrls: string[];
  groups: string[];
  /** name, logo, guide id, group, address and any further fields of each item, in file order. */
  items: Array<[string, string, string, string, string, object?]>;
}

const EXPECTED: Array<[string, Expected]> = [
  [
    'characters of two, three and four bytes in every value',
    {
      guideUrls: ['http://guide.example/ü.xml', 'http://g2.example/ε.xml'],
      groups: ['Ελληνικά'],
      items: [
        ['Café ✓ 😀', 'http://l/ñ.png', 'Ünï.de', 'Ελληνικά', 'http://x/ü/1'],
        ['日本語のチャンネル', '', 'Ünï.de', 'Ελληνικά', 'http://x/日本'],
      ],
    },
  ],
  [
    'sequences that are not UTF-8, in values, at their ends and at the end of the file',
    {
      guideUrls: [],
      groups: ['\uFFFD', 'Uncategorised'],
      items: [
        [
          'a\uFFFDb\uFFFD(\uFFFD',
          '\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD',
          '',
          '\uFFFD',
          '\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD',
        ],
        ['\uFFFDx\uFFFD', '', '', 'Uncategorised', 'http://x/\uFFFD'],
      ],
    },
  ],
  [
    'CRLF line ends, byte order marks, blank and white lines, no final line end',
    {
      guideUrls: [],
      groups: ['Uncategorised'],
      items: [
        ['Name', '', 'i', 'Uncategorised', 'http://x/1'],
        ['Two', '', '', 'Uncategorised', 'http://x/2'],
      ],
    },
  ],
  [
    'white space of several bytes trimmed around lines, titles, groups and addresses; look-alikes kept',
    {
      guideUrls: [],
      groups: ['Uncategorised', 'Group'],
      items: [
        ['\u00A0kept\u00A0', '', '', 'Uncategorised', 'http://x/1'],
        ['Title', '', '', 'Group', 'http://x/2\u2020'],
        ['\u200BZero width\u0085\u180E', '', '', 'Group', 'http://x/3\u200B'],
        ['T', '', '', 'Uncategorised', 'http://x/4'],
      ],
    },
  ],
  [
    'attribute names in any letter case, quotes inside and after values, a value ending in "="',
    {
      guideUrls: [],
      groups: ['Mixed', 'g', 'Uncategorised', 'G'],
      items: [
        ['Upper', 'x=', 'after-equals', 'Mixed', 'http://x/1'],
        ['a', '', 'i', 'g', 'http://x/2'],
        ['prefixed', '', '', 'Uncategorised', 'http://x/3'],
        ['Title', '', '', 'G', 'http://x/4'],
        ['é', 'é=', '', 'Uncategorised', 'http://x/5'],
      ],
    },
  ],
  [
    'request headers in attributes, #EXTVLCOPT lines and address suffixes',
    {
      guideUrls: [],
      groups: ['G', 'Uncategorised'],
      items: [
        [
          'One',
          '',
          '',
          'G',
          'http://x/1',
          {
            stream_options: { userAgent: 'Player/ü 2', referrer: 'http://suffix.example/', headers: { 'X-Key': 'üü' } },
          },
        ],
        ['Two', '', '', 'Uncategorised', 'http://x/2', { stream_options: { userAgent: 'Suffix/1' } }],
        ['Three', '', '', 'Uncategorised', 'http://x/3', { stream_options: { userAgent: 'Player/ü 2' } }],
        ['Four', '', '', 'Uncategorised', 'http://x/4', { stream_options: { userAgent: 'tab\u0009inside' } }],
      ],
    },
  ],
  [
    'catch-up archives',
    {
      guideUrls: [],
      groups: ['Uncategorised'],
      items: [
        [
          'One',
          '',
          '',
          'Uncategorised',
          'http://x/1',
          {
            tv_archive: 1,
            tv_archive_duration: 3,
            catchup_type: 'default',
            catchup_source: 'http://arc.example/ü/{utc}-{duration}',
          },
        ],
        [
          'Two',
          '',
          '',
          'Uncategorised',
          'http://x.example/ch/index.m3u8?token=é',
          { tv_archive: 1, tv_archive_duration: 2, catchup_type: 'flussonic', catchup_source: '' },
        ],
        [
          'Three',
          '',
          '',
          'Uncategorised',
          'http://x.example/3',
          { tv_archive: 1, tv_archive_duration: 1, catchup_type: 'append', catchup_source: '?utc={utc}&lutc={lutc}' },
        ],
        [
          'Four',
          '',
          '',
          'Uncategorised',
          'http://x.example/4',
          {
            tv_archive: 1,
            tv_archive_duration: 1,
            catchup_type: 'shift',
            catchup_source: '',
            stream_options: { userAgent: 'A' },
          },
        ],
        ['Five', '', '', 'Uncategorised', 'http://x.example/5'],
      ],
    },
  ],
  [
    'missing parts: titles, names, groups, entries without #EXTINF, #EXTGRP before and after',
    {
      guideUrls: [],
      groups: ['Uncategorised', 'Later'],
      items: [
        ['Unknown', '', '', 'Uncategorised', 'http://x/1'],
        ['Fallback', '', '', 'Uncategorised', 'http://x/2'],
        ['Unknown', '', '', 'Uncategorised', 'http://x/3'],
        ['Five', '', '', 'Later', 'http://x/5'],
        ['Six', '', '', 'Later', 'http://x/6'],
        ['Unknown', '', '', 'Uncategorised', 'http://x/7'],
      ],
    },
  ],
  [
    'a header line longer than what is read of it, in characters not bytes',
    {
      guideUrls: ['http://g.example/a.xml', 'http://g.example/b.xml'],
      groups: ['Uncategorised'],
      items: [['T', '', '', 'Uncategorised', 'http://x/1']],
    },
  ],
  [
    'addresses and logos whose heads repeat, change, differ only in their last byte or hold the only "/"',
    {
      guideUrls: [],
      groups: ['Uncategorised'],
      items: [
        [
          'A',
          'http://logos.example/ü/long/path/1.png',
          '',
          'Uncategorised',
          'http://host.example:8080/live/user/pass/1.ts',
        ],
        [
          'B',
          'http://logos.example/ü/long/path/2.png',
          '',
          'Uncategorised',
          'http://host.example:8080/live/user/pass/2.ts',
        ],
        ['C', 'http://logos.example/ü/long/path/', '', 'Uncategorised', 'http://host.example:8080/live/user/pass/'],
        [
          'D',
          'http://logos.example/ü/long/patH/4.png',
          '',
          'Uncategorised',
          'http://host.example:8080/live/user/pasS/4.ts',
        ],
        [
          'E',
          '',
          '',
          'Uncategorised',
          'http://host.example:8080/live/user/pass/5.ts?next=/a/é',
          { stream_options: { headers: { 'X-Key': '1' } } },
        ],
        ['F', '', '', 'Uncategorised', 'http://host.example:8080/live/user/pass/6.ts?next=/a/é'],
        ['G', '', '', 'Uncategorised', 'http://host.example:8080/live/user/pass/7.ts'],
        ['H', '', '', 'Uncategorised', '/only-a-slash-at-the-start-of-a-long-line'],
      ],
    },
  ],
  [
    'values longer than a reused array, with and without characters past ASCII',
    {
      guideUrls: [],
      groups: ['Uncategorised'],
      items: [
        [
          'n'.repeat(300),
          'ü'.repeat(5000) + 'x' + '😀'.repeat(3000),
          '',
          'Uncategorised',
          'http://x/' + 'a'.repeat(20000),
        ],
        ['é'.repeat(200), '', '', 'Uncategorised', 'http://x/' + 'é'.repeat(9000) + '\uFFFD'],
      ],
    },
  ],
];

/**
 * The catalogue's items in the Expected form, after checking what follows from them: titles and
 * icons repeat names and logos, ids go by position, categories by first appearance.
 */
function summaryOf(catalogue: M3UCatalogue): Expected {
  const { cats, all } = catalogue;
  expect(cats.map((category) => category.category_id)).toEqual(cats.map((_, index) => `g_${index}`));
  const grouped = cats.map((category) => all.filter((item) => item.group === category.category_name));
  expect(cats.map((category) => catalogue.items[category.category_id])).toEqual(grouped);
  expect(catalogue.truncated).toBe(false);
  return {
    guideUrls: catalogue.guideUrls,
    groups: cats.map((category) => category.category_name),
    items: all.map((item, index) => {
      const { name, title, stream_icon, logo, epg_channel_id, group, _section, url, stream_id, ...more } = item;
      expect([title, stream_icon, _section, stream_id]).toEqual([name, logo, 'live', `m3u_${index}`]);
      const row: Expected['items'][number] = [name, logo, epg_channel_id, group, url];
      if (Object.keys(more).length > 0) row.push(more);
      return row;
    }),
  };
}

describe('the byte reader gives what decoding the whole playlist and reading its text gave', () => {
  it.each(BYTE_FIXTURES.map(([label, bytes], index) => [label, bytes, EXPECTED[index]![1]] as const))(
    '%s',
    (label, bytes, expected) => {
      expect(EXPECTED.find(([expectedLabel]) => expectedLabel === label)?.[1]).toBe(expected);
      expect(summaryOf(parseM3UBytes(bytes))).toEqual(expected);
      expect(summaryOf(parseM3U(new TextDecoder().decode(bytes)))).toEqual(expected);
    },
  );

  it('gives a group or guide id met again its value, next to its last use or far from it', () => {
    const result = parseM3UBytes(
      bytesOf(
        '#EXTINF:-1 tvg-id="é" group-title="Ω",a\nhttp://x/1\n',
        '#EXTINF:-1 tvg-id="x" group-title="Ψ",b\nhttp://x/2\n',
        '#EXTINF:-1 tvg-id="é" group-title="Ω",c\nhttp://x/3\n',
        '#EXTGRP:Ω\n#EXTINF:-1 tvg-id="x",d\nhttp://x/4\n',
      ),
    );
    expect(result.all.map((item) => item.group)).toEqual(['Ω', 'Ψ', 'Ω', 'Ω']);
    expect(result.all.map((item) => item.epg_channel_id)).toEqual(['é', 'x', 'é', 'x']);
    expect(result.cats.map((category) => category.category_name)).toEqual(['Ω', 'Ψ']);
  });
});

/** A deterministic stream of numbers below `limit`. */
function randomNumbers(seed: number): (limit: number) => number {
  let state = seed;
  return (limit) => {
    state = (Math.imul(state, 1_103_515_245) + 12_345) >>> 0;
    return (state >>> 8) % limit;
  };
}

// Pieces that decoding and trimming must tell apart: white space of one to three bytes, characters
// that look like it but are not, lead bytes without their continuation, stray continuations and
// bytes that never occur in UTF-8.
const PIECES: number[][] = [
  ...[
    ' ',
    '\t',
    '\r',
    '\u000b',
    '\u00a0',
    '\u1680',
    '\u2000',
    '\u200a',
    '\u2028',
    '\u2029',
    '\u202f',
    '\u205f',
    '\u3000',
    '\ufeff',
  ].map((text) => [...new TextEncoder().encode(text)]),
  ...['a', 'é', '\u200b', '\u0085', '\u180e', '\u2020', '\u3001', '😀', '\uffff'].map((text) => [
    ...new TextEncoder().encode(text),
  ]),
  [0xc2],
  [0xe2, 0x80],
  [0xe3],
  [0xef, 0xbb],
  [0xf0, 0x9f, 0x98],
  [0x80],
  [0xbf],
  [0xa0],
  [0xc0, 0x80],
  [0xed, 0xa0, 0x80],
  [0xf4, 0x90, 0x80, 0x80],
  [0xff],
];

describe('values are decoded and trimmed as TextDecoder and String.prototype.trim do', () => {
  it('decodes any bytes as the WHATWG decoder does', () => {
    const next = randomNumbers(7);
    for (let round = 0; round < 2000; round++) {
      const bytes = new Uint8Array(next(24)).map(() => (next(3) === 0 ? next(256) : 0x80 + next(0x80)));
      const units = new Uint16Array(bytes.length);
      const count = decodeInto(bytes, 0, bytes.length, units);
      expect(String.fromCharCode(...units.subarray(0, count))).toBe(new TextDecoder().decode(bytes));
    }
  });

  it('trims white space of any width off either end, and keeps what only looks like it', () => {
    const next = randomNumbers(11);
    for (let round = 0; round < 3000; round++) {
      const bytes = bytesOf(...Array.from({ length: next(7) }, () => PIECES[next(PIECES.length)]!));
      const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
      const source = new PlaylistBytes(bytes);
      expect([source.text(0, bytes.length), source.trimmedText(0, bytes.length)]).toEqual([text, text.trim()]);
    }
  });
});
