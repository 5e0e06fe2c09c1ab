// Ordering of provider lists: channels by number, films and shows (and categories, and the sports
// rails) by the viewer's region tokens. Every screen sorts through these functions so the same
// list always comes out in the same order.
import { settings, type KeyValueStore } from '../store/store';
import { textOf } from '../text/textOf';
import type { CatalogueItem, CatalogueSection } from './types';

/** Rank of a name that matches no region token. */
export const UNRANKED = 999;
/** Sort key of a channel whose number does not parse: after every numbered one. */
export const UNNUMBERED = 1_000_000_000;

const TOKEN_SEPARATORS = /[,|/;\s]+/;
// Made on first use: a collator makes the engine read megabytes of its locale data, and most
// screens never compare two names.
let collator: Intl.Collator | null = null;

/** The stored region tokens, upper case, in priority order; [] when none are set. */
export function regionTokens(store: KeyValueStore = settings): string[] {
  return store
    .getArray<unknown>('iptv_locale_prefixes')
    .filter((token): token is string => typeof token === 'string' && token.trim() !== '')
    .map((token) => token.trim().toUpperCase());
}

/** Tokens from what the viewer typed: "se, uk;dk" gives ["SE","UK","DK"]. */
export function parseRegionTokens(text: string): string[] {
  return text
    .trim()
    .toUpperCase()
    .split(TOKEN_SEPARATORS)
    .filter((token) => token !== '');
}

/**
 * Position of the first token the name is tagged with ("SE| …", "SE|…", "SE - …", "|SE|…",
 * "(SE)…", or exactly "SE"); UNRANKED when none matches, the name is empty or no tokens are set.
 */
export function regionRank(name: unknown, tokens: readonly string[]): number {
  if (tokens.length === 0) return UNRANKED;
  const text = typeof name === 'string' ? name : typeof name === 'number' ? String(name) : '';
  if (text === '') return UNRANKED;
  const upper = text.toUpperCase();
  for (let index = 0; index < tokens.length; index++) {
    const token = tokens[index]!;
    if (
      upper === token ||
      upper.startsWith(`${token} |`) ||
      upper.startsWith(`${token}|`) ||
      upper.startsWith(`${token} -`) ||
      upper.startsWith(`|${token}|`) ||
      upper.startsWith(`(${token})`)
    ) {
      return index;
    }
  }
  return UNRANKED;
}

/**
 * Stable partition by region rank of `field`: groups in token order, unmatched items last, each
 * group in its incoming order. With no tokens the same list comes back untouched.
 */
export function regionSort<T extends object>(
  list: readonly T[],
  field: keyof T & string,
  tokens: readonly string[],
): T[] {
  if (tokens.length === 0) return list as T[];
  const buckets: T[][] = Array.from({ length: tokens.length + 1 }, () => []);
  for (const item of list) {
    const rank = regionRank((item as Record<string, unknown>)[field], tokens);
    buckets[rank === UNRANKED ? tokens.length : rank]!.push(item);
  }
  return buckets.flat();
}

/** Channel number as the sort reads it. */
export function channelNumber(item: CatalogueItem): number {
  const value = typeof item.num === 'number' ? Math.trunc(item.num) : Number.parseInt(String(item.num ?? ''), 10);
  return Number.isFinite(value) ? value : UNNUMBERED;
}

/** Channels by number ascending, unnumbered last, equal numbers by name (locale-aware). New array. */
export function sortLive(items: readonly CatalogueItem[]): CatalogueItem[] {
  const keyed = items.map((item) => ({ item, number: channelNumber(item), name: textOf(item.name) }));
  const names = (collator ??= new Intl.Collator());
  keyed.sort((left, right) => left.number - right.number || names.compare(left.name, right.name));
  return keyed.map((entry) => entry.item);
}

/** The sort every screen applies to a freshly fetched list of a section. Never changes `items`. */
export function sortCatalogue(
  section: CatalogueSection,
  items: readonly CatalogueItem[],
  tokens: readonly string[],
): CatalogueItem[] {
  if (section === 'live') return sortLive(items);
  const sorted = regionSort(items, section === 'vod' ? 'title' : 'series_name', tokens);
  return sorted === items ? [...items] : sorted;
}
