// One build of the catalogue index, kept column by column: a few slots per list position in large
// arrays (numbers in typed arrays) instead of an object per item, and a few per title group. Only
// what grouping and scoring read is worked out for every item; entries and title groups are made
// when first asked for, from the values the build copied, so they show the list as it was built.
// Every object a build keeps adds to the page's garbage-collection work, and a catalogue has tens
// of thousands of items: that, more than the reading, is what a pass over a new list costs.
//
// A build also keeps the item values it read, so the next build of the same list can tell which
// items are unchanged and keep the entries and title groups already made from them.
import { idText, isRecord } from '../provider/types';
import { Entry } from './entry';
import type { CatalogEntry, TitleGroup } from './catalogIndex';
import { IdNumbering, Numbering, PrefixNumbering, TextNumbering } from './buildTables';
import { decimal, groupOrderPositions, integer, text } from './itemFields';
import {
  GENRE_TO_NICHE_LANG,
  NICHE_LANGS,
  langWithInfo,
  originWithLang,
  parseGenres,
  prefixInfo,
  type PrefixInfo,
} from './names';
import { makeTitleGroup, type Copies } from './titleGroups';

// The item values a build keeps, in their slots of `values`: the series and TMDB ids as the item had
// them, the name and cover as read (text; the cover falls back on the stream icon). The rating and
// date are kept as read in typed arrays, the genre and metadata origin as numbered texts.
const NAME = 0;
const SERIES_ID = 1;
const TMDB = 2;
const COVER = 3;
const VALUE_COUNT = 4;
/**
 * Positions per block of `values`. Blocks stay small enough for the young generation: one array of
 * a list's length would go straight to the old generation, and filling that is what brings on
 * full collections of the whole page heap.
 */
const BLOCK_SHIFT = 10;
const BLOCK_MASK = (1 << BLOCK_SHIFT) - 1;

/** Equal values, NaN equal to itself. */
function same(left: unknown, right: unknown): boolean {
  return left === right || (left !== left && right !== right);
}

/** A non-niche origin gives way to the niche language of the first genre that names one. */
function originFromGenres(origin: string, scoreGenres: readonly string[]): string {
  if (NICHE_LANGS.has(origin)) return origin;
  for (const genre of scoreGenres) {
    const lang = GENRE_TO_NICHE_LANG.get(genre);
    if (lang !== undefined) return lang;
  }
  return origin;
}

export class CatalogBuild implements Copies {
  /** The list built from. */
  readonly list: readonly unknown[];
  /** `VALUE_COUNT` values per position, in blocks of `1 << BLOCK_SHIFT` positions. */
  private readonly values: unknown[][] = [];
  /** 1 where the position holds an object (an entry), 0 where it was skipped. */
  readonly isEntry: Uint8Array;
  private readonly prefixNumber: Int32Array;
  private readonly prefixes = new PrefixNumbering();
  private readonly genreNumber: Int32Array;
  /** Distinct genre texts, and their parsed lists by the same number. */
  private readonly genreTexts = new TextNumbering();
  private readonly genreLists: string[][] = [];
  /** The item's `_tmdbOrigLang` text, and the languages of groups, by number in `words`. */
  private readonly originNumber: Int32Array;
  private readonly words = new Numbering<string>();
  readonly rating: Float64Array;
  private readonly lastModified: Float64Array;
  /** The next copy of the same title, -1 after the last. */
  readonly nextCopy: Int32Array;
  /** The position's group in group order, -1 without a TMDB id. */
  private readonly groupOf: Int32Array;
  private readonly entries = new Map<number, Entry>();

  // Title groups, by group order.
  readonly groupIds: string[] = [];
  /** TMDB id to group order, made on first lookup. */
  private groupNumbers: Map<string, number> | null = null;
  private readonly firstCopy: Int32Array;
  private readonly copyCount: Int32Array;
  private readonly canonicalCopy: Int32Array;
  private readonly bestRating: Float64Array;
  private readonly canonicalLastModified: Float64Array;
  private readonly canonicalGenres: Int32Array;
  private readonly canonicalLang: Int32Array;
  private readonly originLang: Int32Array;
  /** Groups made so far, by group order; allocated on the first. */
  private groups: Array<TitleGroup | undefined> | null = null;
  /** Order of each prefix record's label (by prefix number), made on first use. */
  private labelRanks: Int32Array | null = null;
  readonly distinctiveness = new Map<string, number>();

  /**
   * Reads the list, keeping what `last` (a build of the same array) made of unchanged items. Page
   * thread only; the build keeps no reference to the items, only to the list and values read.
   */
  constructor(list: readonly unknown[], last: CatalogBuild | null) {
    const count = list.length;
    this.list = list;
    for (let start = 0; start < count; start += BLOCK_MASK + 1) {
      this.values.push(new Array<unknown>(Math.min(BLOCK_MASK + 1, count - start) * VALUE_COUNT));
    }
    this.isEntry = new Uint8Array(count);
    this.prefixNumber = new Int32Array(count);
    this.genreNumber = new Int32Array(count);
    this.originNumber = new Int32Array(count);
    this.rating = new Float64Array(count);
    this.lastModified = new Float64Array(count);
    this.nextCopy = new Int32Array(count).fill(-1);
    this.groupOf = new Int32Array(count).fill(-1);
    this.words.numberOf('');

    // Copies of one title are chained in list order; heads and tails by order of first sight.
    const ids = new IdNumbering(count);
    const heads = new Int32Array(count);
    const tails = new Int32Array(count);
    const counts = new Int32Array(count);
    const kept = last !== null ? new Uint8Array(count) : null;
    for (let position = 0; position < count; position++) {
      const item: unknown = list[position];
      if (!isRecord(item)) continue;
      let number: number;
      if (last !== null && last.keeps(position, item)) {
        kept![position] = 1;
        number = this.copy(position, item, last, ids);
      } else {
        number = this.read(position, item, ids);
      }
      if (number === -1) continue;
      if (counts[number] === 0) {
        heads[number] = position;
        tails[number] = position;
        counts[number] = 1;
      } else {
        this.nextCopy[tails[number]!] = position;
        tails[number] = position;
        counts[number]!++;
      }
    }
    if (last !== null) {
      for (const [position, entry] of last.entries) if (kept![position] === 1) this.entries.set(position, entry);
    }

    const firstSeen = ids.ids;
    const groupCount = firstSeen.length;
    const order = groupOrderPositions(firstSeen);
    this.firstCopy = new Int32Array(groupCount);
    this.copyCount = new Int32Array(groupCount);
    this.canonicalCopy = new Int32Array(groupCount);
    this.bestRating = new Float64Array(groupCount);
    this.canonicalLastModified = new Float64Array(groupCount);
    this.canonicalGenres = new Int32Array(groupCount);
    this.canonicalLang = new Int32Array(groupCount);
    this.originLang = new Int32Array(groupCount);
    // Titles per scoring genre list: lists are shared, so counting lists first saves most lookups.
    const titlesPerList = new Int32Array(this.genreLists.length);
    for (let at = 0; at < groupCount; at++) {
      const number = order[at]!;
      this.groupIds.push(firstSeen[number]!);
      this.placeGroup(at, heads[number]!, counts[number]!);
      titlesPerList[this.canonicalGenres[at]!]!++;
      if (last !== null) {
        const earlier = this.groupMadeBy(last, kept!, at);
        if (earlier !== undefined) {
          this.groups ??= new Array<TitleGroup | undefined>(groupCount);
          this.groups[at] = earlier;
        }
      }
    }

    // Genres counted in the order the groups first name them: lists are numbered in the order
    // items first name them, so go by the first group naming each list.
    const listOrder: number[] = [];
    const listSeen = new Uint8Array(this.genreLists.length);
    for (let at = 0; at < groupCount; at++) {
      const list = this.canonicalGenres[at]!;
      if (listSeen[list] === 0) {
        listSeen[list] = 1;
        listOrder.push(list);
      }
    }
    const frequency = new Map<string, number>();
    for (const list of listOrder) {
      const titles = titlesPerList[list]!;
      for (const genre of this.genreLists[list]!) frequency.set(genre, (frequency.get(genre) ?? 0) + titles);
    }
    for (const [genre, titles] of frequency) this.distinctiveness.set(genre, Math.log(1 + groupCount / titles));
  }

  /** True when the item at this position has the values this build read from it. */
  keeps(position: number, item: Record<string, unknown>): boolean {
    if (position >= this.isEntry.length || this.isEntry[position] === 0) return false;
    const values = this.values[position >> BLOCK_SHIFT]!;
    const base = (position & BLOCK_MASK) * VALUE_COUNT;
    // A name or genre that is not text was read as "".
    const name = item.name;
    const genre = item.genre;
    const origin = item._tmdbOrigLang;
    return (
      (typeof name === 'string' ? name : '') === values[base + NAME] &&
      same(values[base + SERIES_ID], item.series_id) &&
      same(values[base + TMDB], item.tmdb) &&
      decimal(item.rating) === this.rating[position] &&
      integer(item.last_modified) === this.lastModified[position] &&
      (text(item.cover) || text(item.stream_icon)) === values[base + COVER] &&
      (typeof genre === 'string' ? genre : '') === this.genreTexts.list[this.genreNumber[position]!] &&
      (typeof origin === 'string' ? origin : '') === this.words.list[this.originNumber[position]!]
    );
  }

  /** True when `list` is this build's array with the same items and values. */
  unchangedIn(list: readonly unknown[]): boolean {
    if (list !== this.list || list.length !== this.isEntry.length) return false;
    for (let position = 0; position < list.length; position++) {
      const item: unknown = list[position];
      if (isRecord(item) ? !this.keeps(position, item) : this.isEntry[position] === 1) return false;
    }
    return true;
  }

  /** Reads the item at a position; returns the number of its TMDB id in `ids`, -1 without one. */
  private read(position: number, item: Record<string, unknown>, ids: IdNumbering): number {
    const values = this.values[position >> BLOCK_SHIFT]!;
    const base = (position & BLOCK_MASK) * VALUE_COUNT;
    const name = text(item.name);
    const genre = text(item.genre);
    const tmdb = item.tmdb;
    this.isEntry[position] = 1;
    values[base + NAME] = name;
    values[base + SERIES_ID] = item.series_id;
    values[base + TMDB] = tmdb;
    values[base + COVER] = text(item.cover) || text(item.stream_icon);
    this.prefixNumber[position] = this.prefixes.numberOf(prefixInfo(name));
    const genreNumber = this.genreTexts.numberOf(genre);
    if (genreNumber === this.genreLists.length) this.genreLists.push(parseGenres(genre));
    this.genreNumber[position] = genreNumber;
    const origin = item._tmdbOrigLang;
    this.originNumber[position] = typeof origin === 'string' && origin !== '' ? this.words.numberOf(origin) : 0;
    this.rating[position] = decimal(item.rating);
    this.lastModified[position] = integer(item.last_modified);
    return ids.numberOfValue(tmdb);
  }

  /** `read` of an item `last` read with the same values: what it read is taken over. */
  private copy(position: number, item: Record<string, unknown>, last: CatalogBuild, ids: IdNumbering): number {
    const block = position >> BLOCK_SHIFT;
    const base = (position & BLOCK_MASK) * VALUE_COUNT;
    const values = this.values[block]!;
    const earlier = last.values[block]!;
    for (let slot = 0; slot < VALUE_COUNT; slot++) values[base + slot] = earlier[base + slot];
    this.isEntry[position] = 1;
    this.prefixNumber[position] = this.prefixes.numberOf(last.prefix(position));
    const lastGenre = last.genreNumber[position]!;
    const genreNumber = this.genreTexts.numberOf(last.genreTexts.list[lastGenre]!);
    if (genreNumber === this.genreLists.length) this.genreLists.push(last.genreLists[lastGenre]!);
    this.genreNumber[position] = genreNumber;
    const origin = last.words.list[last.originNumber[position]!]!;
    this.originNumber[position] = origin !== '' ? this.words.numberOf(origin) : 0;
    this.rating[position] = last.rating[position]!;
    this.lastModified[position] = last.lastModified[position]!;
    return ids.numberOfValue(item.tmdb);
  }

  /** Works out what scoring reads of group `at`, whose copies start at `head`. */
  private placeGroup(at: number, head: number, copies: number): void {
    this.firstCopy[at] = head;
    this.copyCount[at] = copies;
    let canonical = -1;
    let firstEnglish = -1;
    let best = head;
    let maxRating = this.rating[head]!;
    let nicheOrigin: string | null = null;
    for (let copy = head; copy !== -1; copy = this.nextCopy[copy]!) {
      this.groupOf[copy] = at;
      const rating = this.rating[copy]!;
      if (rating > maxRating) maxRating = rating;
      if (rating > this.rating[best]!) best = copy;
      const info = this.prefix(copy);
      if (canonical === -1 && info.english) {
        if (!info.is4K) canonical = copy;
        else if (firstEnglish === -1) firstEnglish = copy;
      }
      if (nicheOrigin === null) {
        const origin = this.originOf(copy);
        if (NICHE_LANGS.has(origin)) nicheOrigin = origin;
      }
    }
    // An English copy (not 4K when there is one), else the best rated, the first of equals.
    if (canonical === -1) canonical = firstEnglish !== -1 ? firstEnglish : best;
    const genres = this.genreNumber[canonical]!;
    const lang = this.lang(canonical);
    this.canonicalCopy[at] = canonical;
    this.bestRating[at] = maxRating;
    this.canonicalLastModified[at] = this.lastModified[canonical]!;
    this.canonicalGenres[at] = genres;
    this.canonicalLang[at] = this.words.numberOf(lang);
    const origin =
      nicheOrigin ?? originFromGenres(originWithLang(this.name(canonical), lang), this.genreLists[genres]!);
    this.originLang[at] = this.words.numberOf(origin);
  }

  /**
   * The group `last` made of exactly the copies of group `at`, when every copy was kept unchanged
   * from it: its content would be the same. Undefined when there is none or it was not made yet.
   */
  private groupMadeBy(last: CatalogBuild, kept: Uint8Array, at: number): TitleGroup | undefined {
    const head = this.firstCopy[at]!;
    const earlier = last.groupOf[head]!;
    if (earlier === -1 || last.copyCount[earlier] !== this.copyCount[at]) return undefined;
    const group = last.groups?.[earlier];
    if (group === undefined) return undefined;
    // Copies of a group are in list order in both builds: the same members means the same chain.
    for (let copy = head; copy !== -1; copy = this.nextCopy[copy]!) {
      if (kept[copy] === 0 || last.groupOf[copy] !== earlier) return undefined;
    }
    return group;
  }

  // What was read of an item position.

  private value(position: number, slot: number): unknown {
    return this.values[position >> BLOCK_SHIFT]![(position & BLOCK_MASK) * VALUE_COUNT + slot];
  }

  name(position: number): string {
    return this.value(position, NAME) as string;
  }

  seriesId(position: number): string {
    return idText(this.value(position, SERIES_ID));
  }

  /** The series id as the item had it. */
  seriesIdValue(position: number): unknown {
    return this.value(position, SERIES_ID);
  }

  prefix(position: number): PrefixInfo {
    return this.prefixes.list[this.prefixNumber[position]!]!;
  }

  lang(position: number): string {
    return langWithInfo(this.name(position), this.prefix(position));
  }

  private originOf(position: number): string {
    const origin = this.words.list[this.originNumber[position]!]!;
    return origin !== '' ? origin : originWithLang(this.name(position), this.lang(position));
  }

  genres(position: number): string[] {
    return this.genreLists[this.genreNumber[position]!]!;
  }

  /** The entry of an item position, made on first use. */
  entryAt(position: number): CatalogEntry {
    let entry = this.entries.get(position);
    if (entry === undefined) {
      const info = this.prefix(position);
      const at = this.groupOf[position]!;
      entry = new Entry(
        this.seriesId(position),
        this.name(position),
        at === -1 ? null : this.groupIds[at]!,
        this.genreTexts.list[this.genreNumber[position]!]!,
        this.genres(position),
        this.rating[position]!,
        this.value(position, COVER) as string,
        this.lastModified[position]!,
        info.prefix,
        this.lang(position),
        info.is4K,
        this.originOf(position),
      );
      this.entries.set(position, entry);
    }
    return entry;
  }

  // What scoring reads of a title group, by group order.

  get groupCount(): number {
    return this.groupIds.length;
  }

  groupId(at: number): string {
    return this.groupIds[at]!;
  }

  groupGenres(at: number): string[] {
    return this.genreLists[this.canonicalGenres[at]!]!;
  }

  groupMaxRating(at: number): number {
    return this.bestRating[at]!;
  }

  groupLang(at: number): string {
    return this.words.list[this.canonicalLang[at]!]!;
  }

  groupLastModified(at: number): number {
    return this.canonicalLastModified[at]!;
  }

  groupOrigin(at: number): string {
    return this.words.list[this.originLang[at]!]!;
  }

  canonical(at: number): number {
    return this.canonicalCopy[at]!;
  }

  /** Group order of a TMDB id, or undefined. */
  groupNumber(id: string): number | undefined {
    if (this.groupNumbers === null) {
      this.groupNumbers = new Map();
      for (let at = 0; at < this.groupIds.length; at++) this.groupNumbers.set(this.groupIds[at]!, at);
    }
    return this.groupNumbers.get(id);
  }

  /** The title group in group order `at`, made on first use. */
  group(at: number): TitleGroup {
    this.groups ??= new Array<TitleGroup | undefined>(this.groupIds.length);
    let group = this.groups[at];
    if (group === undefined) {
      group = makeTitleGroup(this, at, this.firstCopy[at]!, this.copyCount[at]!);
      this.groups[at] = group;
    }
    return group;
  }

  /** Every title group, in group order. */
  allGroups(): TitleGroup[] {
    const all: TitleGroup[] = [];
    for (let at = 0; at < this.groupIds.length; at++) all.push(this.group(at));
    return all;
  }

  /**
   * The place of the copy's variant label in locale order, equal for labels the locale sorts as
   * equal. Ranking the build's few labels once spares a collator call per comparison.
   */
  labelRank(position: number): number {
    if (this.labelRanks === null) {
      const infos = this.prefixes.list;
      const labels = [...new Set(infos.map((info) => info.label))];
      const collator = new Intl.Collator();
      labels.sort((left, right) => collator.compare(left, right));
      const rankOfLabel = new Map<string, number>();
      let rank = 0;
      for (let at = 0; at < labels.length; at++) {
        if (at > 0 && collator.compare(labels[at - 1]!, labels[at]!) !== 0) rank++;
        rankOfLabel.set(labels[at]!, rank);
      }
      this.labelRanks = Int32Array.from(infos, (info) => rankOfLabel.get(info.label)!);
    }
    return this.labelRanks[this.prefixNumber[position]!]!;
  }
}
