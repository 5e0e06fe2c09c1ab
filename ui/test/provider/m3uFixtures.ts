// Playlists as bytes, for the byte reader's equivalence with decoding the whole file first: UTF-8
// of every length, sequences that are not UTF-8, the white space that trimming removes (some of it
// multi-byte) beside look-alikes it keeps, and the structural cases of the reader.

/** Bytes from pieces: strings as UTF-8, arrays as raw bytes. */
export function bytesOf(...pieces: Array<string | number[]>): Uint8Array {
  const encoded = pieces.map((piece) => (typeof piece === 'string' ? new TextEncoder().encode(piece) : piece));
  const bytes = new Uint8Array(encoded.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of encoded) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

const NBSP = '\u00a0';
const IDEOGRAPHIC_SPACE = '\u3000';
const BOM = '\ufeff';

export const BYTE_FIXTURES: Array<[string, Uint8Array]> = [
  [
    'characters of two, three and four bytes in every value',
    bytesOf(
      '#EXTM3U url-tvg="http://guide.example/ü.xml,http://g2.example/ε.xml"\n',
      '#EXTINF:-1 tvg-id="Ünï.de" tvg-name="Café ✓ 😀" tvg-logo="http://l/ñ.png" group-title="Ελληνικά",Title ✓\n',
      'http://x/ü/1\n',
      '#EXTINF:-1 tvg-id="Ünï.de" group-title="Ελληνικά",日本語のチャンネル\n',
      'http://x/日本\n',
    ),
  ],
  [
    'sequences that are not UTF-8, in values, at their ends and at the end of the file',
    bytesOf(
      '#EXTINF:-1 tvg-name="a',
      [0x80, 0x62, 0xc3, 0x28, 0xe2, 0x82],
      '" tvg-logo="',
      [0xed, 0xa0, 0x80, 0xc0, 0xaf, 0xf4, 0x90, 0x80, 0x80, 0xff, 0xfe],
      '" group-title="',
      [0xf0, 0x9f, 0x98],
      '",t\n',
      [0xe0, 0x80, 0xaf, 0xf0, 0x8f, 0xbf, 0xbf, 0xef, 0xbf],
      '\n#EXTINF:-1,',
      [0xc2],
      'x',
      [0xe1, 0x9a],
      '\n',
      'http://x/',
      [0xf0, 0x9f],
    ),
  ],
  [
    'CRLF line ends, byte order marks, blank and white lines, no final line end',
    bytesOf(
      `${BOM}${BOM}#EXTM3U\r\n\r\n \t\r\n${IDEOGRAPHIC_SPACE}\u2028\r\n`,
      '#EXTINF:-1 tvg-id="i",Name\r\n\r\nhttp://x/1\r\n#EXTINF:-1,Two\r\nhttp://x/2',
    ),
  ],
  [
    'white space of several bytes trimmed around lines, titles, groups and addresses; look-alikes kept',
    bytesOf(
      `${NBSP}\u2000#EXTINF:-1 tvg-name="${NBSP}kept${NBSP}",${NBSP}\n`,
      `\u205f http://x/1 \u202f\u200a\n`,
      `#EXTINF:-1,${IDEOGRAPHIC_SPACE}Title\u1680\u3000\u2029${BOM}\n`,
      `#EXTGRP:${NBSP} Group ${IDEOGRAPHIC_SPACE}\n`,
      'http://x/2\u2020\n',
      '#EXTINF:-1,\u200bZero width\u0085\u180e\n',
      `${NBSP}${NBSP}\n`,
      'http://x/3\u200b\n',
      `#EXTINF:-1 tvg-name${NBSP}="not an attribute" group-title ="nor this",T\n`,
      'http://x/4\n',
    ),
  ],
  [
    'attribute names in any letter case, quotes inside and after values, a value ending in "="',
    bytesOf(
      '#EXTINF:-1 TVG-NAME="Upper" Group-Title="Mixed" tvg-logo="x="" tvg-id="after-equals",T\n',
      'http://x/1\n',
      '#EXTINF:-1 tvg-name="a"b" tvg-id="i"="j" group-title="g",T "quoted", more\n',
      'http://x/2\n',
      '#EXTINF:-1 xtvg-name="prefixed" tvg-name="N" tvg-name="second",T\n',
      'http://x/3\n',
      '#EXTINF:-1 group-title="G" tvg-name="Broken,Title\n',
      'http://x/4\n',
      '#EXTINF:-1 tvg-name="é"é="ü" tvg-logo="é=""ü",T\n',
      'http://x/5\n',
    ),
  ],
  [
    'request headers in attributes, #EXTVLCOPT lines and address suffixes',
    bytesOf(
      '#EXTINF:-1 user-agent="UA/1, like ü" http-referrer="http://r.example/" group-title="G",One\n',
      `#EXTVLCOPT: HTTP-User-Agent${NBSP} =Player/ü 2\n`,
      '#EXTVLCOPT:http-referer=http://other.example/\n',
      '#EXTVLCOPT:network-caching=1000\n',
      'http://x/1|Referer=http%3A%2F%2Fsuffix.example%2F&X-Key=ü%C3%BC&!hide=1&broken\n',
      '#EXTINF:-1,Two\n',
      `http://x/2 ${NBSP}|User-Agent=Suffix/1\n`,
      '#EXTVLCOPT:http-user-agent=Player/ü 2\n',
      '#EXTINF:-1,Three\n',
      'http://x/3\n',
      '#EXTVLCOPT:http-user-agent=bad\u0001value\n',
      '#EXTINF:-1 user-agent="tab\tinside",Four\n',
      'http://x/4|\n',
    ),
  ],
  [
    'catch-up archives',
    bytesOf(
      '#EXTINF:-1 catchup="default" catchup-source="http://arc.example/ü/{utc}-{duration}" catchup-days="3",One\n',
      'http://x/1\n',
      '#EXTINF:-1 catchup-type="flussonic" timeshift="2",Two\n',
      'http://x.example/ch/index.m3u8?token=é\n',
      '#EXTINF:-1 catchup="append" catchup-source="?utc={utc}&lutc={lutc}",Three\n',
      'http://x.example/3\n',
      '#EXTINF:-1 catchup="shift" catchup-days="ü",Four\n',
      'http://x.example/4|User-Agent=A\n',
      '#EXTINF:-1 catchup="default" catchup-source="http://arc/{unknown}",Five\n',
      'http://x.example/5\n',
    ),
  ],
  [
    'missing parts: titles, names, groups, entries without #EXTINF, #EXTGRP before and after',
    bytesOf(
      '#EXTINF:-1,\n',
      'http://x/1\n',
      '#EXTINF:-1 tvg-name="",Fallback\n',
      'http://x/2\n',
      'http://x/3\n',
      '#EXTGRP:Pending\n',
      '#EXTINF:-1,Five\n',
      '#EXTGRP:Later\n',
      'http://x/5\n',
      '#EXTINF:-1 group-title="",Six\n',
      '#EXTGRP:\n',
      'http://x/6\n',
      '#EXTINF\n',
      'http://x/7\n',
      '#EXTINF:-1,Dangling',
    ),
  ],
  [
    'a header line longer than what is read of it, in characters not bytes',
    bytesOf(
      `#EXTM3U x-tvg-url="http://g.example/a.xml" ${'é'.repeat(30_000)} url-tvg="http://g.example/b.xml" `,
      `${'€'.repeat(40_000)} x-tvg-url="http://g.example/c.xml"\n`,
      '#EXTINF:-1,T\nhttp://x/1\n',
    ),
  ],
  [
    'addresses and logos whose heads repeat, change, differ only in their last byte or hold the only "/"',
    bytesOf(
      '#EXTINF:-1 tvg-logo="http://logos.example/ü/long/path/1.png",A\nhttp://host.example:8080/live/user/pass/1.ts\n',
      '#EXTINF:-1 tvg-logo="http://logos.example/ü/long/path/2.png",B\nhttp://host.example:8080/live/user/pass/2.ts\n',
      '#EXTINF:-1 tvg-logo="http://logos.example/ü/long/path/",C\nhttp://host.example:8080/live/user/pass/\n',
      '#EXTINF:-1 tvg-logo="http://logos.example/ü/long/patH/4.png",D\nhttp://host.example:8080/live/user/pasS/4.ts\n',
      '#EXTINF:-1,E\nhttp://host.example:8080/live/user/pass/5.ts?next=/a/é|X-Key=1\n',
      '#EXTINF:-1,F\nhttp://host.example:8080/live/user/pass/6.ts?next=/a/é\n',
      '#EXTINF:-1,G\nhttp://host.example:8080/live/user/pass/7.ts \u00a0\n',
      '#EXTINF:-1,H\n/only-a-slash-at-the-start-of-a-long-line\n',
    ),
  ],
  [
    'values longer than a reused array, with and without characters past ASCII',
    bytesOf(
      `#EXTINF:-1 tvg-name="${'n'.repeat(300)}" tvg-logo="${'ü'.repeat(5000)}x${'😀'.repeat(3000)}",T\n`,
      `http://x/${'a'.repeat(20_000)}\n`,
      `#EXTINF:-1 tvg-name="${'é'.repeat(200)}",T\n`,
      `http://x/${'é'.repeat(9000)}`,
      [0xe2],
      '\n',
    ),
  ],
];
