// Name classification for kids profiles: is a name child-oriented (kids words in many languages,
// well-known kids channels, minus adult titles that contain a kids word), and which language does
// a provider's name prefix announce. Pure functions over the word tables plus the two settings
// keys of the active profile; page thread (names are split into reused buffers, one pass each,
// because whole channel lists go through here). Every name is untrusted text: anything that is
// not a string classifies as an empty name.
import { settings, type KeyValueStore } from '../store/store';
import {
  BLOCKED_TITLES,
  FAMOUS_KIDS_CHANNELS,
  KIDS_STEMS,
  KIDS_WORDS,
  SCRIPT_KIDS_WORDS,
  STEM_EXCLUSIONS,
} from './kidsWords';
import { LANGUAGE_NAMES, MULTI_REGION_WORDS, NEUTRAL_WORDS, PREFIX_CODES } from './kidsLanguages';
import { textOf } from '../text/textOf';
import { norm } from './foldedText';
import { OUTSIDE, WordCharacters, WordTrie } from './WordTrie';

export const KIDS_FLAG_KEY = 'iptv_is_kids';
export const KIDS_LANGS_KEY = 'iptv_kids_langs';

const NON_ASCII = /[\u0080-\uffff]/;
const NOT_LOOSE = /[^a-z0-9]+/g;
const WHITE_SPACE = /\s/;
const TRAILING_CODE = /\(([a-z]{2,3})\)\s*$/i;
const LANGUAGE_CODE = /^[a-z]{2,3}$/;

export { norm } from './foldedText';

/** norm, then every run of anything but a–z and 0–9 becomes one space, trimmed. */
export function loose(value: unknown): string {
  return norm(value).replace(NOT_LOOSE, ' ').trim();
}

function looseWords(value: string): string[] {
  const cleaned = loose(value);
  return cleaned === '' ? [] : cleaned.split(' ');
}

// Every word of the kids tables, by the node a name's word reaches in this trie.
const words = new WordTrie(WordCharacters.LettersAndDigits);
/** A kids word on its own. */
const KIDS_WORD = 1;
/** A stem that kids compounds start with. */
const STEM = 2;
/** A word that starts with a stem but is no kids word. */
const STEM_EXCLUSION = 4;
/** The first word of a phrase of some table. */
const PHRASE_START = 8;
/** Stems are longer than this; so must be the words they are tested on. */
const STEM_KEY_LENGTH = 3;

/** Whole-word phrases, found by the node of their first word and compared word by word. */
class PhraseTable {
  private readonly byFirstWord = new Map<number, Int32Array[]>();

  constructor(phrases: readonly string[]) {
    for (const phrase of phrases) {
      const nodes = Int32Array.from(looseWords(phrase), (word) => words.add(word));
      if (nodes.length === 0) continue;
      words.mark(nodes[0]!, PHRASE_START);
      const list = this.byFirstWord.get(nodes[0]!) ?? [];
      list.push(nodes);
      this.byFirstWord.set(nodes[0]!, list);
    }
  }

  /** Do the first `count` words of the last split hold one of the phrases? */
  foundIn(count: number): boolean {
    const nodes = words.wordNodes;
    for (let start = 0; start < count; start++) {
      if (!(words.marksOf(nodes[start]!) & PHRASE_START)) continue;
      const candidates = this.byFirstWord.get(nodes[start]!);
      if (!candidates) continue;
      for (const phrase of candidates) {
        if (start + phrase.length > count) continue;
        let same = true;
        for (let offset = 1; offset < phrase.length && same; offset++) same = nodes[start + offset] === phrase[offset];
        if (same) return true;
      }
    }
    return false;
  }
}

const kidsPhrases = new PhraseTable(
  KIDS_WORDS.filter((word) => {
    const found = looseWords(word);
    if (found.length === 1) words.mark(words.add(found[0]!), KIDS_WORD);
    return found.length > 1;
  }),
);
for (const stem of new Set(KIDS_STEMS.map((entry) => loose(entry)))) {
  // Stems are looked up by their first three letters: a shorter one never matched.
  if (stem.length >= STEM_KEY_LENGTH && !stem.includes(' ')) words.mark(words.add(stem), STEM);
}
for (const word of STEM_EXCLUSIONS) if (/^[a-z0-9]+$/.test(word)) words.mark(words.add(word), STEM_EXCLUSION);
const famousChannels = new PhraseTable(FAMOUS_KIDS_CHANNELS);
const blockedTitles = new PhraseTable(BLOCKED_TITLES);

/** Splits a name into the words of its loose form (in `words`); answers their number. */
function splitLoose(name: string): number {
  return words.split(name, name.length);
}

/** A kids word among the first `count` words of the last split: a table word or a stem's compound. */
function hasKidsWordIn(count: number): boolean {
  for (let index = 0; index < count; index++) {
    const marks = words.marksOf(words.wordNodes[index]!);
    if (marks & KIDS_WORD) return true;
    if (words.wordLengths[index]! <= STEM_KEY_LENGTH || marks & STEM_EXCLUSION) continue;
    if (words.wordPassed[index]! & STEM) return true;
  }
  return false;
}

const scriptWords = [...new Set(SCRIPT_KIDS_WORDS)];
/** Code units the script words start with. */
const scriptStarts = new Set(scriptWords.map((word) => word.charCodeAt(0)));
/** The script words by their first code unit. */
const scriptWordsByStart = new Map<number, string[]>();
for (const word of scriptWords) {
  const list = scriptWordsByStart.get(word.charCodeAt(0)) ?? [];
  list.push(word);
  scriptWordsByStart.set(word.charCodeAt(0), list);
}
const SIGMA = 0x3a3;
/** Per code unit: may lower-casing it give a script word's first code unit? -1 not known yet. */
const mayStartScriptWord = new Int8Array(65_536).fill(-1);

function startsScriptWord(code: number): boolean {
  let known = mayStartScriptWord[code]!;
  if (known < 0) {
    // Σ lower-cases to σ or ς depending on its neighbours; a surrogate's letter is only known in pairs.
    const surrogate = code >= 0xd800 && code <= 0xdfff;
    const lower = code === SIGMA ? 'σς' : String.fromCharCode(code).toLowerCase();
    let found = false;
    for (let index = 0; index < lower.length; index++) found ||= scriptStarts.has(lower.charCodeAt(index));
    if (surrogate) for (const start of scriptStarts) found ||= start >= 0xd800 && start <= 0xdfff;
    known = found ? 1 : 0;
    mayStartScriptWord[code] = known;
  }
  return known === 1;
}

/** The lowest code unit lower-casing can turn into a script word's first one. */
const lowestScriptStart = [...scriptStarts].some((code) => code < 128) ? 0 : 128;

function hasScriptWord(name: string): boolean {
  // Most names hold no code unit a script word can start with: skip lower-casing them.
  let candidate = false;
  let nonAscii = false;
  for (let index = 0; index < name.length && !candidate; index++) {
    const code = name.charCodeAt(index);
    nonAscii ||= code >= 128;
    candidate = code >= lowestScriptStart && startsScriptWord(code);
  }
  if (!candidate || !(nonAscii || NON_ASCII.test(name))) return false;
  const lower = name.toLowerCase();
  for (let index = 0; index < lower.length; index++) {
    const starting = scriptWordsByStart.get(lower.charCodeAt(index));
    if (starting) for (const word of starting) if (lower.startsWith(word, index)) return true;
  }
  return false;
}

/** `hasKidWord`: a kids word of any language in the name. */
export function hasKidWord(name: unknown): boolean {
  const raw = textOf(name);
  const count = splitLoose(raw);
  return hasKidsWordIn(count) || kidsPhrases.foundIn(count) || hasScriptWord(raw);
}

/** `isFamousKidsChannel`: the name holds a well-known kids channel's name as whole words. */
export function isFamousKidsChannel(name: unknown): boolean {
  return famousChannels.foundIn(splitLoose(textOf(name)));
}

/** An adult title that only looks like a kids title. */
export function isBlockedTitle(name: unknown): boolean {
  return blockedTitles.foundIn(splitLoose(textOf(name)));
}

/** `isKidChannel`: not an adult title, and a kids word or a well-known kids channel. */
export function isKidChannel(name: unknown): boolean {
  const raw = textOf(name);
  const count = splitLoose(raw);
  const kids =
    hasKidsWordIn(count) || kidsPhrases.foundIn(count) || famousChannels.foundIn(count) || hasScriptWord(raw);
  return kids && !blockedTitles.foundIn(count);
}

/** What a name's prefix says about its language. */
export type LanguageClass = { kind: 'languages'; codes: readonly string[] } | { kind: 'neutral' } | { kind: 'blocked' };

const NEUTRAL: LanguageClass = Object.freeze({ kind: 'neutral' });
const BLOCKED: LanguageClass = Object.freeze({ kind: 'blocked' });
const singleLanguages = new Map<string, LanguageClass>();

/** The class of one language, made once per code. */
function language(code: string): LanguageClass {
  let known = singleLanguages.get(code);
  if (!known) {
    known = Object.freeze({ kind: 'languages', codes: Object.freeze([code]) });
    singleLanguages.set(code, known);
  }
  return known;
}

function languages(codes: readonly string[]): LanguageClass {
  return codes.length === 1 ? language(codes[0]!) : { kind: 'languages', codes };
}

// The words of the language tables, with what each says, by the node a head word reaches.
const headWords = new WordTrie(WordCharacters.LettersDigitsAndPlus);
const languageNames = new Map<number, string>();
const multiRegions = new Map<number, readonly string[]>();
const prefixCodes = new Map<number, string>();
const LANGUAGE_NAME = 1;
const MULTI_REGION = 2;
const NEUTRAL_WORD = 4;
const PREFIX_CODE = 8;
for (const [word, code] of LANGUAGE_NAMES) {
  const node = headWords.add(word);
  languageNames.set(node, code);
  headWords.mark(node, LANGUAGE_NAME);
}
for (const [word, set] of MULTI_REGION_WORDS) {
  const node = headWords.add(word);
  multiRegions.set(node, set);
  headWords.mark(node, MULTI_REGION);
}
for (const word of NEUTRAL_WORDS) headWords.mark(headWords.add(word), NEUTRAL_WORD);
// Prefix codes count only on words of up to three characters.
for (const [word, code] of PREFIX_CODES) {
  if (word.length > 3) continue;
  const node = headWords.add(word);
  prefixCodes.set(node, code);
  headWords.mark(node, PREFIX_CODE);
}

function isWhiteSpace(code: number): boolean {
  if (code === 32 || code === 9) return true;
  return code > 126 || (code < 32 && code >= 0) ? WHITE_SPACE.test(String.fromCharCode(code)) : false;
}

function isSeparatorMark(code: number): boolean {
  // - – — : ▶ ►
  return code === 45 || code === 0x2013 || code === 0x2014 || code === 58 || code === 0x25b6 || code === 0x25ba;
}

/**
 * Where the prefix ends: the first "|", or the first dash, colon or arrow with white space on
 * both sides (a hyphen inside a word is none); -1 without a separator.
 */
export function prefixEnd(name: string): number {
  const length = name.length;
  for (let index = 0; index < length; index++) {
    const code = name.charCodeAt(index);
    if (code === 124) return index;
    if (
      index + 2 < length &&
      isSeparatorMark(name.charCodeAt(index + 1)) &&
      isWhiteSpace(code) &&
      isWhiteSpace(name.charCodeAt(index + 2))
    )
      return index;
  }
  return -1;
}

/** Reads the language from the name's prefix (the text before "|", " - ", " : ", …). */
export function classifyLanguage(name: unknown): LanguageClass {
  const raw = textOf(name);
  const end = prefixEnd(raw);
  const separated = end >= 0;
  const count = headWords.split(raw, separated ? end : raw.length);
  const nodes = headWords.wordNodes;
  let multi: readonly string[] | undefined;
  let neutral = false;
  let prefix: string | undefined;
  // In order of strength: a language name, a multi-region word, a neutral word, a prefix code.
  for (let index = 0; index < count; index++) {
    const node = nodes[index]!;
    if (node === OUTSIDE) continue;
    const marks = headWords.marksOf(node);
    if (marks === 0) continue;
    if (marks & LANGUAGE_NAME) return language(languageNames.get(node)!);
    if (marks & MULTI_REGION) multi ??= multiRegions.get(node);
    if (marks & NEUTRAL_WORD) neutral = true;
    if (marks & PREFIX_CODE && headWords.wordLengths[index]! <= 3) prefix ??= prefixCodes.get(node);
  }
  if (multi) return languages(multi);
  if (neutral) return NEUTRAL;
  if (prefix) return language(prefix);
  const trailing = raw.includes(')') ? TRAILING_CODE.exec(raw) : null;
  const trailingLanguage = trailing ? PREFIX_CODES.get(trailing[1]!.toLowerCase()) : undefined;
  if (trailingLanguage) return language(trailingLanguage);
  return separated ? BLOCKED : NEUTRAL;
}

/** `parseLang`: the (first) language code the name's prefix announces, or "". */
export function parseLang(name: unknown): string {
  const found = classifyLanguage(name);
  return found.kind === 'languages' ? found.codes[0]! : '';
}

/** `active`: the active profile is a kids profile. */
export function active(store: KeyValueStore = settings): boolean {
  return store.get(KIDS_FLAG_KEY) === '1';
}

/**
 * `langs`: the chosen languages in the parent's order. Absent, unparsable or not a list gives [];
 * entries that are not language codes are dropped, so a garbled value asks again.
 */
export function langs(store: KeyValueStore = settings): string[] {
  const value = store.getJson<unknown>(KIDS_LANGS_KEY, null);
  if (!Array.isArray(value)) return [];
  const codes: string[] = [];
  for (const entry of value) {
    if (typeof entry === 'string' && LANGUAGE_CODE.test(entry) && !codes.includes(entry)) codes.push(entry);
  }
  return codes;
}

/** `langOk`: the language gate. No chosen languages passes; neutral names pass. */
export function langOk(name: unknown, chosen: readonly string[] = langs()): boolean {
  if (chosen.length === 0) return true;
  const found = classifyLanguage(name);
  if (found.kind === 'neutral') return true;
  if (found.kind === 'blocked') return false;
  for (const code of found.codes) if (chosen.includes(code)) return true;
  return false;
}

/** Position of the name's language in the chosen list; other or no language sorts last. */
export function languageIndex(name: unknown, chosen: readonly string[]): number {
  const found = classifyLanguage(name);
  if (found.kind !== 'languages') return chosen.length;
  let best = chosen.length;
  for (const code of found.codes) {
    const at = chosen.indexOf(code);
    if (at >= 0 && at < best) best = at;
  }
  return best;
}

/** `allowCategory`: both gates for a category name (famous channel names do not count here). */
export function allowCategory(name: unknown, store: KeyValueStore = settings): boolean {
  if (!active(store)) return true;
  return langOk(name, langs(store)) && hasKidWord(name);
}

/** Stable order by the language of each entry's name: the first chosen language first. */
export function orderByLanguage<T>(list: readonly T[], nameOf: (entry: T) => unknown, chosen: readonly string[]): T[] {
  const ranked = list.map((entry, position) => ({ entry, position, rank: languageIndex(nameOf(entry), chosen) }));
  ranked.sort((left, right) => left.rank - right.rank || left.position - right.position);
  return ranked.map((entry) => entry.entry);
}
