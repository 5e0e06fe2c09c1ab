// One build of the catalogue index, kept column by column: a few slots per list position in large
// arrays (numbers in typed arrays) instead of an object per item, and a few per title group. Only
// what grouping and scoring read is worked out for every item; entries and title groups are made
// when first asked for, from the values the build copied, so they show the list as it was built.
// Every object a build keeps adds to the page's garbage-collection work, and a catalogue has tens
// of thousands of items: that, more than the reading, is what a pass over a new list costs.
//
// A build also keeps the item values it read, so the next build of the same list can tell which
// items changed. When metadata changed some items' fields but no item's TMDB id, the titles group
// as before: the next build shares the grouping with this one, copies its columns and reads again
// only the changed items and works out again only their title groups. Otherwise it reads the list
// anew, taking over what this build read of the unchanged items.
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

/** The titles of a list read in full: TMDB ids by first sight, with each one's first copy and count. */
interface Chains {
  ids: IdNumbering;
  heads: Int32Array;
  counts: Int32Array;
  /** 1 where an item was taken over unchanged from the last build, when there is one. */
  kept: Uint8Array | null;
}

export class CatalogBuild implements Copies {
  /** The list built from. */
  readonly list: readonly unknown[];
  /** `VALUE_COUNT` values per position, in blocks of `1 << BLOCK_SHIFT` positions. */
  private readonly values: unknown[][];
  /** 1 where the position holds an object (an entry), 0 where it was skipped. */
  readonly isEntry: Uint8Array;
  private readonly prefixNumber: Int32Array;
  private readonly prefixes: PrefixNumbering;
  private readonly genreNumber: Int32Array;
  /** Distinct genre texts, and their parsed lists by the same number. */
  private readonly genreTexts: TextNumbering;
  private readonly genreLists: string[][];
  /** The item's `_tmdbOrigLang` text, and the languages of groups, by number in `words`. */
  private readonly originNumber: Int32Array;
  private readonly words: Numbering<string>;
  readonly rating: Float64Array;
  private readonly lastModified: Float64Array;
  /** The next copy of the same title, -1 after the last. */
  readonly nextCopy: Int32Array;
  /** The position's group in group order, -1 without a TMDB id. */
  private readonly groupOf: Int32Array;
  private readonly entries = new Map<number, Entry>();

  // Title groups, by group order. The grouping (ids, chains of copies) may be shared with the
  // build this one was made from: it is never changed once built.
  readonly groupIds: string[];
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
   * Reads the list. `last` is an earlier build of the same array, or null; `changed` is what its
   * `changesIn` found for the list now, or null when the list is read anew (keeping what `last`
   * made of unchanged items). Page thread only; the build keeps no reference to the items, only to
   * the list and values read.
   */
  constructor(list: readonly unknown[], last: CatalogBuild | null, changed: readonly number[] | null = null) {
    this.list = list;
    if (last !== null && changed !== null) {
      // Same grouping as `last`: its columns, with the changed items read again.
      this.values = last.values.slice();
      this.isEntry = last.isEntry;
      this.prefixNumber = last.prefixNumber.slice();
      this.prefixes = last.prefixes.clone();
      this.genreNumber = last.genreNumber.slice();
      this.genreTexts = last.genreTexts.clone();
      this.genreLists = last.genreLists.slice();
      this.originNumber = last.originNumber.slice();
      this.words = last.words.clone();
      this.rating = last.rating.slice();
      this.lastModified = last.lastModified.slice();
      this.nextCopy = last.nextCopy;
      this.groupOf = last.groupOf;
      this.groupIds = last.groupIds;
      this.groupNumbers = last.groupNumbers;
      this.firstCopy = last.firstCopy;
      this.copyCount = last.copyCount;
      this.canonicalCopy = last.canonicalCopy.slice();
      this.bestRating = last.bestRating.slice();
      this.canonicalLastModified = last.canonicalLastModified.slice();
      this.canonicalGenres = last.canonicalGenres.slice();
      this.canonicalLang = last.canonicalLang.slice();
      this.originLang = last.originLang.slice();
      this.update(list, last, changed);
    } else {
      const count = list.length;
      this.values = [];
      for (let start = 0; start < count; start += BLOCK_MASK + 1) {
        this.values.push(new Array<unknown>(Math.min(BLOCK_MASK + 1, count - start) * VALUE_COUNT));
      }
      this.isEntry = new Uint8Array(count);
      this.prefixNumber = new Int32Array(count);
      this.prefixes = new PrefixNumbering();
      this.genreNumber = new Int32Array(count);
      this.genreTexts = new TextNumbering();
      this.genreLists = [];
      this.originNumber = new Int32Array(count);
      this.words = new Numbering<string>();
      this.words.numberOf('');
      this.rating = new Float64Array(count);
      this.lastModified = new Float64Array(count);
      this.nextCopy = new Int32Array(count).fill(-1);
      this.groupOf = new Int32Array(count).fill(-1);
      this.groupIds = [];
      const chains = this.readAll(list, last);
      const groupCount = chains.ids.ids.length;
      this.firstCopy = new Int32Array(groupCount);
      this.copyCount = new Int32Array(groupCount);
      this.canonicalCopy = new Int32Array(groupCount);
      this.bestRating = new Float64Array(groupCount);
      this.canonicalLastModified = new Float64Array(groupCount);
      this.canonicalGenres = new Int32Array(groupCount);
      this.canonicalLang = new Int32Array(groupCount);
      this.originLang = new Int32Array(groupCount);
      this.groupAll(chains, last);
    }
    this.countGenres();
  }

  /** Reads every item and chains the copies of each title. */
  private readAll(list: readonly unknown[], last: CatalogBuild | null): Chains {
    const count = list.length;
    // Copies of one title are chained in list order; heads and tails by order of first sight.
    const ids = new IdNumbering(count);
    const heads = new Int32Array(count);
    const tails = new Int32Array(count);
    const counts = new Int32Array(count);
    const kept = last !== null ? new Uint8Array(count) : null;
    for (let position = 0; position < count; position++) {
      const item: unknown = list[position];
      if (!isRecord(item)) continue;
      this.isEntry[position] = 1;
      if (last !== null && last.keeps(position, item)) {
        kept![position] = 1;
        this.copy(position, last);
      } else {
        this.read(position, item);
      }
      const number = ids.numberOfValue(item.tmdb);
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
    return { ids, heads, counts, kept };
  }

  /** Puts the titles `readAll` found in group order and works out what scoring reads of each. */
  private groupAll({ ids, heads, counts, kept }: Chains, last: CatalogBuild | null): void {
    const firstSeen = ids.ids;
    const groupCount = firstSeen.length;
    const order = groupOrderPositions(firstSeen);
    for (let at = 0; at < groupCount; at++) {
      const number = order[at]!;
      const head = heads[number]!;
      this.groupIds.push(firstSeen[number]!);
      this.firstCopy[at] = head;
      this.copyCount[at] = counts[number]!;
      for (let copy = head; copy !== -1; copy = this.nextCopy[copy]!) this.groupOf[copy] = at;
      this.placeGroup(at);
      if (last !== null) {
        const earlier = this.groupMadeBy(last, kept!, at);
        if (earlier !== undefined) {
          this.groups ??= new Array<TitleGroup | undefined>(groupCount);
          this.groups[at] = earlier;
        }
      }
    }
  }

  /** Reads the changed items again and works out their title groups again. */
  private update(list: readonly unknown[], last: CatalogBuild, changed: readonly number[]): void {
    const isChanged = new Uint8Array(list.length);
    const ownBlock = new Uint8Array(this.values.length);
    const regroup = new Uint8Array(this.groupIds.length);
    for (const position of changed) {
      isChanged[position] = 1;
      const item = list[position] as Record<string, unknown>;
      // Metadata mostly changes genres and origins, which are numbered: a block of values is
      // copied only when one of its values changed. Where none did, `read` writes over each value
      // an identical one, which leaves the block as the last build has it.
      const block = position >> BLOCK_SHIFT;
      if (ownBlock[block] === 0 && !this.sameValues(position, item)) {
        ownBlock[block] = 1;
        this.values[block] = this.values[block]!.slice();
      }
      this.read(position, item);
      const at = this.groupOf[position]!;
      if (at !== -1) regroup[at] = 1;
    }
    for (const [position, entry] of last.entries) if (isChanged[position] === 0) this.entries.set(position, entry);
    if (last.groups !== null) this.groups = last.groups.slice();
    for (let at = 0; at < regroup.length; at++) {
      if (regroup[at] === 0) continue;
      this.placeGroup(at);
      if (this.groups !== null) this.groups[at] = undefined;
    }
  }

  /** How distinctive each genre is: fewer titles whose scoring genres name it, more distinctive. */
  private countGenres(): void {
    const groupCount = this.groupIds.length;
    // Titles per scoring genre list: lists are shared, so counting lists first saves most lookups.
    const titlesPerList = new Int32Array(this.genreLists.length);
    for (let at = 0; at < groupCount; at++) titlesPerList[this.canonicalGenres[at]!]!++;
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

  /**
   * The positions, ascending, whose items changed since this build read them, when `list` is this
   * build's array with as many items. Null when the titles may group differently: the list is
   * another array or length, an item became or stopped being an object, or a TMDB id changed.
   */
  changesIn(list: readonly unknown[]): number[] | null {
    if (list !== this.list || list.length !== this.isEntry.length) return null;
    const changed: number[] = [];
    for (let position = 0; position < list.length; position++) {
      const item: unknown = list[position];
      if (!isRecord(item)) {
        if (this.isEntry[position] === 1) return null;
        continue;
      }
      if (this.keeps(position, item)) continue;
      if (this.isEntry[position] === 0 || !same(this.value(position, TMDB), item.tmdb)) return null;
      changed.push(position);
    }
    return changed;
  }

  /** True when `read` would put the values already kept for the position into `values`. */
  private sameValues(position: number, item: Record<string, unknown>): boolean {
    const values = this.values[position >> BLOCK_SHIFT]!;
    const base = (position & BLOCK_MASK) * VALUE_COUNT;
    return (
      text(item.name) === values[base + NAME] &&
      item.series_id === values[base + SERIES_ID] &&
      item.tmdb === values[base + TMDB] &&
      (text(item.cover) || text(item.stream_icon)) === values[base + COVER]
    );
  }

  /** Reads the values of the item at a position. */
  private read(position: number, item: Record<string, unknown>): void {
    const values = this.values[position >> BLOCK_SHIFT]!;
    const base = (position & BLOCK_MASK) * VALUE_COUNT;
    const name = text(item.name);
    const genre = text(item.genre);
    values[base + NAME] = name;
    values[base + SERIES_ID] = item.series_id;
    values[base + TMDB] = item.tmdb;
    values[base + COVER] = text(item.cover) || text(item.stream_icon);
    this.prefixNumber[position] = this.prefixes.numberOf(prefixInfo(name));
    const genreNumber = this.genreTexts.numberOf(genre);
    if (genreNumber === this.genreLists.length) this.genreLists.push(parseGenres(genre));
    this.genreNumber[position] = genreNumber;
    const origin = item._tmdbOrigLang;
    this.originNumber[position] = typeof origin === 'string' && origin !== '' ? this.words.numberOf(origin) : 0;
    this.rating[position] = decimal(item.rating);
    this.lastModified[position] = integer(item.last_modified);
  }

  /** `read` of an item `last` read with the same values: what it read is taken over. */
  private copy(position: number, last: CatalogBuild): void {
    const block = position >> BLOCK_SHIFT;
    const base = (position & BLOCK_MASK) * VALUE_COUNT;
    const values = this.values[block]!;
    const earlier = last.values[block]!;
    for (let slot = 0; slot < VALUE_COUNT; slot++) values[base + slot] = earlier[base + slot];
    this.prefixNumber[position] = this.prefixes.numberOf(last.prefix(position));
    const lastGenre = last.genreNumber[position]!;
    const genreNumber = this.genreTexts.numberOf(last.genreTexts.list[lastGenre]!);
    if (genreNumber === this.genreLists.length) this.genreLists.push(last.genreLists[lastGenre]!);
    this.genreNumber[position] = genreNumber;
    const origin = last.words.list[last.originNumber[position]!]!;
    this.originNumber[position] = origin !== '' ? this.words.numberOf(origin) : 0;
    this.rating[position] = last.rating[position]!;
    this.lastModified[position] = last.lastModified[position]!;
  }

  /** Works out what scoring reads of group `at` from its copies. */
  private placeGroup(at: number): void {
    const head = this.firstCopy[at]!;
    let canonical = -1;
    let firstEnglish = -1;
    let best = head;
    let maxRating = this.rating[head]!;
    let nicheOrigin: string | null = null;
    for (let copy = head; copy !== -1; copy = this.nextCopy[copy]!) {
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
