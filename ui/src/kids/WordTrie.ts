// The words of the name tables as a trie, and the splitting of a name into words in one pass over
// its code units, each folded as norm folds it: a word is a run of a–z and 0–9 (and "+" where
// the characters say so) in the folded name. Each word is read as the trie node it reaches, so a
// name is classified without building its folded copy or its words as texts.
// Built once per table at load; `split` runs on the page thread and reuses its buffers.
import { foldUnit } from './foldedText';

/** Which characters make up a word; everything else separates words. */
export enum WordCharacters {
  /** a–z and 0–9. */
  LettersAndDigits,
  /** a–z, 0–9 and "+" ("UK+" is one word). */
  LettersDigitsAndPlus,
}

const SYMBOLS = 37;
const PLUS_SYMBOL = 36;
/** A node no word of the tables continues from. */
export const OUTSIDE = -1;

/** The symbol of a folded character: a–z, 0–9, "+" (when it counts), else -1. */
function symbolOf(code: number, characters: WordCharacters): number {
  if (code >= 97 && code <= 122) return code - 97;
  if (code >= 48 && code <= 57) return code - 22;
  if (code === 43 && characters === WordCharacters.LettersDigitsAndPlus) return PLUS_SYMBOL;
  return -1;
}

export class WordTrie {
  private next = new Int32Array(SYMBOLS * 64).fill(OUTSIDE);
  private marks = new Uint8Array(64);
  private nodeCount = 1;

  /** Per word of the last `split`: the node it reached (OUTSIDE when it left the trie). */
  wordNodes = new Int32Array(64);
  /** Per word of the last `split`: its length in folded characters. */
  wordLengths = new Int32Array(64);
  /** Per word of the last `split`: the marks of the nodes its walk passed, or-ed together. */
  wordPassed = new Uint8Array(64);

  constructor(private readonly characters: WordCharacters) {}

  /** Adds a word (already folded, only word characters) and answers its node. */
  add(word: string): number {
    let node = 0;
    for (let index = 0; index < word.length; index++) {
      const symbol = symbolOf(word.charCodeAt(index), this.characters);
      if (symbol < 0) throw new Error(`Not a word: ${word}`);
      const slot = node * SYMBOLS + symbol;
      if (this.next[slot] === OUTSIDE) {
        if ((this.nodeCount + 1) * SYMBOLS > this.next.length) this.grow();
        this.next[slot] = this.nodeCount++;
      }
      node = this.next[slot]!;
    }
    return node;
  }

  /** Sets mark bits on a node (a word or a stem that words may start with). */
  mark(node: number, bits: number): void {
    this.marks[node]! |= bits;
  }

  /** The mark bits of a node; none for OUTSIDE. */
  marksOf(node: number): number {
    return node === OUTSIDE ? 0 : this.marks[node]!;
  }

  private grow(): void {
    const next = new Int32Array(this.next.length * 2).fill(OUTSIDE);
    next.set(this.next);
    this.next = next;
    const marks = new Uint8Array(this.marks.length * 2);
    marks.set(this.marks);
    this.marks = marks;
  }

  /**
   * Splits the folded form of text[0, end) into words, into wordNodes, wordLengths and
   * wordPassed; answers the number of words.
   */
  split(text: string, end: number): number {
    let count = 0;
    let node = 0;
    let length = 0;
    let passed = 0;
    const next = this.next;
    const marks = this.marks;
    const characters = this.characters;
    for (let index = 0; index <= end; index++) {
      const code = index < end ? text.charCodeAt(index) : 32;
      if (code < 128) {
        const symbol = symbolOf(code >= 65 && code <= 90 ? code + 32 : code, characters);
        if (symbol >= 0) {
          if (node !== OUTSIDE) {
            node = next[node * SYMBOLS + symbol]!;
            if (node !== OUTSIDE) passed |= marks[node]!;
          }
          length++;
          continue;
        }
      } else {
        const folded = foldUnit(code);
        if (folded === '') continue;
        const first = symbolOf(folded.charCodeAt(0), characters);
        if (first >= 0) {
          for (let at = 0; at < folded.length; at++) {
            if (node !== OUTSIDE) {
              node = next[node * SYMBOLS + symbolOf(folded.charCodeAt(at), characters)]!;
              if (node !== OUTSIDE) passed |= marks[node]!;
            }
            length++;
          }
          continue;
        }
      }
      // A separator: it ends the word being read, if any.
      if (length === 0) continue;
      if (count === this.wordNodes.length) this.growWords();
      this.wordNodes[count] = node;
      this.wordLengths[count] = length;
      this.wordPassed[count] = passed;
      count++;
      node = 0;
      length = 0;
      passed = 0;
    }
    return count;
  }

  private growWords(): void {
    const size = this.wordNodes.length * 2;
    const nodes = new Int32Array(size);
    nodes.set(this.wordNodes);
    this.wordNodes = nodes;
    const lengths = new Int32Array(size);
    lengths.set(this.wordLengths);
    this.wordLengths = lengths;
    const passed = new Uint8Array(size);
    passed.set(this.wordPassed);
    this.wordPassed = passed;
  }
}
