// Reader of M3U / M3U8 playlists: one pass over the lines, turning `#EXTINF` entries and their
// address lines into live catalogue items grouped into generated categories.
//
// Ids depend only on positions (the n-th address line is "m3u_<n>", the n-th new group "g_<n>"),
// so the same file yields the same ids on every load and favourites and resume records of M3U
// items survive restarts.
//
// Playlists run to a million lines and tens of megabytes, so the reader never makes the playlist
// text: it scans the UTF-8 bytes (see PlaylistBytes.ts) and makes a string only for each value an
// item keeps, with no regular expressions or per-line arrays on the way.
//
// Beyond names and groups, an entry may carry what its stream needs to play: request headers
// (attributes, `#EXTVLCOPT` lines, an `address|Header=value` suffix) and a catch-up archive
// (see m3uCatchup.ts). These rarer parts are read off the fast path, only for entries that have them.
import { readCatchup, type CatchupType, type M3UCatchup } from './m3uCatchup';
import { soundHeaderValue, StreamOptionsBuilder, type StreamOptions } from './streamOptions';
import { PlaylistBytes } from './PlaylistBytes';
import { PositionIds, SharedHeads, TextInterner } from './m3uText';
import type { CatalogueItem, CategoryRecord } from './types';

/** An item built from a playlist entry. */
export interface M3UItem extends CatalogueItem {
  name: string;
  title: string;
  stream_icon: string;
  logo: string;
  epg_channel_id: string;
  group: string;
  _section: 'live';
  url: string;
  stream_id: string;
  /** Request headers the stream needs (absent when it needs none). */
  stream_options?: StreamOptions;
  /** Archive channels only: 1, the archive depth in days, and how archive addresses are built. */
  tv_archive?: 1;
  tv_archive_duration?: number;
  catchup_type?: CatchupType;
  catchup_source?: string;
}

export interface M3UCategory extends CategoryRecord {
  category_id: string;
  category_name: string;
}

/** What a parse gives: categories in order of first appearance, items per category and in file order. */
export interface M3UCatalogue {
  cats: M3UCategory[];
  items: Record<string, M3UItem[]>;
  all: M3UItem[];
  /** The playlist's own guide addresses (`x-tvg-url` / `url-tvg` of its `#EXTM3U` line), http(s) only. */
  guideUrls: string[];
  /** True when entries beyond MAX_M3U_ENTRIES were left out. */
  truncated: boolean;
}

export const UNKNOWN_NAME = 'Unknown';
export const NO_GROUP = 'Uncategorised';

/**
 * Most entries read from one playlist. The largest real playlists hold about a million; a file
 * past this is cut here rather than running the page out of memory (100 MiB of one-character
 * lines would otherwise make some fifty million items).
 */
export const MAX_M3U_ENTRIES = 2_000_000;
/** Most guide addresses taken from a playlist's header. */
export const MAX_GUIDE_URLS = 8;
/** Most `#EXTVLCOPT` lines read for one entry; how much of an `#EXTM3U` line is read. */
const MAX_PLAYER_OPTIONS = 32;
const MAX_HEADER_LINE_READ = 65_536;

const HASH = 35; // '#'
const EQUALS = 61; // '='
const COLON = 58; // ':'
const QUOTE = 34; // '"'
const COMMA = 44; // ','
const PIPE = 124; // '|'
const NEWLINE = 10;
/** UTF-8 bytes that decode to at least MAX_HEADER_LINE_READ characters (three bytes at most per
 * character, and a cut sequence at the end) of a line that long. */
const MAX_HEADER_LINE_BYTES = 3 * MAX_HEADER_LINE_READ + 4;
// Attributes read from an `#EXTINF` head, one bit each. The first four are on nearly every entry;
// the others are rare and kept in a side array until the entry's address is known.
const TVG_ID = 1;
const TVG_NAME = 2;
const TVG_LOGO = 4;
const GROUP_TITLE = 8;
const USER_AGENT = 16;
const REFERRER = 32;
const CATCHUP = 64;
const CATCHUP_TYPE = 128;
const CATCHUP_SOURCE = 256;
const CATCHUP_DAYS = 512;
const TIMESHIFT = 1024;
const RARE_ATTRIBUTES = [USER_AGENT, REFERRER, CATCHUP, CATCHUP_TYPE, CATCHUP_SOURCE, CATCHUP_DAYS, TIMESHIFT];

/** Parses playlist text. Never throws: any text gives a (possibly empty) catalogue. Page thread. */
export function parseM3U(text: string): M3UCatalogue {
  // Lone surrogates become U+FFFD: a text that held them was not read from a playlist file.
  return parseM3UBytes(new TextEncoder().encode(text));
}

/**
 * Parses a playlist's UTF-8 bytes, giving what parseM3U gives for the text they decode to (a
 * leading byte order mark dropped, invalid sequences as U+FFFD). The catalogue's strings are its
 * own: nothing of `bytes` stays referenced, and the caller may release them at once. Never throws.
 * Page thread.
 */
export function parseM3UBytes(bytes: Uint8Array): M3UCatalogue {
  const source = new PlaylistBytes(bytes);
  const cats: M3UCategory[] = [];
  const items: Record<string, M3UItem[]> = {};
  const all: M3UItem[] = [];
  const groups = new Map<string, { name: string; members: M3UItem[] }>();
  const scanner = new LineScanner(source);
  const guideUrls: string[] = [];
  let current: M3UItem | null = null;
  // The rare attributes of the current entry's `#EXTINF` line (null when it had none).
  let currentRare: string[] | null = null;
  let pendingGroup = '';
  let truncated = false;
  const streamIds = new PositionIds('m3u_');

  while (scanner.nextLine()) {
    const { lineStart, lineEnd } = scanner;
    if (lineStart === lineEnd) continue;

    if (bytes[lineStart] === HASH) {
      if (scanner.lineStartsWith('#EXTINF')) {
        current = scanner.readInfoLine(pendingGroup);
        currentRare = scanner.rare;
        pendingGroup = '';
      } else if (scanner.lineStartsWith('#EXTGRP')) {
        pendingGroup = scanner.textAfterColon();
        if (current !== null && pendingGroup !== '') current.group = pendingGroup;
      } else if (scanner.lineStartsWith('#EXTVLCOPT')) {
        scanner.readPlayerOption();
      } else if (scanner.lineStartsWith('#EXTM3U')) {
        const header = source.text(lineStart, Math.min(lineEnd, lineStart + MAX_HEADER_LINE_BYTES));
        readGuideUrls(header.slice(0, MAX_HEADER_LINE_READ), guideUrls);
      }
      continue;
    }

    if (all.length >= MAX_M3U_ENTRIES) {
      truncated = true;
      break;
    }
    let entry: M3UItem = current ?? newEntry(UNKNOWN_NAME, '', '', NO_GROUP);
    const pipe = source.find(PIPE, lineStart, lineEnd);
    entry.url = scanner.address(lineStart, pipe === lineEnd ? lineEnd : source.trimEnd(lineStart, pipe));
    current = null;
    entry.stream_id = streamIds.next();
    let group = groups.get(entry.group);
    if (group === undefined) {
      const id = `g_${cats.length}`;
      group = { name: entry.group, members: [] };
      groups.set(entry.group, group);
      cats.push({ category_id: id, category_name: entry.group });
      items[id] = group.members;
    } else {
      // One string per group, whichever line named it.
      entry.group = group.name;
    }
    // `#EXTVLCOPT` options belong to the next address, whatever entry it ends.
    const { playerUserAgent, playerReferrer } = scanner;
    if (scanner.playerOptionCount !== 0) scanner.forgetPlayerOptions();
    if (currentRare !== null || pipe !== lineEnd) {
      entry = withStreamNeeds(
        entry,
        currentRare,
        playerUserAgent,
        playerReferrer,
        pipe === lineEnd ? null : source.text(pipe + 1, lineEnd),
      );
    } else if (playerUserAgent !== '' || playerReferrer !== '') {
      entry = withStreamOptions(entry, playerOptions(playerUserAgent, playerReferrer));
    }
    currentRare = null;
    group.members.push(entry);
    all.push(entry);
  }
  forgetLastRegExpSubject();
  return { cats, items, all, guideUrls, truncated };
}

const EMPTY_PATTERN = /(?:)/;

/**
 * The engine keeps the subject of the last successful regular expression match (`RegExp.input`).
 * The reader matches some on pieces of the playlist (guide addresses, catch-up templates, header
 * names): a match on an empty string lets the last piece go with the catalogue instead of at the
 * page's next match.
 */
function forgetLastRegExpSubject(): void {
  EMPTY_PATTERN.exec('');
}

/**
 * The entry with its request headers and catch-up, from the rare attributes of its `#EXTINF` line,
 * the `#EXTVLCOPT` options before its address and its address suffix (strongest last). A new
 * object when it gains fields (see withStreamOptions), else the entry itself.
 */
function withStreamNeeds(
  entry: M3UItem,
  rare: string[] | null,
  playerUserAgent: string,
  playerReferrer: string,
  suffix: string | null,
): M3UItem {
  const options = new StreamOptionsBuilder();
  let catchup: M3UCatchup | null = null;
  if (rare !== null) {
    if (rare[0] !== undefined) options.setUserAgent(rare[0]);
    if (rare[1] !== undefined) options.setReferrer(rare[1]);
    catchup = readCatchup(
      {
        catchup: rare[2] ?? '',
        catchupType: rare[3] ?? '',
        catchupSource: rare[4] ?? '',
        catchupDays: rare[5] ?? '',
        timeshift: rare[6] ?? '',
      },
      entry.url,
    );
  }
  // Already sound and trimmed, and each the last of its kind: as strong as every option before it.
  if (playerUserAgent !== '') options.setUserAgent(playerUserAgent);
  if (playerReferrer !== '') options.setReferrer(playerReferrer);
  if (suffix !== null) options.readAddressSuffix(suffix);
  const built = options.build();
  if (catchup !== null) return withCatchup(entry, catchup, built);
  return built === null ? entry : withStreamOptions(entry, built);
}

/** Options from `#EXTVLCOPT` lines alone (at least one of them set), as StreamOptionsBuilder builds them. */
function playerOptions(userAgent: string, referrer: string): StreamOptions {
  if (userAgent === '') return { referrer };
  return referrer === '' ? { userAgent } : { userAgent, referrer };
}

// The few entries with more fields are built whole, as literals, rather than given properties one
// by one: adding properties to an object moves it to a hidden class of its own (and an extra
// property store), which optimised code checks and which dies with the last such entry.

/** A copy of a plain entry with request headers. */
function withStreamOptions(entry: M3UItem, options: StreamOptions): M3UItem {
  return {
    name: entry.name,
    title: entry.title,
    stream_icon: entry.stream_icon,
    logo: entry.logo,
    epg_channel_id: entry.epg_channel_id,
    group: entry.group,
    _section: 'live',
    url: entry.url,
    stream_id: entry.stream_id,
    stream_options: options,
  };
}

/** A copy of a plain entry with its archive and, when it has any, its request headers. */
function withCatchup(entry: M3UItem, catchup: M3UCatchup, options: StreamOptions | null): M3UItem {
  if (options === null) {
    return {
      name: entry.name,
      title: entry.title,
      stream_icon: entry.stream_icon,
      logo: entry.logo,
      epg_channel_id: entry.epg_channel_id,
      group: entry.group,
      _section: 'live',
      url: entry.url,
      stream_id: entry.stream_id,
      tv_archive: 1,
      tv_archive_duration: catchup.days,
      catchup_type: catchup.type,
      catchup_source: catchup.source,
    };
  }
  return {
    name: entry.name,
    title: entry.title,
    stream_icon: entry.stream_icon,
    logo: entry.logo,
    epg_channel_id: entry.epg_channel_id,
    group: entry.group,
    _section: 'live',
    url: entry.url,
    stream_id: entry.stream_id,
    tv_archive: 1,
    tv_archive_duration: catchup.days,
    catchup_type: catchup.type,
    catchup_source: catchup.source,
    stream_options: options,
  };
}

const GUIDE_ATTRIBUTE = /(?:^|\s)(?:x-tvg-url|url-tvg)=(?:"([^"]*)"|(\S+))/gi;

/** Adds the guide addresses of an `#EXTM3U` line: comma-separated, http(s) only, no repeats. */
function readGuideUrls(line: string, into: string[]): void {
  for (const match of line.matchAll(GUIDE_ATTRIBUTE)) {
    for (const piece of (match[1] ?? match[2] ?? '').split(',')) {
      const address = piece.trim();
      if (into.length >= MAX_GUIDE_URLS) return;
      if (/^https?:\/\/[^\s]+$/i.test(address) && !into.includes(address)) into.push(address);
    }
  }
}

function newEntry(name: string, logo: string, guideId: string, group: string): M3UItem {
  return {
    name,
    title: name,
    stream_icon: logo,
    logo,
    epg_channel_id: guideId,
    group,
    _section: 'live',
    url: '',
    stream_id: '',
  };
}

/**
 * Walks the bytes line by line by position: lines are never copied, only the values kept become
 * strings. Searches stay inside the current line.
 */
class LineScanner {
  /** Keeps the hidden class alive between parses (see m3uText.ts). */
  static readonly idle = new LineScanner(PlaylistBytes.idle);

  lineStart = 0;
  lineEnd = 0;
  /** The rare attributes of the last `#EXTINF` line, by their place in RARE_ATTRIBUTES. */
  rare: string[] | null = null;
  /** What the `#EXTVLCOPT` lines since the last address ask for ("" for nothing), and how many there were. */
  playerUserAgent = '';
  playerReferrer = '';
  playerOptionCount = 0;
  private next: number;
  private id = '';
  private name = '';
  private logo = '';
  private group = '';
  private seen = 0;
  private readonly bytes: Uint8Array;
  private readonly groupNames: TextInterner;
  private readonly guideIds: TextInterner;
  // User agents and referrers: playlists repeat one on many entries.
  private readonly headerValues: TextInterner;
  private readonly addresses: SharedHeads;
  private readonly logos: SharedHeads;

  constructor(private readonly source: PlaylistBytes) {
    this.bytes = source.bytes;
    this.next = source.textStart();
    this.groupNames = new TextInterner(source);
    this.guideIds = new TextInterner(source);
    this.headerValues = new TextInterner(source);
    this.addresses = new SharedHeads(source);
    this.logos = new SharedHeads(source);
  }

  /** The address of `[start, end)` (trimmed): most addresses of a playlist share their head. */
  address(start: number, end: number): string {
    return this.addresses.take(start, end);
  }

  /** Moves to the next line and trims it; false at the end of the bytes. */
  nextLine(): boolean {
    const source = this.source;
    if (this.next >= source.length) return false;
    // The engine's own search: far faster over the whole playlist than a loop in script.
    let end = this.bytes.indexOf(NEWLINE, this.next);
    if (end < 0) end = source.length;
    const start = source.skipWhitespace(this.next, end);
    this.next = end + 1;
    this.lineStart = start;
    this.lineEnd = source.trimEnd(start, end);
    return true;
  }

  lineStartsWith(prefix: string): boolean {
    return this.source.startsWith(this.lineStart, this.lineEnd, prefix);
  }

  /** `#EXTGRP:<group>`: everything after the first colon, trimmed. */
  textAfterColon(): string {
    const colon = this.source.find(COLON, this.lineStart, this.lineEnd);
    if (colon === this.lineEnd) return '';
    const start = this.source.skipWhitespace(colon + 1, this.lineEnd);
    return this.groupNames.take(start, this.source.trimEnd(start, this.lineEnd));
  }

  /**
   * `#EXTVLCOPT:<name>=<value>`: an `http-user-agent` or `http-referrer` (`http-referer`) for the
   * next address, kept when its value is sound; other player options are ignored. The name is the
   * text between the first colon and the first "=", trimmed, letter case ignored. Only the last
   * sound value of each kind is kept: applied after the attributes, it replaces them as every
   * option before it would have.
   */
  readPlayerOption(): void {
    if (this.playerOptionCount++ >= MAX_PLAYER_OPTIONS) return;
    const { source, bytes, lineEnd } = this;
    const colon = source.find(COLON, this.lineStart, lineEnd);
    const equals = source.find(EQUALS, colon + 1, lineEnd);
    if (equals >= lineEnd) return;
    const nameStart = source.skipWhitespace(colon + 1, equals);
    const nameEnd = source.trimEnd(nameStart, equals);
    const userAgent = nameIs(bytes, nameStart, nameEnd, 'http-user-agent');
    if (!userAgent && !nameIs(bytes, nameStart, nameEnd, 'http-referrer')) {
      if (!nameIs(bytes, nameStart, nameEnd, 'http-referer')) return;
    }
    const value = soundHeaderValue(this.headerValues.take(equals + 1, lineEnd));
    if (value === '') return;
    if (userAgent) this.playerUserAgent = value;
    else this.playerReferrer = value;
  }

  forgetPlayerOptions(): void {
    this.playerUserAgent = '';
    this.playerReferrer = '';
    this.playerOptionCount = 0;
  }

  /**
   * An `#EXTINF` line: attributes from the head, title after it. The head ends at the first comma
   * outside double quotes (values such as user agents hold commas); a quote that never closes
   * counts as an ordinary character. Leaves the line's rare attributes in `rare`.
   */
  readInfoLine(pendingGroup: string): M3UItem {
    const { source, bytes, lineEnd } = this;
    this.id = '';
    this.name = '';
    this.logo = '';
    this.group = '';
    this.rare = null;
    this.seen = 0;
    // For each attribute, the value of its first `<name>="…"` (letter case ignored) in the head:
    // exactly what a case-insensitive search for `<name>="([^"]*)"` there finds. Every `="` is a
    // quote after an equals sign, so walking the quotes of the head visits them all, in order:
    // each opening quote with its closing one, and each closing quote that has an equals sign
    // before it with the quote after it (a value ending in "=" followed by another quote).
    // One pass over the head: from each point, the first quote or comma ahead (lineEnd for none).
    let closedAt = -1;
    let headEnd: number;
    for (let from = this.lineStart; ;) {
      const quote = source.findEither(QUOTE, COMMA, from, lineEnd);
      if (quote === lineEnd || bytes[quote] === COMMA) {
        headEnd = quote;
        break;
      }
      if (closedAt >= 0) this.attribute(closedAt, quote);
      const close = source.find(QUOTE, quote + 1, lineEnd);
      if (close === lineEnd) {
        headEnd = source.find(COMMA, quote + 1, lineEnd);
        break;
      }
      this.attribute(quote, close);
      closedAt = close;
      from = close + 1;
    }
    let name = this.name;
    if (name === '' && headEnd < lineEnd) name = source.trimmedText(headEnd + 1, lineEnd);
    return newEntry(name || UNKNOWN_NAME, this.logo, this.id, this.group || pendingGroup || NO_GROUP);
  }

  /** The value between the quotes at `open` and `close`, when an attribute name and "=" come before. */
  private attribute(open: number, close: number): void {
    const bytes = this.bytes;
    if (bytes[open - 1] !== EQUALS) return;
    const attribute = nameBefore(bytes, this.lineStart, open - 1);
    if (attribute === 0 || (this.seen & attribute) !== 0) return;
    this.seen |= attribute;
    // Variants of one channel (SD, HD, backup) share a guide id: one string for them all.
    if (attribute === TVG_ID) this.id = this.guideIds.take(open + 1, close);
    else if (attribute === TVG_NAME) this.name = this.source.text(open + 1, close);
    else if (attribute === TVG_LOGO) this.logo = this.logos.take(open + 1, close);
    // Many entries share a group: one string per group instead of one per entry.
    else if (attribute === GROUP_TITLE) this.group = this.groupNames.take(open + 1, close);
    else if (attribute === USER_AGENT || attribute === REFERRER)
      this.setRare(attribute, this.headerValues.take(open + 1, close));
    else this.setRare(attribute, this.source.text(open + 1, close));
  }

  private setRare(attribute: number, value: string): void {
    (this.rare ??= [])[RARE_ATTRIBUTES.indexOf(attribute)] = value;
  }
}

/** Which wanted attribute name ends just before `end` (0 for none), letter case ignored. */
function nameBefore(bytes: Uint8Array, lineStart: number, end: number): number {
  switch (bytes[end - 1]! | 0x20) {
    case 100: // d
      return nameEndsAt(bytes, lineStart, end, 'tvg-id') ? TVG_ID : 0;
    case 111: // o
      return nameEndsAt(bytes, lineStart, end, 'tvg-logo') ? TVG_LOGO : 0;
    case 101: // e
      if (nameEndsAt(bytes, lineStart, end, 'tvg-name')) return TVG_NAME;
      if (nameEndsAt(bytes, lineStart, end, 'group-title')) return GROUP_TITLE;
      if (nameEndsAt(bytes, lineStart, end, 'catchup-type')) return CATCHUP_TYPE;
      return nameEndsAt(bytes, lineStart, end, 'catchup-source') ? CATCHUP_SOURCE : 0;
    case 116: // t
      if (nameEndsAt(bytes, lineStart, end, 'user-agent')) return USER_AGENT;
      return nameEndsAt(bytes, lineStart, end, 'timeshift') ? TIMESHIFT : 0;
    case 114: // r
      return nameEndsAt(bytes, lineStart, end, 'http-referrer') ? REFERRER : 0;
    case 112: // p
      return nameEndsAt(bytes, lineStart, end, 'catchup') ? CATCHUP : 0;
    case 115: // s
      return nameEndsAt(bytes, lineStart, end, 'catchup-days') ? CATCHUP_DAYS : 0;
    default:
      return 0;
  }
}

/** True when `bytes[start, end)` is `lowerName` (ASCII, lower case), letter case ignored. */
function nameIs(bytes: Uint8Array, start: number, end: number, lowerName: string): boolean {
  return end - start === lowerName.length && nameEndsAt(bytes, start, end, lowerName);
}

/** True when `lowerName` (ASCII, lower case) ends just before `end`, letter case ignored. Bytes of
 * non-ASCII characters are never ASCII values, so an ASCII fold is the whole comparison. */
function nameEndsAt(bytes: Uint8Array, lineStart: number, end: number, lowerName: string): boolean {
  const begin = end - lowerName.length;
  if (begin < lineStart) return false;
  for (let index = 0; index < lowerName.length; index++) {
    const wanted = lowerName.charCodeAt(index);
    const actual = bytes[begin + index];
    if (actual !== wanted && !(wanted >= 97 && wanted <= 122 && actual === wanted - 32)) return false;
  }
  return true;
}

/** True when the text looks like a playlist at all (holds an `#EXTINF` entry). */
export function looksLikeM3U(text: string): boolean {
  return text.includes('#EXTINF');
}
