// Which live channels are sport channels and of which sports, and how the Sports section ranks
// them: the index (once per channel list), the country boost of the region order, the sport ranks
// from interests and watch history, and the plan of hero and rails. Pure functions; page thread.
import { normTxt } from '../browse/fuzzy';
import { idText, type CatalogueItem } from '../provider/types';
import { textOf } from '../text/textOf';
import { KeywordMatcher, type PreparedText } from './keywordMatcher';
import { EXCLUDED_STREAM_IDS, GENERIC_SPORT_WORDS, SPORTS } from './sportTable';

/** Cards per rail. */
export const RAIL_LIMIT = 30;
const INTEREST_WEIGHT = 1000;
const WATCH_WEIGHT = 100;
const WHITE_SPACE = /\s/;
/** The excluded stream ids a number can be (String(8197) is "8197"). */
const EXCLUDED_NUMBERS = new Set(
  [...EXCLUDED_STREAM_IDS].map(Number).filter((id) => EXCLUDED_STREAM_IDS.has(String(id))),
);

const keywordSport: number[] = [];
const keywordTexts: string[] = [];
SPORTS.forEach((sport, sportIndex) => {
  for (const keyword of sport.keywords) {
    keywordTexts.push(normTxt(keyword));
    keywordSport.push(sportIndex);
  }
});
for (const word of GENERIC_SPORT_WORDS) {
  keywordTexts.push(normTxt(word));
  keywordSport.push(-1);
}
const matcher = new KeywordMatcher(keywordTexts);

/** A channel's group: `group` (playlists), else `category_name`, else the name of its category. */
export function groupOf(channel: CatalogueItem, categoryNames?: ReadonlyMap<string, string>): string {
  const group = textOf(channel.group) || textOf(channel.category_name);
  if (group !== '' || !categoryNames) return group;
  return categoryNames.get(idText(channel.category_id)) ?? '';
}

export interface SportClass {
  /** Sport codes in table order. */
  codes: string[];
  /** A sport channel: some sport, or a generic sport word in its name and group. */
  isSport: boolean;
}

// What the last scan found: sports as two bit masks (table positions 0–30 and 31–), and whether a
// generic sport word was in the name or group. One set of variables: the page runs on one thread.
let foundLow = 0;
let foundHigh = 0;
let foundGeneric = false;

function collect(keyword: number, part: number): void {
  const sport = keywordSport[keyword]!;
  // Generic words count in the name and group only.
  if (sport < 0) foundGeneric ||= part < 2;
  else if (sport < 31) foundLow |= 1 << sport;
  else foundHigh |= 1 << (sport - 31);
}

/** Scans name, group and title; answers whether it is a sport channel (results in found…). */
function scanChannel(name: unknown, group: unknown, programmeTitle: unknown): boolean {
  foundLow = 0;
  foundHigh = 0;
  foundGeneric = false;
  matcher.scan(name, group, programmeTitle, collect);
  return foundLow !== 0 || foundHigh !== 0 || foundGeneric;
}

function foundCodes(): string[] {
  const codes: string[] = [];
  if (foundLow === 0 && foundHigh === 0) return codes;
  for (let index = 0; index < SPORTS.length; index++) {
    if (index < 31 ? foundLow & (1 << index) : foundHigh & (1 << (index - 31))) codes.push(SPORTS[index]!.code);
  }
  return codes;
}

/** Classifies a name and group (and optionally a programme title). */
export function classifyText(name: unknown, group: unknown, programmeTitle: unknown = ''): SportClass {
  const isSport = scanChannel(name, group, programmeTitle);
  return { codes: foundCodes(), isSport };
}

/** `chSports`: the sport codes of a channel from its name, group and a programme title. */
export function chSports(
  channel: CatalogueItem,
  programmeTitle: unknown = '',
  categoryNames?: ReadonlyMap<string, string>,
): string[] {
  return classifyText(channel.name, groupOf(channel, categoryNames), programmeTitle).codes;
}

export interface SportChannel {
  channel: CatalogueItem;
  /** Sport codes; empty for a generic sport channel. Shared between channels: never changed. */
  codes: readonly string[];
  /** normTxt of name and group, for the country boost (made on first use). */
  haystack: string | null;
}

const indexes = new WeakMap<readonly CatalogueItem[], { names?: ReadonlyMap<string, string>; index: SportChannel[] }>();

/** What a scan of a group on its own found, and its symbols for the scans of its channels. */
interface ScannedGroup {
  text: PreparedText;
  low: number;
  high: number;
  generic: boolean;
}

function scanGroup(group: string): ScannedGroup {
  foundLow = 0;
  foundHigh = 0;
  foundGeneric = false;
  const text = matcher.prepare(group);
  matcher.scanPrepared(text, collect);
  return { text, low: foundLow, high: foundHigh, generic: foundGeneric };
}

/** Code lists by the sports found, one per combination (channels share them). */
const codeLists = new Map<number, readonly string[]>();
const wideCodeLists = new Map<string, readonly string[]>();

function sharedCodes(): readonly string[] {
  // Keyed by the low mask alone when it says everything: a small integer, no text to build.
  if (foundHigh === 0) {
    let codes = codeLists.get(foundLow);
    if (!codes) {
      codes = Object.freeze(foundCodes());
      codeLists.set(foundLow, codes);
    }
    return codes;
  }
  const key = `${foundLow},${foundHigh}`;
  let codes = wideCodeLists.get(key);
  if (!codes) {
    codes = Object.freeze(foundCodes());
    wideCodeLists.set(key, codes);
  }
  return codes;
}

/** A name that only heads a block of channels ("# UK SPORTS #"); white space before "#" too. */
function isPlaceholder(name: unknown): boolean {
  if (typeof name !== 'string') return false;
  for (let index = 0; index < name.length; index++) {
    const code = name.charCodeAt(index);
    if (code === 35) return true;
    if (code === 32 || (code >= 9 && code <= 13)) continue;
    if (code < 128 || !WHITE_SPACE.test(name.charAt(index))) return false;
  }
  return false;
}

function isExcluded(id: unknown): boolean {
  if (id === undefined) return false;
  if (typeof id === 'number') return EXCLUDED_NUMBERS.has(id);
  return EXCLUDED_STREAM_IDS.has(typeof id === 'string' ? id.trim() : String(id));
}

/** `buildSportsIndex`: the sport channels in list order; reused while the list is the same object. */
export function buildSportsIndex(
  list: readonly CatalogueItem[],
  categoryNames?: ReadonlyMap<string, string>,
): SportChannel[] {
  const held = indexes.get(list);
  if (held && held.names === categoryNames) return held.index;
  const index: SportChannel[] = [];
  // Groups repeat over many channels: each is scanned once, each channel's scan stops shortly
  // after its name.
  const groups = new Map<unknown, ScannedGroup>();
  const ownGroups = new Map<string, ScannedGroup>();
  for (const channel of list) {
    const name = channel.name;
    if (isPlaceholder(name)) continue;
    if (isExcluded(channel.stream_id)) continue;
    let group: ScannedGroup | undefined;
    const own = typeof channel.group === 'string' ? channel.group : '';
    if (own !== '') {
      group = ownGroups.get(own);
      if (!group) {
        group = scanGroup(own);
        ownGroups.set(own, group);
      }
    } else {
      const category = channel.category_id;
      group = groups.get(category);
      if (!group) {
        group = scanGroup(groupOf(channel, categoryNames));
        groups.set(category, group);
      }
    }
    foundLow = group.low;
    foundHigh = group.high;
    foundGeneric = group.generic;
    matcher.scanBefore(name, group.text, collect);
    if (foundLow !== 0 || foundHigh !== 0 || foundGeneric)
      index.push({ channel, codes: sharedCodes(), haystack: null });
  }
  indexes.set(list, { names: categoryNames, index });
  return index;
}

/** `countryBoost`: number of region codes minus the position of the first one the channel shows. */
export function countryBoost(haystack: string, regions: readonly string[]): number {
  for (let position = 0; position < regions.length; position++) {
    const code = normTxt(regions[position]);
    if (code === '') continue;
    if (haystack === code || haystack.startsWith(`${code} `) || haystack.includes(` ${code} `))
      return regions.length - position;
  }
  return 0;
}

/** Watches per sport over the history entries (name or title, and category name). */
export function watchCounts(history: readonly CatalogueItem[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const entry of history) {
    const name = textOf(entry.name) || textOf(entry.title);
    for (const code of classifyText(name, entry.category_name).codes) counts.set(code, (counts.get(code) ?? 0) + 1);
  }
  return counts;
}

/** A sport's rank: 100 per watch, and 1000 minus its position among the stated interests. */
export function sportRank(code: string, interests: readonly string[], watches: ReadonlyMap<string, number>): number {
  const position = interests.indexOf(code);
  return (watches.get(code) ?? 0) * WATCH_WEIGHT + (position >= 0 ? INTEREST_WEIGHT - position : 0);
}

export interface SportsRail {
  code: string;
  channels: CatalogueItem[];
  /** The number the rail's count line shows. */
  count: number;
}

export interface SportsPlan {
  hero: CatalogueItem | null;
  favourites: SportsRail;
  rails: SportsRail[];
  more: SportsRail;
}

export interface PlanInput {
  index: readonly SportChannel[];
  isFavourite(channel: CatalogueItem): boolean;
  interests: readonly string[];
  history: readonly CatalogueItem[];
  regions: readonly string[];
  /** Category names for channels without a group of their own. */
  categoryNames?: ReadonlyMap<string, string>;
}

function byBoost(entries: readonly SportChannel[], boosts: ReadonlyMap<SportChannel, number>): CatalogueItem[] {
  return entries
    .map((entry, position) => ({ entry, position, boost: boosts.get(entry) ?? 0 }))
    .sort((left, right) => right.boost - left.boost || left.position - right.position)
    .map((ranked) => ranked.entry.channel);
}

/** Hero, favourites, one rail per sport by rank, and the catch-all of generic sport channels. */
export function planSports(input: PlanInput): SportsPlan {
  const { index, interests, regions } = input;
  const boosts = new Map<SportChannel, number>();
  for (const entry of index) {
    if (regions.length === 0) break;
    entry.haystack ??= normTxt(`${textOf(entry.channel.name)} ${groupOf(entry.channel, input.categoryNames)}`);
    boosts.set(entry, countryBoost(entry.haystack, regions));
  }
  const watches = watchCounts(input.history);
  const favourites = index.filter((entry) => input.isFavourite(entry.channel));

  const bySport = new Map<string, SportChannel[]>();
  const generic: SportChannel[] = [];
  for (const entry of index) {
    if (entry.codes.length === 0) generic.push(entry);
    for (const code of entry.codes) {
      const list = bySport.get(code) ?? [];
      list.push(entry);
      bySport.set(code, list);
    }
  }
  // Map order is the order in which the sports were first met: ties keep it.
  const rails = [...bySport.entries()]
    .map(([code, entries], met) => ({ code, entries, met, rank: sportRank(code, interests, watches) }))
    .sort((left, right) => right.rank - left.rank || left.met - right.met)
    .map(({ code, entries }) => {
      const channels = byBoost(entries, boosts).slice(0, RAIL_LIMIT);
      return { code, channels, count: channels.length };
    });

  let hero: CatalogueItem | null = favourites[0]?.channel ?? null;
  if (!hero) {
    let best: { entry: SportChannel; rank: number; boost: number } | null = null;
    for (const entry of index) {
      const rank = entry.codes.reduce((top, code) => Math.max(top, sportRank(code, interests, watches)), 0);
      const boost = boosts.get(entry) ?? 0;
      if (!best || rank > best.rank || (rank === best.rank && boost > best.boost)) best = { entry, rank, boost };
    }
    hero = best?.entry.channel ?? null;
  }
  return {
    hero,
    favourites: {
      code: 'favourites',
      channels: favourites.slice(0, RAIL_LIMIT).map((entry) => entry.channel),
      count: favourites.length,
    },
    rails,
    more: { code: 'more', channels: byBoost(generic, boosts).slice(0, RAIL_LIMIT), count: generic.length },
  };
}
