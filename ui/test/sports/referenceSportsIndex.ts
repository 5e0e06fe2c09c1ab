// The sport classification as it reads most plainly (every channel's name and group scanned
// whole): the definition the index in src must agree with on every channel list.
import { normTxt } from '../../src/browse/fuzzy';
import { idText, type CatalogueItem } from '../../src/provider/types';
import { KeywordMatcher } from './referenceKeywordMatcher';
import { EXCLUDED_STREAM_IDS, GENERIC_SPORT_WORDS, SPORTS } from '../../src/sports/sportTable';

const PLACEHOLDER = /^\s*#/;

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

function text(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}

/** A channel's group: `group` (playlists), else `category_name`, else the name of its category. */
export function groupOf(channel: CatalogueItem, categoryNames?: ReadonlyMap<string, string>): string {
  const group = text(channel.group) || text(channel.category_name);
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
  /** Sport codes; empty for a generic sport channel. */
  codes: string[];
  /** normTxt of name and group, for the country boost (made on first use). */
  haystack: string | null;
}

const indexes = new WeakMap<readonly CatalogueItem[], { names?: ReadonlyMap<string, string>; index: SportChannel[] }>();

/** `buildSportsIndex`: the sport channels in list order; reused while the list is the same object. */
export function buildSportsIndex(
  list: readonly CatalogueItem[],
  categoryNames?: ReadonlyMap<string, string>,
): SportChannel[] {
  const held = indexes.get(list);
  if (held && held.names === categoryNames) return held.index;
  const index: SportChannel[] = [];
  const groups = new Map<unknown, string>();
  for (const channel of list) {
    const name = channel.name;
    if (typeof name === 'string' && PLACEHOLDER.test(name)) continue;
    const id = channel.stream_id;
    if (id !== undefined && EXCLUDED_STREAM_IDS.has(typeof id === 'string' ? id.trim() : String(id))) continue;
    let group = typeof channel.group === 'string' ? channel.group : '';
    if (group === '') {
      const category = channel.category_id;
      group = groups.get(category) ?? groupOf(channel, categoryNames);
      groups.set(category, group);
    }
    if (scanChannel(name, group, '')) index.push({ channel, codes: foundCodes(), haystack: null });
  }
  indexes.set(list, { names: categoryNames, index });
  return index;
}
