// A playlist read as UTF-8 bytes, never as one text: positions are byte offsets, and only the
// values the catalogue keeps become strings, each built in script as exactly its final string.
//
// A string the web engine decodes (TextDecoder) keeps its characters outside the script heap and
// stays until the page's next full collection, seconds later; a playlist decoded whole is tens of
// megabytes that the catalogue's slices keep alive besides. Strings built here are ordinary
// script strings of their own, which hold nothing else.
//
// Every character the reader looks for (line ends, quotes, commas, "=", "#", attribute names) is
// ASCII, and UTF-8 never uses ASCII byte values inside a multi-byte sequence, so searches work on
// the bytes directly. Any range between such characters decodes to exactly the characters the
// whole text decoded at once holds there, invalid sequences included (each becomes U+FFFD as the
// WHATWG decoder replaces it).

/** Values up to this many characters are made from a reused array of their length. */
const POOLED_LENGTH_LIMIT = 256;
/** Characters per String.fromCharCode call for longer values: well within the argument limits. */
const CALL_UNITS = 8192;
const REPLACEMENT = 0xfffd;
/** The most room for decoded characters kept between values. */
const KEPT_DECODE_UNITS = 65_536;

// pooledUnits[n]: a plain array of n small integers. String.fromCharCode.apply takes plain arrays
// far faster than typed arrays in this engine, and an array of the exact length needs no slicing.
const pooledUnits: number[][] = [];
let decodedUnits = new Uint16Array(1024);

function unitsOfLength(length: number): number[] {
  let units = pooledUnits[length];
  if (units === undefined) {
    units = [];
    for (let index = 0; index < length; index++) units.push(0);
    pooledUnits[length] = units;
  }
  return units;
}

export class PlaylistBytes {
  /** Keeps the hidden class alive between parses (see m3uText.ts). */
  static readonly idle = new PlaylistBytes(new Uint8Array(0));

  readonly length: number;

  /** The caller keeps `bytes` unchanged while this is in use. */
  constructor(readonly bytes: Uint8Array) {
    this.length = bytes.length;
  }

  /** Where the text starts: after a leading byte order mark, which decoding drops. */
  textStart(): number {
    const bytes = this.bytes;
    return this.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
  }

  /** The characters of `[start, end)`, both ends on character boundaries. */
  text(start: number, end: number): string {
    const bytes = this.bytes;
    const length = end - start;
    if (length <= 0) return '';
    if (length <= POOLED_LENGTH_LIMIT) {
      const units = unitsOfLength(length);
      for (let index = 0; index < length; index++) {
        const byte = bytes[start + index]!;
        if (byte >= 0x80) return this.decoded(start, end);
        units[index] = byte;
      }
      return String.fromCharCode.apply(null, units);
    }
    for (let at = start; at < end; at++) if (bytes[at]! >= 0x80) return this.decoded(start, end);
    return joinedUnits(bytes, start, end);
  }

  /** text() of the range without the white space (isWhitespace) at either end. */
  trimmedText(start: number, end: number): string {
    const from = this.skipWhitespace(start, end);
    return this.text(from, this.trimEnd(from, end));
  }

  /** The first position of `[start, end)` past its leading white space. */
  skipWhitespace(start: number, end: number): number {
    let at = start;
    for (let length = this.whitespaceAt(at, end); length !== 0; length = this.whitespaceAt(at, end)) at += length;
    return at;
  }

  /** The end of `[start, end)` without its trailing white space. */
  trimEnd(start: number, end: number): number {
    let at = end;
    for (let length = this.whitespaceBefore(start, at); length !== 0; length = this.whitespaceBefore(start, at)) {
      at -= length;
    }
    return at;
  }

  /** True when the bytes at `at` (before `end`) are the ASCII `prefix`, letter case as given. */
  startsWith(at: number, end: number, prefix: string): boolean {
    if (end - at < prefix.length) return false;
    const bytes = this.bytes;
    for (let index = 0; index < prefix.length; index++) {
      if (bytes[at + index] !== prefix.charCodeAt(index)) return false;
    }
    return true;
  }

  /**
   * True when the `length` bytes at `first` equal those at `second`. Compared from the end:
   * repeated values (address heads, group names) most often differ near their end.
   */
  sameBytes(first: number, second: number, length: number): boolean {
    const bytes = this.bytes;
    for (let offset = length - 1; offset >= 0; offset--) {
      if (bytes[first + offset] !== bytes[second + offset]) return false;
    }
    return true;
  }

  /** The first position of the ASCII `byte` in `[start, end)`, or `end` when it has none. */
  find(byte: number, start: number, end: number): number {
    const bytes = this.bytes;
    let at = start;
    while (at < end && bytes[at] !== byte) at++;
    return at;
  }

  /** The first position of either ASCII byte in `[start, end)`, or `end` when it has neither. */
  findEither(byte: number, other: number, start: number, end: number): number {
    const bytes = this.bytes;
    let at = start;
    for (; at < end; at++) {
      const found = bytes[at];
      if (found === byte || found === other) break;
    }
    return at;
  }

  /** The last position of the ASCII `byte` in `[start, end)`, or -1 when it has none. */
  findLast(byte: number, start: number, end: number): number {
    const bytes = this.bytes;
    let at = end - 1;
    while (at >= start && bytes[at] !== byte) at--;
    return at >= start ? at : -1;
  }

  /**
   * How many bytes the white space character starting at `at` takes (0 when the character there
   * is none). `at` is a character boundary; a lead byte of a multi-byte white space is never a
   * continuation byte, so its sequence decodes as that character whatever comes before.
   */
  private whitespaceAt(at: number, end: number): number {
    if (at >= end) return 0;
    const bytes = this.bytes;
    const lead = bytes[at]!;
    if (lead < 0x80) return lead === 32 || (lead >= 9 && lead <= 13) ? 1 : 0;
    if (lead === 0xc2) return at + 1 < end && bytes[at + 1] === 0xa0 ? 2 : 0;
    if (at + 2 >= end || lead < 0xe1) return 0;
    return isWideWhitespace(lead, bytes[at + 1]!, bytes[at + 2]!) ? 3 : 0;
  }

  /** How many bytes the white space character ending at `end` takes, starting no sooner than `start`. */
  private whitespaceBefore(start: number, end: number): number {
    if (end <= start) return 0;
    const bytes = this.bytes;
    const last = bytes[end - 1]!;
    if (last < 0x80) return last === 32 || (last >= 9 && last <= 13) ? 1 : 0;
    if (end - 2 >= start && last === 0xa0 && bytes[end - 2] === 0xc2) return 2;
    if (end - 3 < start) return 0;
    return isWideWhitespace(bytes[end - 3]!, bytes[end - 2]!, last) ? 3 : 0;
  }

  /** text() for a range holding bytes past ASCII. */
  private decoded(start: number, end: number): string {
    const length = end - start;
    // A value of megabytes gets room of its own rather than keeping that much for good.
    if (decodedUnits.length < length && length <= KEPT_DECODE_UNITS) decodedUnits = new Uint16Array(length);
    const decoded = decodedUnits.length >= length ? decodedUnits : new Uint16Array(length);
    const count = decodeInto(this.bytes, start, end, decoded);
    if (count > POOLED_LENGTH_LIMIT) return joinedUnits(decoded, 0, count);
    const units = unitsOfLength(count);
    for (let index = 0; index < count; index++) units[index] = decoded[index]!;
    return String.fromCharCode.apply(null, units);
  }
}

/** U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF in UTF-8. */
function isWideWhitespace(lead: number, second: number, third: number): boolean {
  switch (lead) {
    case 0xe1:
      return second === 0x9a && third === 0x80;
    case 0xe2:
      if (second === 0x81) return third === 0x9f;
      return second === 0x80 && (third <= 0x8a || third === 0xa8 || third === 0xa9 || third === 0xaf) && third >= 0x80;
    case 0xe3:
      return second === 0x80 && third === 0x80;
    case 0xef:
      return second === 0xbb && third === 0xbf;
    default:
      return false;
  }
}

/** A long run of units (bytes or UTF-16) as one string, made a call's worth at a time. */
function joinedUnits(units: Uint8Array | Uint16Array, start: number, end: number): string {
  let text = '';
  for (let at = start; at < end; at += CALL_UNITS) {
    text += String.fromCharCode.apply(null, units.subarray(at, Math.min(end, at + CALL_UNITS)) as unknown as number[]);
  }
  return text;
}

/**
 * Decodes `bytes[start, end)` into `units` (room for end − start), as the WHATWG UTF-8 decoder
 * does: each maximal invalid part becomes one U+FFFD and a sequence cut off by `end` one more.
 * Returns how many units were written.
 */
export function decodeInto(bytes: Uint8Array, start: number, end: number, units: Uint16Array): number {
  let count = 0;
  let needed = 0;
  let seen = 0;
  let point = 0;
  let lowest = 0x80;
  let highest = 0xbf;
  for (let at = start; at < end; at++) {
    const byte = bytes[at]!;
    if (needed === 0) {
      if (byte < 0x80) {
        units[count++] = byte;
      } else if (byte >= 0xc2 && byte <= 0xdf) {
        needed = 1;
        point = byte & 0x1f;
      } else if (byte >= 0xe0 && byte <= 0xef) {
        if (byte === 0xe0) lowest = 0xa0;
        else if (byte === 0xed) highest = 0x9f;
        needed = 2;
        point = byte & 0x0f;
      } else if (byte >= 0xf0 && byte <= 0xf4) {
        if (byte === 0xf0) lowest = 0x90;
        else if (byte === 0xf4) highest = 0x8f;
        needed = 3;
        point = byte & 0x07;
      } else {
        units[count++] = REPLACEMENT;
      }
      continue;
    }
    if (byte < lowest || byte > highest) {
      // The sequence so far is one replacement; this byte starts afresh.
      needed = 0;
      seen = 0;
      lowest = 0x80;
      highest = 0xbf;
      units[count++] = REPLACEMENT;
      at--;
      continue;
    }
    lowest = 0x80;
    highest = 0xbf;
    point = (point << 6) | (byte & 0x3f);
    if (++seen !== needed) continue;
    if (point >= 0x10000) {
      units[count++] = 0xd800 + ((point - 0x10000) >> 10);
      units[count++] = 0xdc00 + ((point - 0x10000) & 0x3ff);
    } else {
      units[count++] = point;
    }
    needed = 0;
    seen = 0;
  }
  if (needed !== 0) units[count++] = REPLACEMENT;
  return count;
}
