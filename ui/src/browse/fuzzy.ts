// Forgiving text match for channel search: typing errors, word order and punctuation do not
// matter much. `fuzzyMatch` answers for one text; `FuzzyIndex` answers the same question for a
// whole list at once, normalising every name once and comparing each distinct word once per query,
// so a query over a hundred thousand channel names stays well inside one frame.

/** Words shorter than this match only exactly. */
export const MIN_FUZZY_WORD = 4;
/** Least similarity (1 − distance / longer length) of two fuzzy words. */
export const MIN_SIMILARITY = 0.75;

// Runs of other characters are replaced at once: they collapse into one space anyway.
const NOT_WORD = /[^\p{L}\p{N}\s]+/gu;
const SPACES = /\s+/g;

/** Lower case; anything but letters, digits and white space becomes a space; spaces collapsed. */
export function normTxt(text: unknown): string {
  const value = typeof text === 'string' ? text : typeof text === 'number' ? String(text) : '';
  return value.toLowerCase().replace(NOT_WORD, ' ').replace(SPACES, ' ').trim();
}

// Rows of the distance table, reused between calls (the page runs on one thread).
let rowBefore = new Int32Array(64);
let rowPrevious = new Int32Array(64);
let rowCurrent = new Int32Array(64);

/**
 * Optimal string alignment distance: insertions, deletions and substitutions cost 1, and so does
 * swapping two neighbouring characters ("leauge" → "league" is 1).
 */
export function lev(left: string, right: string): number {
  const leftLength = left.length;
  const rightLength = right.length;
  if (leftLength === 0) return rightLength;
  if (rightLength === 0) return leftLength;
  if (rowCurrent.length <= rightLength) {
    rowBefore = new Int32Array(rightLength + 1);
    rowPrevious = new Int32Array(rightLength + 1);
    rowCurrent = new Int32Array(rightLength + 1);
  }
  for (let column = 0; column <= rightLength; column++) rowPrevious[column] = column;
  for (let row = 1; row <= leftLength; row++) {
    rowCurrent[0] = row;
    const leftCode = left.charCodeAt(row - 1);
    for (let column = 1; column <= rightLength; column++) {
      const rightCode = right.charCodeAt(column - 1);
      const cost = leftCode === rightCode ? 0 : 1;
      let best = rowPrevious[column - 1]! + cost;
      const deletion = rowPrevious[column]! + 1;
      if (deletion < best) best = deletion;
      const insertion = rowCurrent[column - 1]! + 1;
      if (insertion < best) best = insertion;
      if (
        row > 1 &&
        column > 1 &&
        leftCode === right.charCodeAt(column - 2) &&
        left.charCodeAt(row - 2) === rightCode &&
        rowBefore[column - 2]! + 1 < best
      ) {
        best = rowBefore[column - 2]! + 1;
      }
      rowCurrent[column] = best;
    }
    const spare = rowBefore;
    rowBefore = rowPrevious;
    rowPrevious = rowCurrent;
    rowCurrent = spare;
  }
  return rowPrevious[rightLength]!;
}

/** Does text word `word` satisfy query word `wanted`? Both normalised, non-empty. */
export function wordsMatch(wanted: string, word: string): boolean {
  if (wanted === word) return true;
  if (wanted.length < MIN_FUZZY_WORD || word.length < MIN_FUZZY_WORD) return false;
  if (word.includes(wanted) || wanted.includes(word)) return true;
  const longer = Math.max(wanted.length, word.length);
  // Similarity ≥ 0.75 needs a distance ≤ a quarter of the longer word, and the distance is at
  // least the difference in length: most words are ruled out without a table.
  const allowed = Math.floor(longer * (1 - MIN_SIMILARITY) + 1e-9);
  if (Math.abs(wanted.length - word.length) > allowed) return false;
  return 1 - lev(wanted, word) / longer >= MIN_SIMILARITY;
}

/** Normalised query words; [] for an empty query. */
function queryWords(normalisedQuery: string): string[] {
  return normalisedQuery === '' ? [] : normalisedQuery.split(' ');
}

/** Does the text match the query? An empty query matches everything, an empty text nothing. */
export function fuzzyMatch(text: unknown, query: unknown): boolean {
  const wantedText = normTxt(query);
  if (wantedText === '') return true;
  const haystack = normTxt(text);
  if (haystack === '') return false;
  if (haystack.includes(wantedText)) return true;
  const words = haystack.split(' ');
  return queryWords(wantedText).every((wanted) => words.some((word) => wordsMatch(wanted, word)));
}

/**
 * A list of texts prepared for repeated `fuzzyMatch` queries. Building it normalises each text
 * once and numbers the distinct words; a query then tests each distinct word once per query word
 * and each text by a few array look-ups.
 */
export class FuzzyIndex {
  private readonly count: number;
  /** Every normalised text, each followed by a line feed, so one indexOf scans them all. */
  private readonly joined: string;
  /** Where each text starts in `joined`; one extra entry marks the end. */
  private readonly textStart: Int32Array;
  /** Word numbers of every text, flattened; text i owns wordIds[wordStart[i] … wordStart[i+1]). */
  private readonly wordIds: Int32Array;
  private readonly wordStart: Int32Array;
  private readonly vocabulary: string[];
  /** Texts holding each word: postings[postingStart[w] … postingStart[w+1]) for word number w. */
  private readonly postingStart: Int32Array;
  private readonly postings: Int32Array;

  constructor(texts: readonly unknown[]) {
    const count = texts.length;
    this.count = count;
    const normalised = new Array<string>(count);
    this.textStart = new Int32Array(count + 1);
    this.wordStart = new Int32Array(count + 1);
    const numbers = new Map<string, number>();
    this.vocabulary = [];
    const ids: number[] = [];
    let offset = 0;
    for (let index = 0; index < count; index++) {
      const text = normTxt(texts[index]);
      normalised[index] = text;
      this.textStart[index] = offset;
      offset += text.length + 1;
      this.wordStart[index] = ids.length;
      if (text === '') continue;
      for (const word of text.split(' ')) {
        let id = numbers.get(word);
        if (id === undefined) {
          id = this.vocabulary.length;
          numbers.set(word, id);
          this.vocabulary.push(word);
        }
        ids.push(id);
      }
    }
    this.textStart[count] = offset;
    this.wordStart[count] = ids.length;
    this.wordIds = Int32Array.from(ids);
    this.postingStart = new Int32Array(this.vocabulary.length + 1);
    for (const id of ids) this.postingStart[id + 1]!++;
    for (let id = 0; id < this.vocabulary.length; id++) this.postingStart[id + 1]! += this.postingStart[id]!;
    this.postings = new Int32Array(ids.length);
    const fill = this.postingStart.slice(0, this.vocabulary.length);
    for (let index = 0; index < count; index++) {
      for (let position = this.wordStart[index]!; position < this.wordStart[index + 1]!; position++) {
        this.postings[fill[this.wordIds[position]!]!++] = index;
      }
    }
    this.joined = normalised.length > 0 ? `${normalised.join('\n')}\n` : '';
  }

  get size(): number {
    return this.count;
  }

  /** Positions of the texts that match, ascending; at most `limit` of them. */
  search(query: unknown, limit = Number.POSITIVE_INFINITY): number[] {
    const wantedText = normTxt(query);
    const count = this.count;
    const found: number[] = [];
    if (wantedText === '') {
      for (let index = 0; index < count && found.length < limit; index++) found.push(index);
      return found;
    }
    // Texts that contain the whole query: one scan of the joined texts (a query never holds a
    // line feed, so a hit never spans two texts).
    const contains = new Uint8Array(count);
    let text = 0;
    for (let at = this.joined.indexOf(wantedText); at >= 0; at = this.joined.indexOf(wantedText, at + 1)) {
      while (this.textStart[text + 1]! <= at) text++;
      contains[text] = 1;
    }
    // The rest need every query word matched by one of their words: each distinct word is
    // compared once, and the texts holding a matching word are reached through its postings.
    const words = queryWords(wantedText);
    const marks = words.map((word) => this.matchingWords(word));
    if (words.length > 31) {
      for (let index = 0; index < count && found.length < limit; index++) {
        if (contains[index] === 1 || this.everyWordMatched(index, marks)) found.push(index);
      }
      return found;
    }
    const seen = new Int32Array(count);
    for (let bit = 0; bit < marks.length; bit++) {
      const mark = marks[bit]!;
      for (let id = 0; id < mark.length; id++) {
        if (mark[id] !== 1) continue;
        for (let at = this.postingStart[id]!; at < this.postingStart[id + 1]!; at++)
          seen[this.postings[at]!]! |= 1 << bit;
      }
    }
    const all = marks.length === 0 ? 0 : (1 << marks.length) - 1;
    for (let index = 0; index < count && found.length < limit; index++) {
      if (contains[index] === 1 || (all !== 0 && seen[index] === all)) found.push(index);
    }
    return found;
  }

  private matchingWords(wanted: string): Uint8Array {
    const mark = new Uint8Array(this.vocabulary.length);
    for (let id = 0; id < this.vocabulary.length; id++) {
      if (wordsMatch(wanted, this.vocabulary[id]!)) mark[id] = 1;
    }
    return mark;
  }

  private everyWordMatched(index: number, marks: Uint8Array[]): boolean {
    const start = this.wordStart[index]!;
    const end = this.wordStart[index + 1]!;
    for (const mark of marks) {
      let hit = false;
      for (let position = start; position < end; position++) {
        if (mark[this.wordIds[position]!] === 1) {
          hit = true;
          break;
        }
      }
      if (!hit) return false;
    }
    return true;
  }
}
