// Reader of M3U / M3U8 playlists: one pass over the lines, turning `#EXTINF` entries and their
// address lines into live catalogue items grouped into generated categories.
//
// Ids depend only on positions (the n-th address line is "m3u_<n>", the n-th new group "g_<n>"),
// so the same file yields the same ids on every load and favourites and resume records of M3U
// items survive restarts.
//
// Playlists run to a million lines, so the reader scans with indexOf and slices instead of regular
// expressions and per-line arrays; the strings it keeps are slices of the playlist text.
//
// Beyond names and groups, an entry may carry what its stream needs to play: request headers
// (attributes, `#EXTVLCOPT` lines, an `address|Header=value` suffix) and a catch-up archive
// (see m3uCatchup.ts). These rarer parts are read off the fast path, only for entries that have them.
import { readCatchup, type CatchupType, type M3UCatchup } from './m3uCatchup';
import { soundHeaderValue, StreamOptionsBuilder, type StreamOptions } from './streamOptions';
import { isWhitespace } from '../text/whitespace';
import { ForwardSearch, PositionIds, TextInterner } from './m3uText';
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

/** Parses playlist text. Never throws: any text gives a (possibly empty) catalogue. */
export function parseM3U(text: string): M3UCatalogue {
  const cats: M3UCategory[] = [];
  const items: Record<string, M3UItem[]> = {};
  const all: M3UItem[] = [];
  const groups = new Map<string, { name: string; members: M3UItem[] }>();
  const scanner = new LineScanner(text);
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

    if (text.charCodeAt(lineStart) === HASH) {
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
        readGuideUrls(text.slice(lineStart, Math.min(lineEnd, lineStart + MAX_HEADER_LINE_READ)), guideUrls);
      }
      continue;
    }

    if (all.length >= MAX_M3U_ENTRIES) {
      truncated = true;
      break;
    }
    let entry: M3UItem = current ?? newEntry(UNKNOWN_NAME, '', '', NO_GROUP);
    // The search stays inside the address: a forward search over the text would run on into the
    // next entries, whose group names often hold a "|".
    let url = text.slice(lineStart, lineEnd);
    const pipe = url.indexOf('|');
    if (pipe >= 0) url = scanner.trimmedSlice(lineStart, lineStart + pipe);
    entry.url = url;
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
      // Share one string per group rather than keeping a slice per item.
      entry.group = group.name;
    }
    // `#EXTVLCOPT` options belong to the next address, whatever entry it ends.
    const { playerUserAgent, playerReferrer } = scanner;
    if (scanner.playerOptionCount !== 0) scanner.forgetPlayerOptions();
    if (currentRare !== null || pipe >= 0) {
      entry = withStreamNeeds(
        entry,
        currentRare,
        playerUserAgent,
        playerReferrer,
        pipe < 0 ? null : text.slice(lineStart + pipe + 1, lineEnd),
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
 * The reader matches some on slices of the playlist (guide addresses, catch-up templates, header
 * names), and a slice keeps the whole text alive: a match on an empty string lets the text go
 * with its catalogue instead of at the page's next match.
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
 * Walks the text line by line by index: lines are never copied, only the values kept are sliced
 * out. Searches use indexOf (far faster than character loops) and only move forward; each
 * remembers where it last landed, so lines without commas or quotes cost no rescans of the rest
 * of the file.
 */
class LineScanner {
  /** Keeps the hidden class alive between parses (see m3uText.ts). */
  static readonly idle = new LineScanner('');

  lineStart = 0;
  lineEnd = 0;
  /** The rare attributes of the last `#EXTINF` line, by their place in RARE_ATTRIBUTES. */
  rare: string[] | null = null;
  /** What the `#EXTVLCOPT` lines since the last address ask for ("" for nothing), and how many there were. */
  playerUserAgent = '';
  playerReferrer = '';
  playerOptionCount = 0;
  private next = 0;
  private id = '';
  private name = '';
  private logo = '';
  private group = '';
  private seen = 0;
  private lastPlayerValue = '';
  private readonly commas: ForwardSearch;
  private readonly quotes: ForwardSearch;
  private readonly groupNames: TextInterner;
  private readonly guideIds: TextInterner;

  constructor(private readonly text: string) {
    this.groupNames = new TextInterner(text);
    this.guideIds = new TextInterner(text);
    this.commas = new ForwardSearch(text, ',');
    this.quotes = new ForwardSearch(text, '"');
  }

  /** Moves to the next line and trims it; false at the end of the text. */
  nextLine(): boolean {
    const text = this.text;
    if (this.next >= text.length) return false;
    let end = text.indexOf('\n', this.next);
    if (end < 0) end = text.length;
    let start = this.next;
    this.next = end + 1;
    while (start < end && isWhitespace(text.charCodeAt(start))) start++;
    while (end > start && isWhitespace(text.charCodeAt(end - 1))) end--;
    this.lineStart = start;
    this.lineEnd = end;
    return true;
  }

  lineStartsWith(prefix: string): boolean {
    return this.lineEnd - this.lineStart >= prefix.length && this.text.startsWith(prefix, this.lineStart);
  }

  /** `#EXTGRP:<group>`: everything after the first colon, trimmed. */
  textAfterColon(): string {
    for (let position = this.lineStart; position < this.lineEnd; position++) {
      if (this.text.charCodeAt(position) === COLON) return this.trimmedSlice(position + 1, this.lineEnd);
    }
    return '';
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
    const text = this.text;
    const lineEnd = this.lineEnd;
    let nameStart = this.lineStart;
    while (nameStart < lineEnd && text.charCodeAt(nameStart) !== COLON) nameStart++;
    nameStart++;
    let equals = nameStart;
    while (equals < lineEnd && text.charCodeAt(equals) !== EQUALS) equals++;
    if (equals >= lineEnd) return;
    let nameEnd = equals;
    while (nameStart < nameEnd && isWhitespace(text.charCodeAt(nameStart))) nameStart++;
    while (nameEnd > nameStart && isWhitespace(text.charCodeAt(nameEnd - 1))) nameEnd--;
    const userAgent = nameIs(text, nameStart, nameEnd, 'http-user-agent');
    if (!userAgent && !nameIs(text, nameStart, nameEnd, 'http-referrer')) {
      if (!nameIs(text, nameStart, nameEnd, 'http-referer')) return;
    }
    let value = soundHeaderValue(text.slice(equals + 1, lineEnd));
    if (value === '') return;
    // Playlists repeat one user agent on many entries: they share one string.
    if (value === this.lastPlayerValue) value = this.lastPlayerValue;
    this.lastPlayerValue = value;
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
    const lineEnd = this.lineEnd;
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
    let quote = this.quoteIn(this.lineStart, lineEnd);
    let from = this.lineStart;
    let closedAt = -1;
    let headEnd: number;
    for (;;) {
      const comma = this.commaIn(from, lineEnd);
      if (quote < 0) {
        headEnd = comma >= 0 ? comma : lineEnd;
        break;
      }
      if (comma >= 0 && comma < quote) {
        headEnd = comma;
        break;
      }
      if (closedAt >= 0) this.attribute(closedAt, quote);
      const close = this.quoteIn(quote + 1, lineEnd);
      if (close < 0) {
        headEnd = comma >= 0 ? comma : lineEnd;
        break;
      }
      this.attribute(quote, close);
      closedAt = close;
      from = close + 1;
      quote = this.quoteIn(from, lineEnd);
    }
    let name = this.name;
    if (name === '' && headEnd < lineEnd) name = this.trimmedSlice(headEnd + 1, lineEnd);
    return newEntry(name || UNKNOWN_NAME, this.logo, this.id, this.group || pendingGroup || NO_GROUP);
  }

  /** The value between the quotes at `open` and `close`, when an attribute name and "=" come before. */
  private attribute(open: number, close: number): void {
    const text = this.text;
    if (text.charCodeAt(open - 1) !== EQUALS) return;
    const attribute = nameBefore(text, this.lineStart, open - 1);
    if (attribute === 0 || (this.seen & attribute) !== 0) return;
    this.seen |= attribute;
    // Variants of one channel (SD, HD, backup) share a guide id: one string for them all.
    if (attribute === TVG_ID) this.id = this.guideIds.take(open + 1, close);
    else if (attribute === TVG_NAME) this.name = text.slice(open + 1, close);
    else if (attribute === TVG_LOGO) this.logo = text.slice(open + 1, close);
    // Many entries share a group: one string per group instead of one per entry.
    else if (attribute === GROUP_TITLE) this.group = this.groupNames.take(open + 1, close);
    else (this.rare ??= [])[RARE_ATTRIBUTES.indexOf(attribute)] = text.slice(open + 1, close);
  }

  private quoteIn(from: number, lineEnd: number): number {
    const found = this.quotes.find(from);
    return found < lineEnd ? found : -1;
  }

  private commaIn(from: number, lineEnd: number): number {
    const found = this.commas.find(from);
    return found < lineEnd ? found : -1;
  }

  trimmedSlice(start: number, end: number): string {
    const text = this.text;
    while (start < end && isWhitespace(text.charCodeAt(start))) start++;
    while (end > start && isWhitespace(text.charCodeAt(end - 1))) end--;
    return text.slice(start, end);
  }
}

/** Which wanted attribute name ends just before `end` (0 for none), letter case ignored. */
function nameBefore(text: string, lineStart: number, end: number): number {
  switch (text.charCodeAt(end - 1) | 0x20) {
    case 100: // d
      return nameEndsAt(text, lineStart, end, 'tvg-id') ? TVG_ID : 0;
    case 111: // o
      return nameEndsAt(text, lineStart, end, 'tvg-logo') ? TVG_LOGO : 0;
    case 101: // e
      if (nameEndsAt(text, lineStart, end, 'tvg-name')) return TVG_NAME;
      if (nameEndsAt(text, lineStart, end, 'group-title')) return GROUP_TITLE;
      if (nameEndsAt(text, lineStart, end, 'catchup-type')) return CATCHUP_TYPE;
      return nameEndsAt(text, lineStart, end, 'catchup-source') ? CATCHUP_SOURCE : 0;
    case 116: // t
      if (nameEndsAt(text, lineStart, end, 'user-agent')) return USER_AGENT;
      return nameEndsAt(text, lineStart, end, 'timeshift') ? TIMESHIFT : 0;
    case 114: // r
      return nameEndsAt(text, lineStart, end, 'http-referrer') ? REFERRER : 0;
    case 112: // p
      return nameEndsAt(text, lineStart, end, 'catchup') ? CATCHUP : 0;
    case 115: // s
      return nameEndsAt(text, lineStart, end, 'catchup-days') ? CATCHUP_DAYS : 0;
    default:
      return 0;
  }
}

/** True when `text[start, end)` is `lowerName` (ASCII, lower case), letter case ignored. */
function nameIs(text: string, start: number, end: number, lowerName: string): boolean {
  return end - start === lowerName.length && nameEndsAt(text, start, end, lowerName);
}

/** True when `lowerName` (ASCII, lower case) ends just before `end`, letter case ignored. Non-ASCII
 * characters never fold onto ASCII letters, so an ASCII fold is the whole comparison. */
function nameEndsAt(text: string, lineStart: number, end: number, lowerName: string): boolean {
  const begin = end - lowerName.length;
  if (begin < lineStart) return false;
  for (let index = 0; index < lowerName.length; index++) {
    const wanted = lowerName.charCodeAt(index);
    const actual = text.charCodeAt(begin + index);
    if (actual !== wanted && !(wanted >= 97 && wanted <= 122 && actual === wanted - 32)) return false;
  }
  return true;
}

/** True when the text looks like a playlist at all (holds an `#EXTINF` entry). */
export function looksLikeM3U(text: string): boolean {
  return text.includes('#EXTINF');
}
