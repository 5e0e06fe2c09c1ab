// The kids classifier as plain text processing (fold the whole name, split it into words, look
// the words up): the definition the classifier in src must agree with on every name.
import {
  BLOCKED_TITLES,
  FAMOUS_KIDS_CHANNELS,
  KIDS_STEMS,
  KIDS_WORDS,
  SCRIPT_KIDS_WORDS,
  STEM_EXCLUSIONS,
} from '../../src/kids/kidsWords';
import { LANGUAGE_NAMES, MULTI_REGION_WORDS, NEUTRAL_WORDS, PREFIX_CODES } from '../../src/kids/kidsLanguages';

const NON_ASCII = /[\u0080-\uffff]/;
const COMBINING_MARKS = /[\u0300-\u036f]/g;
/** Latin letters that do not decompose into a base letter and a mark (ø in "Børnekanalen"). */
const UNDECOMPOSED = /[øæłđı]/g;
const UNDECOMPOSED_BASE: Record<string, string> = { ø: 'o', æ: 'ae', ł: 'l', đ: 'd', ı: 'i' };
const NOT_LOOSE = /[^a-z0-9]+/g;
const NOT_HEAD_WORD = /[^a-z0-9+]+/g;
const WHITE_SPACE = /\s/;
const SEPARATOR_MARKS = new Set(['-', '–', '—', ':', '▶', '►']);
const TRAILING_CODE = /\(([a-z]{2,3})\)\s*$/i;

function text(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}

/**
 * Lower case with accents removed (é → e, and ø → o, which has no decomposition); plain ASCII
 * skips the decomposition.
 */
export function norm(value: unknown): string {
  const lower = text(value).toLowerCase();
  if (!NON_ASCII.test(lower)) return lower;
  return lower
    .normalize('NFD')
    .replace(COMBINING_MARKS, '')
    .replace(UNDECOMPOSED, (letter) => UNDECOMPOSED_BASE[letter] ?? letter);
}

/** norm, then every run of anything but a–z and 0–9 becomes one space, trimmed. */
export function loose(value: unknown): string {
  return norm(value).replace(NOT_LOOSE, ' ').trim();
}

function looseWords(value: string): string[] {
  const cleaned = loose(value);
  return cleaned === '' ? [] : cleaned.split(' ');
}

/** Whole-word phrases, found by their first word and compared word by word. */
class PhraseTable {
  private readonly byFirstWord = new Map<string, string[][]>();

  constructor(phrases: readonly string[]) {
    for (const phrase of phrases) {
      const words = looseWords(phrase);
      if (words.length === 0) continue;
      const list = this.byFirstWord.get(words[0]!) ?? [];
      list.push(words);
      this.byFirstWord.set(words[0]!, list);
    }
  }

  /** Does the word sequence hold one of the phrases? */
  foundIn(words: readonly string[]): boolean {
    for (let start = 0; start < words.length; start++) {
      const candidates = this.byFirstWord.get(words[start]!);
      if (!candidates) continue;
      for (const phrase of candidates) {
        if (start + phrase.length > words.length) continue;
        let same = true;
        for (let offset = 1; offset < phrase.length && same; offset++) same = words[start + offset] === phrase[offset];
        if (same) return true;
      }
    }
    return false;
  }
}

const singleKidsWords = new Set<string>();
const kidsPhrases = new PhraseTable(
  KIDS_WORDS.filter((word) => {
    const words = looseWords(word);
    if (words.length === 1) singleKidsWords.add(words[0]!);
    return words.length > 1;
  }),
);
const STEM_KEY_LENGTH = 3;
/** Stems by their first three letters (every stem is longer). */
const stemsByStart = new Map<string, string[]>();
for (const stem of new Set(KIDS_STEMS.map((entry) => loose(entry)))) {
  const list = stemsByStart.get(stem.slice(0, STEM_KEY_LENGTH)) ?? [];
  list.push(stem);
  stemsByStart.set(stem.slice(0, STEM_KEY_LENGTH), list);
}
const stemExclusions = new Set(STEM_EXCLUSIONS);
const scriptWords = [...new Set(SCRIPT_KIDS_WORDS)];
const famousChannels = new PhraseTable(FAMOUS_KIDS_CHANNELS);
const blockedTitles = new PhraseTable(BLOCKED_TITLES);

function isKidsWord(word: string): boolean {
  if (singleKidsWords.has(word)) return true;
  if (word.length <= STEM_KEY_LENGTH || stemExclusions.has(word)) return false;
  const stems = stemsByStart.get(word.slice(0, STEM_KEY_LENGTH));
  return stems !== undefined && stems.some((stem) => word.startsWith(stem));
}

function hasScriptWord(name: string): boolean {
  if (!NON_ASCII.test(name)) return false;
  const lower = name.toLowerCase();
  return scriptWords.some((word) => lower.includes(word));
}

/** `hasKidWord`: a kids word of any language in the name. */
export function hasKidWord(name: unknown): boolean {
  const raw = text(name);
  if (hasScriptWord(raw)) return true;
  const words = looseWords(raw);
  return words.some(isKidsWord) || kidsPhrases.foundIn(words);
}

/** `isFamousKidsChannel`: the name holds a well-known kids channel's name as whole words. */
export function isFamousKidsChannel(name: unknown): boolean {
  return famousChannels.foundIn(looseWords(text(name)));
}

/** An adult title that only looks like a kids title. */
export function isBlockedTitle(name: unknown): boolean {
  return blockedTitles.foundIn(looseWords(text(name)));
}

/** `isKidChannel`: not an adult title, and a kids word or a well-known kids channel. */
export function isKidChannel(name: unknown): boolean {
  const raw = text(name);
  const words = looseWords(raw);
  if (blockedTitles.foundIn(words)) return false;
  return hasScriptWord(raw) || words.some(isKidsWord) || kidsPhrases.foundIn(words) || famousChannels.foundIn(words);
}

/** What a name's prefix says about its language. */
export type LanguageClass = { kind: 'languages'; codes: readonly string[] } | { kind: 'neutral' } | { kind: 'blocked' };

const NEUTRAL: LanguageClass = Object.freeze({ kind: 'neutral' });
const BLOCKED: LanguageClass = Object.freeze({ kind: 'blocked' });
const singleLanguages = new Map<string, LanguageClass>();

function languages(codes: readonly string[]): LanguageClass {
  if (codes.length !== 1) return { kind: 'languages', codes };
  let known = singleLanguages.get(codes[0]!);
  if (!known) {
    known = Object.freeze({ kind: 'languages', codes: Object.freeze([codes[0]!]) });
    singleLanguages.set(codes[0]!, known);
  }
  return known;
}

function isWhiteSpace(character: string | undefined): boolean {
  if (character === undefined) return false;
  if (character === ' ' || character === '\t') return true;
  return character > '~' || character < ' ' ? WHITE_SPACE.test(character) : false;
}

/**
 * Where the prefix ends: the first "|", or the first dash, colon or arrow with white space on
 * both sides (a hyphen inside a word is none); -1 without a separator.
 */
export function prefixEnd(name: string): number {
  for (let index = 0; index < name.length; index++) {
    const character = name[index]!;
    if (character === '|') return index;
    if (isWhiteSpace(character) && SEPARATOR_MARKS.has(name[index + 1]!) && isWhiteSpace(name[index + 2])) return index;
  }
  return -1;
}

/** Reads the language from the name's prefix (the text before "|", " - ", " : ", …). */
export function classifyLanguage(name: unknown): LanguageClass {
  const raw = text(name);
  const end = prefixEnd(raw);
  const separated = end >= 0;
  const head = separated ? raw.slice(0, end) : raw;
  const cleaned = norm(head).replace(NOT_HEAD_WORD, ' ').trim();
  const words = cleaned === '' ? [] : cleaned.split(' ');
  for (const word of words) {
    const language = LANGUAGE_NAMES.get(word);
    if (language) return languages([language]);
  }
  for (const word of words) {
    const set = MULTI_REGION_WORDS.get(word);
    if (set) return languages(set);
  }
  if (words.some((word) => NEUTRAL_WORDS.has(word))) return NEUTRAL;
  for (const word of words) {
    const language = word.length <= 3 ? PREFIX_CODES.get(word) : undefined;
    if (language) return languages([language]);
  }
  const trailing = raw.includes(')') ? TRAILING_CODE.exec(raw) : null;
  const trailingLanguage = trailing ? PREFIX_CODES.get(trailing[1]!.toLowerCase()) : undefined;
  if (trailingLanguage) return languages([trailingLanguage]);
  return separated ? BLOCKED : NEUTRAL;
}
