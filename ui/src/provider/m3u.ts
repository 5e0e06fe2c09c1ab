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
const COMMA = 44; // ','

/** Parses playlist text. Never throws: any text gives a (possibly empty) catalogue. */
export function parseM3U(text: string): M3UCatalogue {
  const cats: M3UCategory[] = [];
  const items: Record<string, M3UItem[]> = {};
  const all: M3UItem[] = [];
  const groups = new Map<string, { name: string; members: M3UItem[] }>();
  const scanner = new LineScanner(text);
  let current: M3UItem | null = null;
  let pendingGroup = '';
  let addressCount = 0;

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
    entry.stream_id = `m3u_${addressCount}`;
    addressCount++;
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
 * out. Every search only moves forward, and each remembers where it last landed, so a playlist
 * whose lines lack commas or attributes costs no rescans of the rest of the file.
 */
class LineScanner {
  lineStart = 0;
  lineEnd = 0;
  private next = 0;
  private readonly newlines: ForwardSearch;
  private readonly commas: ForwardSearch;
  private readonly attributeStarts: ForwardSearch;
  private readonly quotes: ForwardSearch;

  constructor(private readonly text: string) {
    this.newlines = new ForwardSearch(text, '\n');
    this.commas = new ForwardSearch(text, ',');
    this.attributeStarts = new ForwardSearch(text, '="');
    this.quotes = new ForwardSearch(text, '"');
  }

  /** Moves to the next line and trims it; false at the end of the text. */
  nextLine(): boolean {
    const text = this.text;
    if (this.next >= text.length) return false;
    let end = this.newlines.find(this.next);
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
    const colon = this.text.indexOf(':', this.lineStart);
    if (colon < 0 || colon >= this.lineEnd) return '';
    return this.trimmedSlice(colon + 1, this.lineEnd);
  }

  /** An `#EXTINF` line: attributes from the head (up to the first comma), title after it. */
  readInfoLine(pendingGroup: string): M3UItem {
    const comma = this.findComma();
    const headEnd = comma < 0 ? this.lineEnd : comma;
    const title = comma < 0 ? '' : this.trimmedSlice(comma + 1, this.lineEnd);
    let id = '';
    let name = '';
    let logo = '';
    let group = '';
    let seen = 0;
    // For each attribute, the value of its first `<name>="…"` (letter case ignored): exactly what
    // a case-insensitive search for `<name>="([^"]*)"` in the head finds.
    let position = this.findAttributeStart(this.lineStart, headEnd);
    while (position >= 0 && seen !== 15) {
      const close = this.quotes.find(position + 2);
      // No closing quote in the head means none after any later `="` either (its quote would be one).
      if (close < 0 || close >= headEnd) break;
      if ((seen & 1) === 0 && nameEndsAt(this.text, this.lineStart, position, 'tvg-id')) {
        id = this.text.slice(position + 2, close);
        seen |= 1;
      } else if ((seen & 2) === 0 && nameEndsAt(this.text, this.lineStart, position, 'tvg-name')) {
        name = this.text.slice(position + 2, close);
        seen |= 2;
      } else if ((seen & 4) === 0 && nameEndsAt(this.text, this.lineStart, position, 'tvg-logo')) {
        logo = this.text.slice(position + 2, close);
        seen |= 4;
      } else if ((seen & 8) === 0 && nameEndsAt(this.text, this.lineStart, position, 'group-title')) {
        group = this.text.slice(position + 2, close);
        seen |= 8;
      }
      // Go on from just after this `="`, not after its value: another attribute name could
      // match inside this value, as it would for a regular expression search.
      position = this.findAttributeStart(position + 1, headEnd);
    }
    return newEntry(name || title || UNKNOWN_NAME, logo, id, group || pendingGroup || NO_GROUP);
  }

  private findComma(): number {
    if (this.lineEnd - this.lineStart < 512) {
      // Short lines: a direct scan beats a search that may run on into later lines.
      for (let index = this.lineStart; index < this.lineEnd; index++) {
        if (this.text.charCodeAt(index) === COMMA) return index;
      }
      return -1;
    }
    const comma = this.commas.find(this.lineStart);
    return comma >= 0 && comma < this.lineEnd ? comma : -1;
  }

  private findAttributeStart(from: number, headEnd: number): number {
    const found = this.attributeStarts.find(from);
    return found >= 0 && found + 1 < headEnd ? found : -1;
  }

  private trimmedSlice(start: number, end: number): string {
    const text = this.text;
    while (start < end && isTrimmed(text.charCodeAt(start))) start++;
    while (end > start && isTrimmed(text.charCodeAt(end - 1))) end--;
    return text.slice(start, end);
  }
}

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
