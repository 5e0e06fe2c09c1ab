// Reading a catalogue name: the service or language prefix ("NF - ", "4K-DE - ", "IN-KD - "), the
// trailing year and country code, the clean title, the copy's language and the show's origin.
// Provider names are free text, so every function accepts any value and never throws.

import { isWhitespace } from '../text/whitespace';

/** Prefixes that mean an English copy (4K-EN is deliberately not one of them). */
export const EN_PREFIXES: ReadonlySet<string> = new Set([
  'NF',
  'D+',
  'MAX',
  'AMZ',
  'AP+',
  'APPLE+',
  'EN',
  '4K-NF',
  '4K-D+',
  '4K-MAX',
  '4K-AMZ',
  '4K-AP+',
  '4K-APPLE+',
]);

/** Service or language prefix to the language of the copy. */
export const PREFIX_LANG: ReadonlyMap<string, string> = new Map(
  (
    [
      [['NF', 'D+', 'MAX', 'AMZ', 'AP+', 'APPLE+', 'EN'], 'en'],
      [['VP', 'SC', 'NORDIC', 'SE'], 'sv'],
      [['DE', 'AR-DE'], 'de'],
      [['FR', 'QC'], 'fr'],
      [['IT'], 'it'],
      [['GR'], 'el'],
      [['PL'], 'pl'],
      [['RU'], 'ru'],
      [['NL', 'BE'], 'nl'],
      [['TR'], 'tr'],
      [['AR', 'AR-SUBS', 'AR-DO'], 'ar'],
      [['IN'], 'hi'],
      [['IR'], 'fa'],
      [['PT', 'BR'], 'pt'],
      [['ES'], 'es'],
      [['KR'], 'ko'],
      [['JP'], 'ja'],
    ] as const
  ).flatMap(([prefixes, lang]) => prefixes.map((prefix): [string, string] => [prefix, lang])),
);

/** Country code in parentheses to language. AR here is Argentina; the prefix AR is Arabic. */
export const CC_LANG: ReadonlyMap<string, string> = new Map(
  (
    [
      [['US', 'GB', 'AU', 'CA', 'IE', 'NZ'], 'en'],
      [['SE', 'DK', 'NO', 'FI', 'IS'], 'sv'],
      [['DE', 'AT', 'CH'], 'de'],
      [['FR'], 'fr'],
      [['IT'], 'it'],
      [['ES', 'MX', 'AR'], 'es'],
      [['PT', 'BR'], 'pt'],
      [['NL'], 'nl'],
      [['PL'], 'pl'],
      [['RU'], 'ru'],
      [['GR'], 'el'],
      [['TR'], 'tr'],
      [['IN'], 'hi'],
      [['KR'], 'ko'],
      [['JP'], 'ja'],
      [['SA', 'EG', 'JO', 'KW'], 'ar'],
      [['IL'], 'he'],
      [['TH'], 'th'],
    ] as const
  ).flatMap(([codes, lang]) => codes.map((code): [string, string] => [code, lang])),
);

/** Prefix to the label of its language-version button. */
export const PREFIX_LABEL: ReadonlyMap<string, string> = new Map([
  ...['NF', 'D+', 'MAX', 'AMZ', 'AP+', 'APPLE+', 'EN'].map((prefix): [string, string] => [prefix, 'English']),
  ...['4K-NF', '4K-D+', '4K-MAX', '4K-AMZ', '4K-AP+', '4K-APPLE+'].map((prefix): [string, string] => [
    prefix,
    '4K English',
  ]),
  ['VP', 'Scandinavian (Viaplay)'],
  ['SC', 'Scandinavian'],
  ['NORDIC', 'Nordic'],
  ['SE', 'Swedish'],
  ['DE', 'German'],
  ['4K-DE', '4K German'],
  ['FR', 'French'],
  ['4K-FR', '4K French'],
  ['IT', 'Italian'],
  ['GR', 'Greek'],
  ['PL', 'Polish'],
  ['RU', 'Russian'],
  ['NL', 'Dutch'],
  ['BE', 'Belgian'],
  ['TR', 'Turkish'],
  ['AR', 'Arabic'],
  ['AR-SUBS', 'Arabic'],
  ['AR-DO', 'Arabic'],
  ['AR-DE', 'Arabic/German'],
  ['IN', 'Hindi'],
  ['IR', 'Persian'],
  ['PT', 'Portuguese'],
  ['BR', 'Portuguese (Brazil)'],
  ['QC', 'French (Quebec)'],
  ['ES', 'Spanish'],
  ['KR', 'Korean'],
  ['JP', 'Japanese'],
]);

/** Origins held back until the profile shows interest in them (or the viewer picks languages). */
export const NICHE_LANGS: ReadonlySet<string> = new Set(['ko', 'ja', 'zh', 'ar', 'hi', 'tr', 'th', 'fa', 'he']);
export const NICHE_WATCH_THRESHOLD = 3;

/** Genres that make a show's origin a niche language when nothing else names one. */
export const GENRE_TO_NICHE_LANG: ReadonlyMap<string, string> = new Map([
  ['anime', 'ja'],
  ['animation', 'ja'],
  ['cartoon', 'ja'],
  ['cartoons', 'ja'],
  ['k-drama', 'ko'],
  ['korean', 'ko'],
]);

const CODE_BEFORE_DASH_OR_END = /\(([A-Z]{2,3})\)(?:\s*-|$)/;
const GENRE_SEPARATOR = /\s*[/,]\s*/;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function isUpper(code: number): boolean {
  return code >= 65 && code <= 90;
}

function isPrefixCharacter(code: number): boolean {
  // A–Z, 0–9, "+" and "-"
  return isUpper(code) || (code >= 48 && code <= 57) || code === 43 || code === 45;
}

/**
 * Length of the name's prefix, or 0: an optional "4K-", one letter A–Z, up to nine more of A–Z,
 * 0–9, "+" and "-", then " - ". Scanned by hand because it runs for every catalogue item and a
 * pattern's match arrays were a large share of the garbage of a catalogue pass.
 */
function prefixLength(value: string): number {
  let start = 0;
  if (value.startsWith('4K-')) start = 3;
  if (start >= value.length || !isUpper(value.charCodeAt(start))) return 0;
  let end = start + 1;
  const limit = Math.min(value.length, start + 10);
  while (end < limit && isPrefixCharacter(value.charCodeAt(end))) end++;
  // The run stops at a character outside the set (or after ten); only " - " may follow it.
  return value.startsWith(' - ', end) ? end : 0;
}

/** The service prefix ("NF", "4K-NF", "AR-SUBS"), or "" when the name has none. Case-sensitive. */
export function getPrefix(name: unknown): string {
  const value = text(name);
  const length = prefixLength(value);
  return length > 0 ? value.slice(0, length) : '';
}

/** True for on-demand titles ("NF - Title"); false for live-channel names and unprefixed names. */
export function isScripted(name: unknown): boolean {
  const value = text(name);
  if (value === '') return false;
  if (/^LIVE[\s|]/.test(value) || value.startsWith('##')) return false;
  return getPrefix(value) !== '';
}

/** The name without prefix, episode suffix, trailing year and the country code after it. */
export function cleanShowTitle(name: unknown): string {
  const value = text(name);
  return cleanWithPrefix(value, getPrefix(value));
}

/** `cleanShowTitle` of a name whose prefix is already known. */
export function cleanWithPrefix(name: string, prefix: string): string {
  let value = prefix !== '' ? name.slice(prefix.length + 3) : name;
  const episode = episodeSuffixStart(value);
  if (episode !== -1) value = value.slice(0, episode);
  const year = trailingYearStart(value);
  if (year !== -1) value = value.slice(0, year);
  return value.trim();
}

// Names are read by hand below rather than by patterns: these run for every title shown, and for
// every title of the catalogue when a screen walks all of them.

function isDigit(code: number): boolean {
  return code >= 48 && code <= 57;
}

function isLineBreak(code: number): boolean {
  return code === 10 || code === 13 || code === 0x2028 || code === 0x2029;
}

/** Where " - S01E02…" starts, running to the end on the name's last line; -1 without one. */
function episodeSuffixStart(value: string): number {
  let lastLine = 0;
  for (let position = value.length - 1; position >= 0; position--) {
    if (isLineBreak(value.charCodeAt(position))) {
      lastLine = position + 1;
      break;
    }
  }
  for (let at = value.indexOf(' - S', lastLine); at !== -1; at = value.indexOf(' - S', at + 1)) {
    if (
      at + 9 <= value.length &&
      isDigit(value.charCodeAt(at + 4)) &&
      isDigit(value.charCodeAt(at + 5)) &&
      value.charCodeAt(at + 6) === 69 &&
      isDigit(value.charCodeAt(at + 7)) &&
      isDigit(value.charCodeAt(at + 8))
    ) {
      return at;
    }
  }
  return -1;
}

/** Where "(AB)" or "(ABC)" ending at `end` starts, or -1. */
function codeStart(value: string, end: number): number {
  if (end < 4 || value.charCodeAt(end - 1) !== 41) return -1;
  if (!isUpper(value.charCodeAt(end - 2)) || !isUpper(value.charCodeAt(end - 3))) return -1;
  const before = value.charCodeAt(end - 4);
  if (before === 40) return end - 4;
  return end >= 5 && isUpper(before) && value.charCodeAt(end - 5) === 40 ? end - 5 : -1;
}

/** Where the name's ending " (2019)" or " (2019) (KR)" starts, with the spaces before it; or -1. */
function trailingYearStart(value: string): number {
  let end = value.length;
  const code = codeStart(value, end);
  if (code !== -1) {
    end = code;
    while (end > 0 && isWhitespace(value.charCodeAt(end - 1))) end--;
  }
  const open = end - 6;
  if (
    open < 0 ||
    value.charCodeAt(open) !== 40 ||
    !isDigit(value.charCodeAt(open + 1)) ||
    !isDigit(value.charCodeAt(open + 2)) ||
    !isDigit(value.charCodeAt(open + 3)) ||
    !isDigit(value.charCodeAt(open + 4)) ||
    value.charCodeAt(open + 5) !== 41
  ) {
    return -1;
  }
  let start = open;
  while (start > 0 && isWhitespace(value.charCodeAt(start - 1))) start--;
  return start;
}

/** The first four-digit number in parentheses, or null. */
export function extractYear(name: unknown): number | null {
  const value = text(name);
  for (let at = value.indexOf('('); at !== -1 && at + 5 < value.length; at = value.indexOf('(', at + 1)) {
    let year = 0;
    let digits = 0;
    while (digits < 4 && isDigit(value.charCodeAt(at + 1 + digits))) {
      year = year * 10 + value.charCodeAt(at + 1 + digits) - 48;
      digits++;
    }
    if (digits === 4 && value.charCodeAt(at + 5) === 41) return year;
  }
  return null;
}

function without4K(prefix: string): string {
  return prefix.startsWith('4K-') ? prefix.slice(3) : prefix;
}

/** Language of the copy, from its prefix or, for unknown prefixes, its country code. */
export function detectLang(name: unknown): string {
  const value = text(name);
  return langWithPrefix(value, getPrefix(value));
}

/** `detectLang` of a name whose prefix is already known. */
export function langWithPrefix(value: string, prefix: string): string {
  return prefixLang(prefix) ?? codeLang(value);
}

/** The language a prefix names, or null when the name's country code decides. */
function prefixLang(prefix: string): string | null {
  if (prefix === '' || EN_PREFIXES.has(prefix)) return 'en';
  const direct = PREFIX_LANG.get(prefix);
  if (direct !== undefined) return direct;
  const bare = without4K(prefix);
  const bareLang = PREFIX_LANG.get(bare);
  if (bareLang !== undefined) return bareLang;
  let longest = '';
  for (const key of PREFIX_LANG.keys()) {
    if (key.length > longest.length && bare.startsWith(key)) longest = key;
  }
  return longest !== '' ? PREFIX_LANG.get(longest)! : null;
}

/** The language of the first country code before a dash or at the end; English without one. */
function codeLang(value: string): string {
  const code = CODE_BEFORE_DASH_OR_END.exec(value);
  const found = code ? CC_LANG.get(code[1]!) : undefined;
  return found ?? 'en';
}

/** `langWithPrefix` of a name whose prefix record is already known. */
export function langWithInfo(value: string, info: PrefixInfo): string {
  return info.lang ?? codeLang(value);
}

/** What a name's prefix tells about the copy. One shared, unchanging record per prefix. */
export interface PrefixInfo {
  /** Different for every record made: a cheap key for tables of records. */
  readonly key: number;
  readonly prefix: string;
  /** One of `EN_PREFIXES`. */
  readonly english: boolean;
  readonly is4K: boolean;
  /** `prefixLabel` of the prefix. */
  readonly label: string;
  /** The copy's language, or null when the name's country code decides (`langWithPrefix`). */
  readonly lang: string | null;
}

let prefixInfosMade = 0;

function makePrefixInfo(prefix: string): PrefixInfo {
  return {
    key: prefixInfosMade++,
    prefix,
    english: EN_PREFIXES.has(prefix),
    is4K: prefix.startsWith('4K-'),
    label: prefixLabel(prefix),
    lang: prefixLang(prefix),
  };
}

const NO_PREFIX: PrefixInfo = makePrefixInfo('');
/** Records by prefix; emptied when a hostile list fills it, as records are cheap to remake. */
const prefixInfos = new Map<string, PrefixInfo>();
const MAX_PREFIX_INFOS = 4096;
/** Recently met records by a hash of length and end letters: most items need no new string. */
const recentPrefixes: Array<PrefixInfo | undefined> = new Array<PrefixInfo | undefined>(64).fill(undefined);

/** `getPrefix` of the name, as its shared record. */
export function prefixInfo(name: string): PrefixInfo {
  const length = prefixLength(name);
  if (length === 0) return NO_PREFIX;
  const slot = (length * 31 + name.charCodeAt(0) * 7 + name.charCodeAt(length - 1)) & 63;
  const recent = recentPrefixes[slot];
  if (recent !== undefined && recent.prefix.length === length && name.startsWith(recent.prefix)) return recent;
  const prefix = name.slice(0, length);
  let info = prefixInfos.get(prefix);
  if (info === undefined) {
    if (prefixInfos.size >= MAX_PREFIX_INFOS) prefixInfos.clear();
    info = makePrefixInfo(prefix);
    prefixInfos.set(prefix, info);
  }
  recentPrefixes[slot] = info;
  return info;
}

/** Where the show comes from: a trailing country code wins over the carrying service. */
export function detectOriginLang(name: unknown): string {
  const value = text(name);
  return value === '' ? 'en' : originWithLang(value, detectLang(value));
}

/** `detectOriginLang` of a non-empty name whose content language is already known. */
export function originWithLang(value: string, lang: string): string {
  return trailingCodeLang(value) ?? lang;
}

/** Languages of the two-letter country codes, by (first letter × 26 + second letter). */
const TWO_LETTER_LANG: ReadonlyArray<string | undefined> = (() => {
  const table: Array<string | undefined> = new Array<string | undefined>(26 * 26).fill(undefined);
  for (const [code, lang] of CC_LANG) {
    if (code.length === 2) table[(code.charCodeAt(0) - 65) * 26 + code.charCodeAt(1) - 65] = lang;
  }
  return table;
})();

/**
 * The language of a country code in parentheses at the end of the name ("(KR)", spaces after it
 * allowed), or undefined. Read by hand: it runs for every catalogue item, and most names end in a
 * parenthesis (the year) that a pattern would have to try and give up on.
 */
function trailingCodeLang(value: string): string | undefined {
  let end = value.length;
  while (end > 0 && isWhitespace(value.charCodeAt(end - 1))) end--;
  // "(AB)" at least, closing at end - 1.
  if (end < 4 || value.charCodeAt(end - 1) !== 41) return undefined;
  const first = value.charCodeAt(end - 3);
  const second = value.charCodeAt(end - 2);
  if (!isUpper(first) || !isUpper(second)) return undefined;
  const before = value.charCodeAt(end - 4);
  if (before === 40) return TWO_LETTER_LANG[(first - 65) * 26 + second - 65];
  if (end >= 5 && isUpper(before) && value.charCodeAt(end - 5) === 40)
    return CC_LANG.get(value.slice(end - 4, end - 1));
  return undefined;
}

/** The label of a copy's language-version button. */
export function variantLabel(name: unknown): string {
  return prefixLabel(getPrefix(name));
}

/** The button label of a prefix already read from a name. */
export function prefixLabel(prefix: string): string {
  return PREFIX_LABEL.get(prefix) ?? (prefix !== '' ? prefix : 'Unknown');
}

/** "Drama / Crime, Sci-Fi" → ["drama", "crime", "sci-fi"]. Duplicates are kept. */
export function parseGenres(genre: unknown): string[] {
  return text(genre)
    .split(GENRE_SEPARATOR)
    .map((piece) => piece.trim().toLowerCase())
    .filter((piece) => piece !== '');
}

/** "sci-fi & fantasy" → "Sci-Fi & Fantasy". */
export function titleCaseGenre(genre: string): string {
  return genre.replace(/(^|[^\p{L}\p{N}'’])(\p{L})/gu, (_match, before: string, letter: string) => {
    return before + letter.toUpperCase();
  });
}
