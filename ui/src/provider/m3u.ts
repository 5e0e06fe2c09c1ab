// Reader of M3U / M3U8 playlists: one pass over the lines, turning `#EXTINF` entries and their
// address lines into live catalogue items grouped into generated categories.
//
// Ids depend only on positions (the n-th address line is "m3u_<n>", the n-th new group "g_<n>"),
// so the same file yields the same ids on every load and favourites and resume records of M3U
// items survive restarts.
//
// Playlists run to a million lines, so the reader scans with indexOf and slices instead of regular
// expressions and per-line arrays; the strings it keeps are slices of the playlist text.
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
}

export const UNKNOWN_NAME = 'Unknown';
export const NO_GROUP = 'Uncategorised';

const HASH = 35; // '#'
const EQUALS = 61; // '='
const COLON = 58; // ':'
const TVG_ID = 1;
const TVG_NAME = 2;
const TVG_LOGO = 4;
const GROUP_TITLE = 8;

/** Parses playlist text. Never throws: any text gives a (possibly empty) catalogue. */
export function parseM3U(text: string): M3UCatalogue {
  const cats: M3UCategory[] = [];
  const items: Record<string, M3UItem[]> = {};
  const all: M3UItem[] = [];
  const groups = new Map<string, { name: string; members: M3UItem[] }>();
  const scanner = new LineScanner(text);
  let current: M3UItem | null = null;
  let pendingGroup = '';
  const streamIds = new PositionIds('m3u_');

  while (scanner.nextLine()) {
    const { lineStart, lineEnd } = scanner;
    if (lineStart === lineEnd) continue;

    if (text.charCodeAt(lineStart) === HASH) {
      if (scanner.lineStartsWith('#EXTINF')) {
        current = scanner.readInfoLine(pendingGroup);
        pendingGroup = '';
      } else if (scanner.lineStartsWith('#EXTGRP')) {
        pendingGroup = scanner.textAfterColon();
        if (current !== null && pendingGroup !== '') current.group = pendingGroup;
      }
      continue;
    }

    const entry: M3UItem = current ?? newEntry(UNKNOWN_NAME, '', '', NO_GROUP);
    current = null;
    entry.url = text.slice(lineStart, lineEnd);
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
    group.members.push(entry);
    all.push(entry);
  }
  return { cats, items, all };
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
  lineStart = 0;
  lineEnd = 0;
  private next = 0;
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
    while (start < end && isTrimmed(text.charCodeAt(start))) start++;
    while (end > start && isTrimmed(text.charCodeAt(end - 1))) end--;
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

  /** An `#EXTINF` line: attributes from the head (up to the first comma), title after it. */
  readInfoLine(pendingGroup: string): M3UItem {
    const text = this.text;
    const lineStart = this.lineStart;
    const lineEnd = this.lineEnd;
    const comma = this.commas.find(lineStart);
    const headEnd = comma >= 0 && comma < lineEnd ? comma : lineEnd;
    let id = '';
    let name = '';
    let logo = '';
    let group = '';
    let seen = 0;
    // For each attribute, the value of its first `<name>="…"` (letter case ignored): exactly what
    // a case-insensitive search for `<name>="([^"]*)"` in the head finds. Every `="` is a quote
    // after an equals sign, so walking the quotes of the head visits them all, in order.
    let quote = this.quotes.find(lineStart);
    while (quote >= 0 && quote < headEnd && seen !== 15) {
      if (text.charCodeAt(quote - 1) !== EQUALS) {
        quote = this.quotes.find(quote + 1);
        continue;
      }
      const close = this.quotes.find(quote + 1);
      // No closing quote in the head means none after any later `="` either (its quote would be one).
      if (close < 0 || close >= headEnd) break;
      const attribute = nameBefore(text, lineStart, quote - 1);
      if (attribute !== 0 && (seen & attribute) === 0) {
        seen |= attribute;
        // Variants of one channel (SD, HD, backup) share a guide id: one string for them all.
        if (attribute === TVG_ID) id = this.guideIds.take(quote + 1, close);
        else if (attribute === TVG_NAME) name = text.slice(quote + 1, close);
        else if (attribute === TVG_LOGO) logo = text.slice(quote + 1, close);
        // Many entries share a group: one string per group instead of one per entry.
        else group = this.groupNames.take(quote + 1, close);
      }
      // The next `="` may begin just before the closing quote (a value ending in "="), as it
      // would for a regular expression search, so the walk goes on from that quote.
      quote = close;
    }
    if (name === '' && headEnd < lineEnd) name = this.trimmedSlice(headEnd + 1, lineEnd);
    return newEntry(name || UNKNOWN_NAME, logo, id, group || pendingGroup || NO_GROUP);
  }

  private trimmedSlice(start: number, end: number): string {
    const text = this.text;
    while (start < end && isTrimmed(text.charCodeAt(start))) start++;
    while (end > start && isTrimmed(text.charCodeAt(end - 1))) end--;
    return text.slice(start, end);
  }
}

/** Hands out one string per distinct piece of the text. Known pieces are found by a hash of their
 * characters, so a piece seen before costs no new string, not even a throw-away one. */
class TextInterner {
  private readonly byHash = new Map<number, string>();
  // Pieces whose hash is taken by another text; rare enough that a keyed map suffices.
  private readonly colliding = new Map<string, string>();
  private last = '';

  constructor(private readonly text: string) {}

  take(start: number, end: number): string {
    const text = this.text;
    const length = end - start;
    // Playlists often list a group's entries together: many pieces equal the one before.
    const last = this.last;
    if (last.length === length && text.startsWith(last, start)) return last;
    const hash = hashOf(text, start, end);
    let known = this.byHash.get(hash);
    if (known === undefined) {
      known = text.slice(start, end);
      this.byHash.set(hash, known);
    } else if (known.length !== length || !text.startsWith(known, start)) {
      known = this.shareColliding(text.slice(start, end));
    }
    this.last = known;
    return known;
  }

  private shareColliding(piece: string): string {
    const known = this.colliding.get(piece);
    if (known !== undefined) return known;
    this.colliding.set(piece, piece);
    return piece;
  }
}

/** A 30-bit hash of `text[start, end)`: small integers keep the map lookups cheap. */
function hashOf(text: string, start: number, end: number): number {
  let hash = end - start;
  for (let position = start; position < end; position++) {
    hash = Math.imul(hash ^ text.charCodeAt(position), 0x01000193);
  }
  return hash & 0x3fffffff;
}

/** The ids "<prefix>0", "<prefix>1", … in turn. Built from a cached head and a table of three-digit
 * tails, so each id is one short string and no number is turned into text per entry. */
class PositionIds {
  private position = 0;
  private head: string;

  constructor(private readonly prefix: string) {
    this.head = prefix;
  }

  next(): string {
    const position = this.position++;
    const tail = position % 1000;
    if (position < 1000) return this.prefix + String(position);
    if (tail === 0) this.head = this.prefix + String(position / 1000);
    return this.head + THREE_DIGITS[tail];
  }
}

const THREE_DIGITS = Array.from({ length: 1000 }, (_, value) => String(value).padStart(3, '0'));

/** indexOf that remembers its last answer: asking again from a later point before that answer
 * costs nothing, so forward-only searches stay linear over the whole text. */
class ForwardSearch {
  private searchedFrom = Number.MAX_SAFE_INTEGER;
  private found = -1;

  constructor(
    private readonly text: string,
    private readonly needle: string,
  ) {}

  find(from: number): number {
    if (from >= this.searchedFrom && (this.found < 0 || this.found >= from)) return this.found;
    this.searchedFrom = from;
    this.found = this.text.indexOf(this.needle, from);
    return this.found;
  }
}

/** The characters String.prototype.trim removes. */
function isTrimmed(code: number): boolean {
  if (code <= 32) return code === 32 || (code >= 9 && code <= 13);
  if (code < 160) return false;
  return (
    code === 160 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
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
      return nameEndsAt(text, lineStart, end, 'group-title') ? GROUP_TITLE : 0;
    default:
      return 0;
  }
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
