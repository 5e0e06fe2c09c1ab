// Finds many keywords in one pass over a normalised text (an Aho–Corasick automaton over the
// characters normTxt leaves: a–z, 0–9, space, and any other letter or digit as one symbol).
// Short keywords (SHORT_KEYWORD_LENGTH characters or fewer) and phrases count only as whole
// words: as substrings they hit ordinary words ("epl" in replay, "nfl" in conflict, "fina" in
// final, "e sports" in "SE Sports", "us open" in "Venus Open"). Longer single words match inside
// compounds ("Fotbollskanalen").
// Built once per table; page thread (scanning reuses one buffer).
import { normTxt } from '../browse/fuzzy';
import { textOf } from '../text/textOf';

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

/** Symbols of the ASCII characters. */
const ASCII_SYMBOLS = Uint8Array.from({ length: 128 }, (_, code) => symbolOf(code));

// The symbols of the text being scanned and where the scan stands, kept between the parts of one
// scan (the page runs on one thread).
let symbols = new Uint8Array(256);
let scanLength = 0;
let scanState = 0;
/** A position whose keywords wait for the next symbol (the whole-word test); -1 none. */
let pendingPosition = -1;
let pendingState = 0;
let pendingPart = 0;

function reserve(length: number): void {
  if (symbols.length >= length) return;
  const grown = new Uint8Array(Math.max(symbols.length * 2, length));
  grown.set(symbols.subarray(0, scanLength));
  symbols = grown;
}

/** The symbols of normTxt(text), spaces collapsed, leading and trailing ones kept off. */
function symbolsOf(text: string): Uint8Array {
  const result = new Uint8Array(text.length);
  let length = 0;
  let space = true;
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
    result[length++] = symbol;
  }
  return result.slice(0, length > 0 && result[length - 1] === SPACE_SYMBOL ? length - 1 : length);
}

/** A text's symbols, made once to be scanned after the texts of many channels (a shared group). */
export interface PreparedText {
  readonly symbols: Uint8Array;
  /** The text was not empty (it is set apart by a space even when it has no symbols). */
  readonly hadText: boolean;
}

export class KeywordMatcher {
  /** Per state: how many symbols of a keyword it has read (the length of what it matched). */
  private readonly depths: Int32Array;
  /**
   * Per state row (state × SYMBOLS) and symbol: the next state's row times two, plus one when
   * keywords end in that state.
   */
  private readonly moves: Int32Array;
  /** Keyword numbers ending at each state (through the failure links too). */
  private readonly outputs: Int32Array[];
  private readonly lengths: Int32Array;
  private readonly wholeWord: Uint8Array;

  /** keywords: already normalised (normTxt), non-empty. */
  constructor(keywords: readonly string[]) {
    const transitions: number[] = new Array<number>(SYMBOLS).fill(-1);
    const ends: number[][] = [[]];
    const depths: number[] = [0];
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
          depths.push(index + 1);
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
    this.outputs = ends.map((list) => Int32Array.from(list));
    this.depths = Int32Array.from(depths);
    this.moves = Int32Array.from(
      transitions,
      (target) => target * SYMBOLS * 2 + (this.outputs[target]!.length > 0 ? 1 : 0),
    );
  }

  /**
   * Scans normTxt of the three parts joined by spaces (without building that text) and calls
   * `found` with the number of every keyword occurring in it and the part (0–2) its last character
   * is in, in text order; a keyword may be reported more than once.
   */
  scan(first: unknown, second: unknown, third: unknown, found: (keyword: number, part: number) => void): void {
    this.start();
    this.feed(textOf(first), 0, found);
    this.feed(textOf(second), 1, found);
    this.feed(textOf(third), 2, found);
    this.finish(false, found);
  }

  /** The symbols of normTxt(text), to be scanned after other texts with scanBefore. */
  prepare(value: unknown): PreparedText {
    const text = textOf(value);
    return { symbols: symbolsOf(text), hadText: text !== '' };
  }

  /** Reports what scan(text, '', '') reports, from the text's symbols. */
  scanPrepared(text: PreparedText, found: (keyword: number, part: number) => void): void {
    this.start();
    reserve(text.symbols.length);
    for (const symbol of text.symbols) this.step(symbol, 0, found);
    this.finish(false, found);
  }

  /**
   * Reports what scan(first, second, '') reports except the keywords lying wholly in `second`:
   * those a scan of `second` on its own finds (whole-word tests included, as a space sets the
   * parts apart). Reads `second` only while a keyword begun before it may still be running on.
   */
  scanBefore(first: unknown, second: PreparedText, found: (keyword: number, part: number) => void): void {
    this.start();
    this.feed(textOf(first), 0, found);
    const after = second.symbols;
    if (second.hadText) this.separate(1, found);
    reserve(scanLength + after.length);
    let read = 0;
    // The state is the longest keyword start the text ends with: once that lies within `second`,
    // so does every keyword still to be found.
    while (read < after.length && this.depths[scanState / SYMBOLS]! > read) this.step(after[read++]!, 1, found);
    this.finish(read < after.length && isLetter(after[read]!), found);
  }

  private start(): void {
    scanLength = 0;
    scanState = 0;
    pendingPosition = -1;
  }

  /** Ends the scan: reports what waits, with whether a letter follows the scanned symbols. */
  private finish(letterFollows: boolean, found: (keyword: number, part: number) => void): void {
    if (pendingPosition >= 0) this.report(letterFollows, found);
    pendingPosition = -1;
  }

  /** Sets a new part apart from what is there by one space. */
  private separate(part: number, found: (keyword: number, part: number) => void): void {
    if (scanLength === 0 || symbols[scanLength - 1] === SPACE_SYMBOL) return;
    reserve(scanLength + 1);
    this.step(SPACE_SYMBOL, part, found);
  }

  /** Appends one symbol and moves the automaton on. */
  private step(symbol: number, part: number, found: (keyword: number, part: number) => void): void {
    if (pendingPosition >= 0) {
      this.report(isLetter(symbol), found);
      pendingPosition = -1;
    }
    symbols[scanLength] = symbol;
    const move = this.moves[scanState + symbol]!;
    scanState = move >> 1;
    if (move & 1) {
      pendingPosition = scanLength;
      pendingState = scanState;
      pendingPart = part;
    }
    scanLength++;
  }

  /** Appends normTxt(text), one space apart from what is there, normalising as it reads. */
  private feed(text: string, part: number, found: (keyword: number, part: number) => void): void {
    if (text.length === 0) return;
    this.separate(part, found);
    reserve(scanLength + text.length);
    const moves = this.moves;
    const buffer = symbols;
    let length = scanLength;
    let state = scanState;
    let pending = pendingPosition;
    let space = length === 0 || buffer[length - 1] === SPACE_SYMBOL;
    for (let index = 0; index < text.length; index++) {
      const code = text.charCodeAt(index);
      let symbol: number;
      if (code < 128) symbol = ASCII_SYMBOLS[code]!;
      else if (code >= 0xd800 && code <= 0xdbff && index + 1 < text.length) {
        symbol = astralSymbolOf(text.codePointAt(index)!);
        index++;
      } else symbol = symbolOf(code);
      if (symbol === SPACE_SYMBOL) {
        if (space) continue;
        space = true;
      } else space = false;
      buffer[length] = symbol;
      const move = moves[state + symbol]!;
      state = move >> 1;
      // Keywords wait for the next symbol (the whole-word test); they are rare.
      if (pending >= 0) {
        this.report(isLetter(symbol), found);
        pending = -1;
      }
      if (move & 1) {
        pending = length;
        pendingPosition = length;
        pendingState = state;
        pendingPart = part;
      }
      length++;
    }
    pendingPosition = pending;
    scanLength = length;
    scanState = state;
  }

  /** Reports the keywords ending at the waiting position that pass the whole-word test. */
  private report(letterFollows: boolean, found: (keyword: number, part: number) => void): void {
    const ending = this.outputs[pendingState / SYMBOLS]!;
    const position = pendingPosition;
    for (let index = 0; index < ending.length; index++) {
      const keyword = ending[index]!;
      if (this.wholeWord[keyword] === 1) {
        const start = position - this.lengths[keyword]! + 1;
        if (start > 0 && isLetter(symbols[start - 1]!)) continue;
        if (letterFollows) continue;
      }
      found(keyword, pendingPart);
    }
  }
}
