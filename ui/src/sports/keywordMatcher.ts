// Finds many keywords in one pass over a normalised text (an Aho–Corasick automaton over the
// characters normTxt leaves: a–z, 0–9, space, and any other letter or digit as one symbol).
// Short keywords (SHORT_KEYWORD_LENGTH characters or fewer) and phrases count only as whole
// words: as substrings they hit ordinary words ("epl" in replay, "nfl" in conflict, "fina" in
// final, "e sports" in "SE Sports", "us open" in "Venus Open"). Longer single words match inside
// compounds ("Fotbollskanalen").
// Built once per table; any thread.

export const SHORT_KEYWORD_LENGTH = 4;

const SYMBOLS = 38;
const SPACE_SYMBOL = 36;
const OTHER_SYMBOL = 37;

function symbolOf(code: number): number {
  if (code >= 97 && code <= 122) return code - 97;
  if (code >= 48 && code <= 57) return code - 22;
  if (code === 32) return SPACE_SYMBOL;
  return OTHER_SYMBOL;
}

/** Letters of any script; digits and spaces bound a word. */
function isLetterAt(text: string, position: number): boolean {
  if (position < 0 || position >= text.length) return false;
  const code = text.charCodeAt(position);
  if (code >= 97 && code <= 122) return true;
  if (code < 128) return false;
  // normTxt leaves only letters, digits and spaces: anything else non-ASCII is a letter or digit.
  return !/\p{N}/u.test(text[position]!);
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
   * Calls `found` with the number of every keyword occurring in `text` (normalised) and the
   * position of its last character, in text order; a keyword may be reported more than once.
   */
  scan(text: string, found: (keyword: number, endPosition: number) => void): void {
    const to = text.length;
    const next = this.next;
    let state = 0;
    for (let position = 0; position < to; position++) {
      state = next[state * SYMBOLS + symbolOf(text.charCodeAt(position))]!;
      const ending = this.outputs[state]!;
      for (let index = 0; index < ending.length; index++) {
        const keyword = ending[index]!;
        if (this.wholeWord[keyword] === 1) {
          const start = position - this.lengths[keyword]! + 1;
          if (isLetterAt(text, start - 1) || isLetterAt(text, position + 1)) continue;
        }
        found(keyword, position);
      }
    }
  }
}
