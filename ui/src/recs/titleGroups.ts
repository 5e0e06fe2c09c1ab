// Title groups made from a catalogue build: the language versions of a title and the genres of
// all its copies, which only a shown or looked-up title needs.
import type { CatalogEntry, TitleGroup, Variant } from './catalogIndex';
import type { PrefixInfo } from './names';

/** What a group is made from: what a build read, by item position and by group. */
export interface Copies {
  /** The next copy of the same title, -1 after the last. */
  readonly nextCopy: Int32Array;
  readonly rating: Float64Array;
  name(position: number): string;
  seriesId(position: number): string;
  prefix(position: number): PrefixInfo;
  lang(position: number): string;
  genres(position: number): string[];
  entryAt(position: number): CatalogEntry;
  /** Orders variant labels as the locale does (see `CatalogBuild.labelRank`). */
  labelRank(position: number): number;
  groupId(at: number): string;
  groupGenres(at: number): string[];
  groupMaxRating(at: number): number;
  groupOrigin(at: number): string;
  /** The item position of the group's canonical copy. */
  canonical(at: number): number;
}

/** More than any build's number of distinct labels. */
const LABEL_RANKS = 2 ** 31;

function variantAt(copies: Copies, position: number): Variant {
  const info = copies.prefix(position);
  return {
    label: info.label,
    langCode: copies.lang(position),
    is4K: info.is4K,
    series_id: copies.seriesId(position),
    name: copies.name(position),
  };
}

/** One variant per label, the 4K or else best-rated copy of it; 4K first, then by label. */
function buildVariants(copies: Copies, head: number): Variant[] {
  // A title has a handful of copies: parallel lists beat a map per group.
  const labels: string[] = [];
  const chosen: number[] = [];
  for (let copy = head; copy !== -1; copy = copies.nextCopy[copy]!) {
    const info = copies.prefix(copy);
    const at = labels.indexOf(info.label);
    if (at === -1) {
      labels.push(info.label);
      chosen.push(copy);
      continue;
    }
    const current = chosen[at]!;
    const currentIs4K = copies.prefix(current).is4K;
    if ((info.is4K && !currentIs4K) || (!currentIs4K && copies.rating[copy]! > copies.rating[current]!)) {
      chosen[at] = copy;
    }
  }
  // 4K first, then by label, equals in copy order: an insertion sort, as there are a handful.
  const keys = chosen.map((copy) => (copies.prefix(copy).is4K ? 0 : 1) * LABEL_RANKS + copies.labelRank(copy));
  const variants: Variant[] = [];
  const order: number[] = [];
  for (let at = 0; at < chosen.length; at++) {
    let place = order.length;
    while (place > 0 && keys[order[place - 1]!]! > keys[at]!) place--;
    order.splice(place, 0, at);
  }
  for (const at of order) variants.push(variantAt(copies, chosen[at]!));
  return variants;
}

function hasRepeats(list: readonly string[]): boolean {
  for (let position = 1; position < list.length; position++) {
    if (list.lastIndexOf(list[position]!, position - 1) !== -1) return true;
  }
  return false;
}

/** Every copy's genres once each, in first-seen order. Genre lists are short: no set needed. */
function displayGenres(copies: Copies, head: number): string[] {
  // Copies usually share one genre text, so its list already is the answer.
  const first = copies.genres(head);
  let shared = !hasRepeats(first);
  for (let copy = copies.nextCopy[head]!; shared && copy !== -1; copy = copies.nextCopy[copy]!) {
    shared = copies.genres(copy) === first;
  }
  if (shared) return first;
  const genres: string[] = [];
  for (let copy = head; copy !== -1; copy = copies.nextCopy[copy]!) {
    for (const genre of copies.genres(copy)) if (!genres.includes(genre)) genres.push(genre);
  }
  return genres;
}

/** The title group in group order `at`, whose `count` copies start at item position `head`. */
export function makeTitleGroup(copies: Copies, at: number, head: number, count: number): TitleGroup {
  const canonical = copies.entryAt(copies.canonical(at));
  let genres: string[];
  let variants: Variant[];
  if (count === 1) {
    genres = displayGenres(copies, head);
    variants = [variantAt(copies, head)];
  } else {
    genres = displayGenres(copies, head);
    variants = buildVariants(copies, head);
  }
  return {
    tmdb: copies.groupId(at),
    cleanTitle: canonical.cleanTitle,
    year: canonical.year,
    genres,
    scoreGenres: copies.groupGenres(at),
    maxRating: copies.groupMaxRating(at),
    cover: canonical.cover,
    variants,
    canonical,
    originLang: copies.groupOrigin(at),
  };
}
