// What real playlists carry beyond names and groups: commas inside quoted values, request headers
// in their three forms, the playlist's own guide addresses, catch-up attributes and sheer size.
import { describe, expect, it } from 'vitest';
import { MAX_M3U_ENTRIES, parseM3U, type M3UItem } from '../../src/provider/m3u';

const lines = (...text: string[]) => text.join('\n');
const first = (text: string): M3UItem => parseM3U(text).all[0]!;
const IPHONE =
  'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148';

describe('the #EXTINF head ends at the first comma outside quotes', () => {
  it.each([
    [
      'a user agent full of commas before the group',
      `#EXTINF:-1 tvg-id="Agromais.br" user-agent="${IPHONE}" group-title="Entertainment",Agromais`,
      {
        name: 'Agromais',
        group: 'Entertainment',
        epg_channel_id: 'Agromais.br',
        stream_options: { userAgent: IPHONE },
      },
    ],
    [
      'commas in several values',
      '#EXTINF:-1 tvg-name="Rock, Pop" tvg-logo="http://l/a,b.png" group-title="Music, Live",Title, with comma',
      { name: 'Rock, Pop', logo: 'http://l/a,b.png', group: 'Music, Live' },
    ],
    [
      'a title with commas and quotes',
      '#EXTINF:-1 group-title="G",The "Best", Show',
      { name: 'The "Best", Show', group: 'G' },
    ],
    ['a comma before any quote', '#EXTINF:-1,Say "hi, there"', { name: 'Say "hi, there"', group: 'Uncategorised' }],
    [
      'an unclosed quote: taken as a character, the head ends at the next comma',
      '#EXTINF:-1 group-title="G" tvg-name="Broken,Title',
      { name: 'Title', group: 'G' },
    ],
    [
      'an unclosed quote and no comma after it',
      '#EXTINF:-1 tvg-id="x" tvg-name="Broken',
      { name: 'Unknown', epg_channel_id: 'x' },
    ],
    ['tvg-name still comes before the title', '#EXTINF:-1 tvg-name="A, B",C', { name: 'A, B', title: 'A, B' }],
  ])('%s', (_label, info, expected) => {
    expect(first(lines(info, 'http://x/1'))).toMatchObject(expected);
  });
});

describe('stream options', () => {
  it.each([
    ['user-agent attribute', ['#EXTINF:-1 user-agent="UA/1",T', 'http://x/1'], { userAgent: 'UA/1' }],
    ['http-user-agent attribute', ['#EXTINF:-1 http-user-agent="UA/2",T', 'http://x/1'], { userAgent: 'UA/2' }],
    [
      'http-referrer attribute',
      ['#EXTINF:-1 http-referrer="http://ref.example/",T', 'http://x/1'],
      { referrer: 'http://ref.example/' },
    ],
    [
      '#EXTVLCOPT lines',
      [
        '#EXTINF:-1,T',
        '#EXTVLCOPT:http-user-agent=VLC/3 (X, Y)',
        '#EXTVLCOPT:http-referrer=http://ref.example/',
        '#EXTVLCOPT:network-caching=1000',
        'http://x/1',
      ],
      { userAgent: 'VLC/3 (X, Y)', referrer: 'http://ref.example/' },
    ],
    [
      'an address suffix',
      [
        '#EXTINF:-1,T',
        'http://x/1.m3u8?token=a|User-Agent=Mozilla%2F5.0%20(X)&Referer=http://ref.example/&Origin=http://o',
      ],
      { userAgent: 'Mozilla/5.0 (X)', referrer: 'http://ref.example/', headers: { Origin: 'http://o' } },
    ],
    [
      'each source over the one before: attribute, #EXTVLCOPT, suffix',
      [
        '#EXTINF:-1 user-agent="attribute" http-referrer="http://attribute/",T',
        '#EXTVLCOPT:http-user-agent=option',
        'http://x/1|Referer=http://suffix/',
      ],
      { userAgent: 'option', referrer: 'http://suffix/' },
    ],
  ])('%s', (_label, text, expected) => {
    const item = first(lines(...text));
    expect(item.stream_options).toEqual(expected);
    expect(item.url).toBe(text.at(-1)!.split('|')[0]);
  });

  it('drops what is not sound and keeps the rest', () => {
    const long = 'a'.repeat(10_240);
    const result = parseM3U(
      lines(
        '#EXTINF:-1,Pairs without "=" and player-only options',
        'http://x/1|User-Agent&noequals&=empty&!verifypeer=false&X-Ok=1',
        '#EXTINF:-1,Line breaks and NUL, raw and encoded',
        'http://x/2|User-Agent=a%0D%0AX-Injected: 1&Referer=b%00c&X-Bad=%0Aq&X-Good=fine',
        `#EXTINF:-1 user-agent="${long}" tvg-logo="${long}",Ten kilobytes`,
        `#EXTVLCOPT:http-referrer=${long}`,
        'http://x/3',
        '#EXTINF:-1,Bad names and a bad escape',
        'http://x/4|Bad Name=1&X(y)=2&X-Pct=%E0%A4%A&Referer=&X-Slash=a%5C',
        '#EXTINF:-1,Nothing but a bar',
        'http://x/5|',
      ),
    );
    expect(result.all.map((item) => [item.url, item.stream_options])).toEqual([
      ['http://x/1', { headers: { 'X-Ok': '1' } }],
      ['http://x/2', { headers: { 'X-Good': 'fine' } }],
      ['http://x/3', undefined],
      ['http://x/4', { headers: { 'X-Pct': '%E0%A4%A' } }],
      ['http://x/5', undefined],
    ]);
    // A long logo is still a logo: only header values have a length limit.
    expect(result.all[2]!.logo).toHaveLength(10_240);
  });

  it('gives #EXTVLCOPT options to the next address only', () => {
    const result = parseM3U(
      lines('#EXTVLCOPT:http-user-agent=early', 'http://x/1', 'http://x/2', '#EXTINF:-1,T', 'http://x/3'),
    );
    expect(result.all.map((item) => item.stream_options?.userAgent)).toEqual(['early', undefined, undefined]);
  });
});

describe("the playlist's own guide", () => {
  it.each([
    ['x-tvg-url', '#EXTM3U x-tvg-url="http://g.example/a.xml.gz"', ['http://g.example/a.xml.gz']],
    [
      'several addresses in both attributes, repeats and non-web ones dropped',
      '#EXTM3U x-tvg-url="http://a/1.xml, https://b/2.xml,ftp://c/3.xml" url-tvg="http://a/1.xml,http://d/4.xml"',
      ['http://a/1.xml', 'https://b/2.xml', 'http://d/4.xml'],
    ],
    ['an unquoted url-tvg', '#EXTM3U url-tvg=http://a/guide.xml tvg-shift=0', ['http://a/guide.xml']],
    ['none', '#EXTM3U', []],
    ['an attribute that only ends like one', '#EXTM3U my-x-tvg-url="http://a/1"', []],
  ])('%s', (_label, header, expected) => {
    expect(parseM3U(lines(header, '#EXTINF:-1,T', 'http://x/1')).guideUrls).toEqual(expected);
  });
});

describe('catch-up attributes', () => {
  it.each([
    [
      'default with source and days',
      '#EXTINF:-1 catchup="default" catchup-days="3" catchup-source="http://arc/{utc}-{utcend}.ts",T',
      {
        tv_archive: 1,
        tv_archive_duration: 3,
        catchup_type: 'default',
        catchup_source: 'http://arc/{utc}-{utcend}.ts',
      },
    ],
    [
      'catchup-type append',
      '#EXTINF:-1 catchup-type="append" catchup-source="?start=${start}&end=${end}",T',
      { tv_archive: 1, tv_archive_duration: 1, catchup_type: 'append' },
    ],
    ['timeshift alone', '#EXTINF:-1 timeshift="5",T', { tv_archive_duration: 5, catchup_type: 'shift' }],
    ['flussonic', '#EXTINF:-1 catchup="flussonic" catchup-days="2",T', { catchup_type: 'flussonic' }],
    [
      'a source alone is the default kind',
      '#EXTINF:-1 catchup-source="http://arc/{utc}",T',
      { catchup_type: 'default' },
    ],
  ])('%s', (_label, info, expected) => {
    expect(first(lines(info, 'http://live.example/ch/index.m3u8'))).toMatchObject(expected);
  });

  it.each([
    ['an unknown kind', '#EXTINF:-1 catchup="vod",T'],
    ['an unknown placeholder', '#EXTINF:-1 catchup="default" catchup-source="http://arc/{utc}/{channel}.ts",T'],
    ['a non-web source', '#EXTINF:-1 catchup="default" catchup-source="file:///etc/passwd?{utc}",T'],
    ['append without a source', '#EXTINF:-1 catchup="append",T'],
  ])('none for %s', (_label, info) => {
    const item = first(lines(info, 'http://live.example/ch/index.m3u8'));
    expect(item.tv_archive).toBeUndefined();
    expect(item.catchup_type).toBeUndefined();
  });
});

describe('size', () => {
  it('leaves no piece of the playlist as the last regular expression subject', () => {
    // A piece of the text keeps all of it alive: a dropped playlist would stay until the page's next match.
    parseM3U(
      lines(
        '#EXTM3U x-tvg-url="http://g.example/a.xml"',
        '#EXTINF:-1 catchup-source="http://arc/{utc}",T',
        'http://x/1|X-Key=1',
      ),
    );
    expect(RegExp.input).toBe('');
  });

  it(`stops after ${MAX_M3U_ENTRIES.toLocaleString('en')} entries: 100 MiB of one-character lines`, () => {
    const text = 'a\n'.repeat(50 * 1024 * 1024);
    const result = parseM3U(text);
    expect(result.all).toHaveLength(MAX_M3U_ENTRIES);
    expect(result.truncated).toBe(true);
    expect(result.all.at(-1)).toMatchObject({ url: 'a', stream_id: `m3u_${MAX_M3U_ENTRIES - 1}` });
    expect(parseM3U('a\nb\n').truncated).toBe(false);
  }, 120_000);
});
