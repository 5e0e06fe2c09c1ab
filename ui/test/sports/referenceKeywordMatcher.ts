// The keyword scan in two plain passes (the text's symbols, then the automaton over them): the
// definition the matcher in src must agree with.
import { normTxt } from '../../src/browse/fuzzy';

export const SHORT_KEYWORD_LENGTH = 4;

const SYMBOLS = 38;
const SPACE_SYMBOL = 36;
const OTHER_SYMBOL = 37;
/** Symbols of characters from U+0080 on, found on first use: -1 not known yet. */
const wideSymbols = new Int8Array(65_536).fill(-1);
const astralSymbols = new Map<number, number>();

/**
 * What normTxt makes of one character: its letter when lower-casing gives a–z or 0–9 alone, a
 * space when it is neither letter nor digit, any other letter or digit otherwise.
 */
function symbolOfCharacter(character: string): number {
  const normalised = normTxt(character);
  if (normalised === '') return SPACE_SYMBOL;
  if (normalised.length === 1 && normalised.charCodeAt(0) < 128) return symbolOf(normalised.charCodeAt(0));
  return OTHER_SYMBOL;
}

function symbolOf(code: number): number {
  if (code >= 97 && code <= 122) return code - 97;
  if (code >= 65 && code <= 90) return code - 65;
  if (code >= 48 && code <= 57) return code - 22;
  if (code < 128) return SPACE_SYMBOL;
  let symbol = wideSymbols[code]!;
  if (symbol < 0) {
    symbol = code >= 0xd800 && code <= 0xdfff ? SPACE_SYMBOL : symbolOfCharacter(String.fromCharCode(code));
    wideSymbols[code] = symbol;
  }
  return symbol;
}

function astralSymbolOf(codePoint: number): number {
  let symbol = astralSymbols.get(codePoint);
  if (symbol === undefined) {
    symbol = symbolOfCharacter(String.fromCodePoint(codePoint));
    astralSymbols.set(codePoint, symbol);
  }
  return symbol;
}

function isLetter(symbol: number): boolean {
  return symbol < 26 || symbol === OTHER_SYMBOL;
}

// The symbols of the text being scanned, reused between calls (the page runs on one thread).
let symbols = new Uint8Array(256);
const partEnds = new Int32Array(3);

/**
 * Appends the symbols of normTxt(text) at `length`, one space apart from what is there; answers
 * the new length. The text is normalised character by character as it is read.
 */
function appendSymbols(value: unknown, length: number): number {
  const text = typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
  if (symbols.length < length + text.length + 1) {
    const grown = new Uint8Array(Math.max(symbols.length * 2, length + text.length + 1));
    grown.set(symbols.subarray(0, length));
    symbols = grown;
  }
  let space = length === 0 || symbols[length - 1] === SPACE_SYMBOL;
  if (!space && text.length > 0) {
    symbols[length++] = SPACE_SYMBOL;
    space = true;
  }
  for (let index = 0; index < text.length; index++) {
    const code = text.charCodeAt(index);
    let symbol: number;
    if (code >= 0xd800 && code <= 0xdbff && index + 1 < text.length) {
      symbol = astralSymbolOf(text.codePointAt(index)!);
      index++;
    } else symbol = symbolOf(code);
    if (symbol === SPACE_SYMBOL) {
      if (space) continue;
      space = true;
    } else space = false;
    symbols[length++] = symbol;
  }
  return length;
}

export class KeywordMatcher {
  private readonly next: Int32Array;
  /** Keyword numbers ending at each state (through the failure links too). */
  private readonly outputs: Int32Array[];
  private readonly lengths: Int32Array;
  private readonly wholeWord: Uint8Array;

  /** keywords: already normalised (normTxt), non-empty. */
  constructor(keywords: readonly string[]) {
    const transitions: number[] = new Array<number>(SYMBOLS).fill(-1);
    const ends: number[][] = [[]];
    this.lengths = new Int32Array(keywords.length);
    this.wholeWord = new Uint8Array(keywords.length);
    keywords.forEach((keyword, number) => {
      this.lengths[number] = keyword.length;
      this.wholeWord[number] = keyword.length <= SHORT_KEYWORD_LENGTH || keyword.includes(' ') ? 1 : 0;
      let state = 0;
      for (let index = 0; index < keyword.length; index++) {
        const slot = state * SYMBOLS + symbolOf(keyword.charCodeAt(index));
        if (transitions[slot] === -1) {
          transitions[slot] = ends.length;
          ends.push([]);
          for (let symbol = 0; symbol < SYMBOLS; symbol++) transitions.push(-1);
        }
        state = transitions[slot]!;
      }
      ends[state]!.push(number);
    });
    const stateCount = ends.length;
    const failure = new Int32Array(stateCount);
    const queue: number[] = [];
    for (let symbol = 0; symbol < SYMBOLS; symbol++) {
      const child = transitions[symbol]!;
      if (child === -1) transitions[symbol] = 0;
      else {
        failure[child] = 0;
        queue.push(child);
      }
    }
    for (let head = 0; head < queue.length; head++) {
      const state = queue[head]!;
      ends[state]!.push(...ends[failure[state]!]!);
      for (let symbol = 0; symbol < SYMBOLS; symbol++) {
        const slot = state * SYMBOLS + symbol;
        const child = transitions[slot]!;
        const fallback = transitions[failure[state]! * SYMBOLS + symbol]!;
        if (child === -1) transitions[slot] = fallback;
        else {
          failure[child] = fallback;
          queue.push(child);
        }
      }
    }
    this.next = Int32Array.from(transitions);
    this.outputs = ends.map((list) => Int32Array.from(list));
  }

  /**
   * Scans normTxt of the three parts joined by spaces (without building that text) and calls
   * `found` with the number of every keyword occurring in it and the part (0–2) its last character
   * is in, in text order; a keyword may be reported more than once.
   */
  scan(first: unknown, second: unknown, third: unknown, found: (keyword: number, part: number) => void): void {
    let length = appendSymbols(first, 0);
    partEnds[0] = length;
    length = appendSymbols(second, length);
    partEnds[1] = length;
    length = appendSymbols(third, length);
    partEnds[2] = length;
    if (length > 0 && symbols[length - 1] === SPACE_SYMBOL) length--;
    const next = this.next;
    let state = 0;
    let part = 0;
    for (let position = 0; position < length; position++) {
      while (position >= partEnds[part]!) part++;
      state = next[state * SYMBOLS + symbols[position]!]!;
      const ending = this.outputs[state]!;
      for (let index = 0; index < ending.length; index++) {
        const keyword = ending[index]!;
        if (this.wholeWord[keyword] === 1) {
          const start = position - this.lengths[keyword]! + 1;
          if (start > 0 && isLetter(symbols[start - 1]!)) continue;
          if (position + 1 < length && isLetter(symbols[position + 1]!)) continue;
        }
        found(keyword, part);
      }
    }
  }
}
