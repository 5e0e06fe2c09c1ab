// Searching a loaded list: plain "name contains" for films, shows, favourites and history, and
// the forgiving channel search by name and group. Names are prepared once per list (lists are
// replaced, never changed in place, so the list object itself keys the preparation).
import { idText, type CatalogueItem, type CategoryRecord } from '../provider/types';
import { displayName } from './cards';
import { FuzzyIndex, fuzzyMatch } from './fuzzy';

/** Stored search results are capped so a broad query cannot fill the session store. */
export const STORED_RESULTS = 150;
export const SEARCH_PAUSE_MS = 250;
/** Programmes that start within this window ahead count for channel search. */
export const PROGRAMME_WINDOW_MS = 12 * 3_600_000;

const lowerNames = new WeakMap<readonly CatalogueItem[], string[]>();

/** Items whose display name, in lower case, contains the (lower-case, trimmed) query. */
export function nameSearch(list: readonly CatalogueItem[], query: string): CatalogueItem[] {
  if (query === '') return [...list];
  let names = lowerNames.get(list);
  if (!names) {
    names = list.map((item) => displayName(item).toLowerCase());
    lowerNames.set(list, names);
  }
  const found: CatalogueItem[] = [];
  for (let index = 0; index < names.length; index++) if (names[index]!.includes(query)) found.push(list[index]!);
  return found;
}

/**
 * Titles of the channel's programmes that have not ended and start within the next twelve hours.
 * Channels are found by what they show once the programme guide is loaded; until then there are
 * none.
 */
export type UpcomingTitles = (channel: CatalogueItem, nowMs: number) => readonly string[];

export const noProgrammeTitles: UpcomingTitles = () => [];

const channelIndexes = new WeakMap<readonly CatalogueItem[], { names: Map<string, string>; index: FuzzyIndex }>();

function channelIndex(list: readonly CatalogueItem[], categoryNames: Map<string, string>): FuzzyIndex {
  const held = channelIndexes.get(list);
  if (held && held.names === categoryNames) return held.index;
  const texts = list.map((item) => {
    const group = typeof item.group === 'string' ? item.group : (categoryNames.get(idText(item.category_id)) ?? '');
    return `${displayName(item)} ${group}`;
  });
  const index = new FuzzyIndex(texts);
  channelIndexes.set(list, { names: categoryNames, index });
  return index;
}

/** Category id to name, for channel search by category. */
export function categoryNameMap(categories: readonly CategoryRecord[]): Map<string, string> {
  return new Map(categories.map((category) => [idText(category.category_id), String(category.category_name ?? '')]));
}

/** Channels whose name and group match the query, or that show a matching programme soon. */
export function channelSearch(
  list: readonly CatalogueItem[],
  query: string,
  categoryNames: Map<string, string>,
  upcoming: UpcomingTitles = noProgrammeTitles,
  nowMs: number = Date.now(),
): CatalogueItem[] {
  const matched = new Set(channelIndex(list, categoryNames).search(query));
  const found: CatalogueItem[] = [];
  for (let index = 0; index < list.length; index++) {
    const channel = list[index]!;
    if (matched.has(index) || upcoming(channel, nowMs).some((title) => fuzzyMatch(title, query))) found.push(channel);
  }
  return found;
}
