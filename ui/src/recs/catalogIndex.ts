// The catalogue index: one entry per show-list item, and one title group per TMDB id that joins
// the language copies of a show ("NF - Dark", "DE - Dark") under a canonical English copy.
//
// For You runs the engine up to three times per render over the same list, and metadata
// enrichment changes only some of its items in between. The last build is therefore kept: an item
// whose fields are unchanged keeps what was read of it, and an unchanged list gets the same index
// back. Entries, groups and indexes are never changed once built, which is what makes sharing them
// sound; callers treat them as read-only.
//
// A pass reads only the entries of the profile's titles and the groups its rows show, so entries
// and groups are made when first asked for (see `CatalogBuild`); scoring reads the build's columns.
import { SeriesPositions } from './buildTables';
import { CatalogBuild } from './catalogBuild';
import { Entry } from './entry';
import { decimal, integer, sharedGenres, text, tmdbId, type GenreLists } from './itemFields';
import { LazyMap } from './lazyMap';
import { langWithPrefix, originWithLang, prefixInfo } from './names';
import { idText } from '../provider/types';

export { groupOrder, tmdbId } from './itemFields';

export interface CatalogEntry {
  readonly series_id: string;
  readonly name: string;
  readonly tmdb: string | null;
  readonly genre: string;
  /** Shared between entries with the same genre text: never change it. */
  readonly genres: string[];
  readonly rating: number;
  readonly cover: string;
  readonly last_modified: number;
  readonly prefix: string;
  readonly lang: string;
  readonly is4K: boolean;
  readonly originLang: string;
  readonly cleanTitle: string;
  readonly year: number | null;
}

export interface Variant {
  label: string;
  langCode: string;
  is4K: boolean;
  series_id: string;
  name: string;
}

export interface TitleGroup {
  tmdb: string;
  cleanTitle: string;
  year: number | null;
  /** Every copy's genres, for display and search only. */
  genres: string[];
  /** The canonical copy's genres: the only list used for scoring. */
  scoreGenres: string[];
  maxRating: number;
  cover: string;
  variants: Variant[];
  canonical: CatalogEntry;
  originLang: string;
}

export interface CatalogIndex {
  /** Series id text to entry, every item (also those without a TMDB id). */
  readonly bySeriesId: ReadonlyMap<string, CatalogEntry>;
  /** TMDB id to title group, iterated in group order (ascending numeric id, others after). */
  readonly groups: ReadonlyMap<string, TitleGroup>;
  readonly distinctiveness: ReadonlyMap<string, number>;
  readonly totalTitles: number;
  /** The entries of the given series ids; cheaper than `bySeriesId` for a few ids. */
  entriesOf(seriesIds: ReadonlySet<string>): ReadonlyMap<string, CatalogEntry>;
}

/** An entry made directly from an item, outside any index. */
export function catalogEntry(item: Record<string, unknown>, genreLists?: GenreLists): CatalogEntry {
  const name = text(item.name);
  const info = prefixInfo(name);
  const lang = info.lang ?? langWithPrefix(name, info.prefix);
  const origin = text(item._tmdbOrigLang);
  const genre = text(item.genre);
  return new Entry(
    idText(item.series_id),
    name,
    tmdbId(item.tmdb),
    genre,
    sharedGenres(genre, genreLists),
    decimal(item.rating),
    text(item.cover) || text(item.stream_icon),
    integer(item.last_modified),
    info.prefix,
    lang,
    info.is4K,
    origin !== '' ? origin : originWithLang(name, lang),
  );
}

/**
 * What scoring reads of every title group, by group order, and the group itself: the index's
 * build, or for any other index, read from its groups.
 */
export interface ScoringTable {
  readonly groupCount: number;
  groupId(at: number): string;
  groupGenres(at: number): readonly string[];
  groupMaxRating(at: number): number;
  /** The canonical copy's language. */
  groupLang(at: number): string;
  /** The canonical copy's `last_modified`. */
  groupLastModified(at: number): number;
  groupOrigin(at: number): string;
  group(at: number): TitleGroup;
}

/** Series ids to entries; a lookup makes one entry, from a table of item positions. */
class SeriesMap extends LazyMap<CatalogEntry> {
  private positions: SeriesPositions | null = null;

  constructor(private readonly build: CatalogBuild) {
    super();
  }

  get ready(): boolean {
    return this.positions !== null;
  }

  get size(): number {
    return this.all().size;
  }

  get(key: string): CatalogEntry | undefined {
    if (this.positions === null) {
      const build = this.build;
      this.positions = new SeriesPositions(build.isEntry.length);
      for (let position = 0; position < build.isEntry.length; position++) {
        if (build.isEntry[position] === 1) this.positions.add(build.seriesIdValue(position), position);
      }
    }
    const position = this.positions.get(key);
    return position === -1 ? undefined : this.build.entryAt(position);
  }

  protected makeAll(): ReadonlyMap<string, CatalogEntry> {
    const map = new Map<string, CatalogEntry>();
    const build = this.build;
    for (let position = 0; position < build.isEntry.length; position++) {
      if (build.isEntry[position] === 1) map.set(build.seriesId(position), build.entryAt(position));
    }
    return map;
  }
}

/** TMDB ids to title groups in group order; a lookup makes one group. */
class GroupMap extends LazyMap<TitleGroup> {
  constructor(private readonly build: CatalogBuild) {
    super();
  }

  get size(): number {
    return this.build.groupCount;
  }

  get(key: string): TitleGroup | undefined {
    const at = this.build.groupNumber(key);
    return at === undefined ? undefined : this.build.group(at);
  }

  override keys(): MapIterator<string> {
    return this.build.groupIds.values();
  }

  override values(): MapIterator<TitleGroup> {
    return this.build.allGroups().values();
  }

  protected makeAll(): ReadonlyMap<string, TitleGroup> {
    const map = new Map<string, TitleGroup>();
    const build = this.build;
    for (let at = 0; at < build.groupCount; at++) map.set(build.groupIds[at]!, build.group(at));
    return map;
  }

  /** See `idsWithoutScoringGenres`: read from the build's columns, making no group. */
  *idsWithoutScoringGenres(): Generator<string, void, undefined> {
    const build = this.build;
    for (let at = 0; at < build.groupCount; at++) if (build.groupGenres(at).length === 0) yield build.groupIds[at]!;
  }
}

/**
 * The TMDB ids of the title groups without scoring genres, in the map's order. An index's own
 * groups are read from its build without making every group. Page thread only.
 */
export function idsWithoutScoringGenres(groups: CatalogIndex['groups']): Iterable<string> {
  if (groups instanceof GroupMap) return groups.idsWithoutScoringGenres();
  return (function* () {
    for (const group of groups.values()) if (group.scoreGenres.length === 0) yield group.tmdb;
  })();
}

class Index implements CatalogIndex {
  readonly bySeriesId: SeriesMap;
  readonly groups: GroupMap;
  readonly distinctiveness: ReadonlyMap<string, number>;
  readonly totalTitles: number;

  constructor(readonly build: CatalogBuild) {
    this.bySeriesId = new SeriesMap(build);
    this.groups = new GroupMap(build);
    this.distinctiveness = build.distinctiveness;
    this.totalTitles = build.groupCount;
  }

  entriesOf(seriesIds: ReadonlySet<string>): ReadonlyMap<string, CatalogEntry> {
    if (this.bySeriesId.ready) return this.bySeriesId;
    if (seriesIds.size === 0) return new Map();
    const numbers = new Set<number>();
    for (const id of seriesIds) {
      const value = Number(id);
      if (Number.isFinite(value) && String(value) === id) numbers.add(value);
    }
    // A later item with the same series id replaces an earlier one, as in `bySeriesId`.
    const found = new Map<string, CatalogEntry>();
    const build = this.build;
    for (let position = 0; position < build.isEntry.length; position++) {
      if (build.isEntry[position] === 0) continue;
      const value = build.seriesIdValue(position);
      if (typeof value === 'string') {
        if (seriesIds.has(value)) found.set(value, build.entryAt(position));
      } else if (typeof value === 'number' && Number.isFinite(value)) {
        if (numbers.has(value)) found.set(String(value), build.entryAt(position));
      } else if (seriesIds.has('')) {
        found.set('', build.entryAt(position));
      }
    }
    return found;
  }
}

/** The scoring columns of an index. Page thread only. */
export function scoringTable(index: CatalogIndex): ScoringTable {
  if (index instanceof Index) return index.build;
  const groups = [...index.groups.values()];
  return {
    groupCount: groups.length,
    groupId: (at) => groups[at]!.tmdb,
    groupGenres: (at) => groups[at]!.scoreGenres,
    groupMaxRating: (at) => groups[at]!.maxRating,
    groupLang: (at) => groups[at]!.canonical.lang,
    groupLastModified: (at) => groups[at]!.canonical.last_modified,
    groupOrigin: (at) => groups[at]!.originLang,
    group: (at) => groups[at]!,
  };
}

let lastBuild: CatalogBuild | null = null;
let lastIndex: CatalogIndex | null = null;

/**
 * Builds the index of a show list. Items that are not objects are skipped. The result depends on
 * the list's contents only; an unchanged list (same items, same fields) returns the same index.
 * Page thread only.
 */
export function buildCatalogIndex(shows: readonly unknown[]): CatalogIndex {
  const list = Array.isArray(shows) ? shows : [];
  const last =
    lastBuild !== null && lastBuild.list === list && lastBuild.isEntry.length === list.length ? lastBuild : null;
  const changed = last !== null ? last.changesIn(list) : null;
  if (changed !== null && changed.length === 0 && lastIndex !== null) return lastIndex;
  const build = new CatalogBuild(list, last, changed);
  const index = new Index(build);
  lastBuild = build;
  lastIndex = index;
  return index;
}
