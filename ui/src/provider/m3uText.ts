// Text helpers of the M3U reader: forward-only searches, string sharing and position ids, all
// working on indexes into the playlist text so that lines are never copied.
//
// Each class keeps one idle instance. V8 builds the hidden classes of a class's objects as its
// constructor runs and frees them with the last object that has them, and optimised code that
// checks a freed hidden class is thrown away. A parse's helpers die with it, so without the idle
// ones every full garbage collection between two loads would discard the reader's optimised code,
// and the next load would run unoptimised while it is rebuilt.

/** Hands out one string per distinct piece of the text. Known pieces are found by a hash of their
 * characters, so a piece seen before costs no new string, not even a throw-away one. */
export class TextInterner {
  /** Keeps the hidden class alive between parses (see the top of this file). */
  static readonly idle = new TextInterner('');

  private readonly byHash = new Map<number, string>();
  // Pieces whose hash is taken by another text; rare enough that a keyed map suffices.
  private readonly colliding = new Map<string, string>();
  private last = '';

  constructor(private readonly text: string) {}

  take(start: number, end: number): string {
    const text = this.text;
    const length = end - start;
    // Playlists often list a group's entries together: many pieces equal the one before.
    const last = this.last;
    if (last.length === length && text.startsWith(last, start)) return last;
    const hash = hashOf(text, start, end);
    let known = this.byHash.get(hash);
    if (known === undefined) {
      known = text.slice(start, end);
      this.byHash.set(hash, known);
    } else if (known.length !== length || !text.startsWith(known, start)) {
      known = this.shareColliding(text.slice(start, end));
    }
    this.last = known;
    return known;
  }

  private shareColliding(piece: string): string {
    const known = this.colliding.get(piece);
    if (known !== undefined) return known;
    this.colliding.set(piece, piece);
    return piece;
  }
}

/** A 30-bit hash of `text[start, end)`: small integers keep the map lookups cheap. */
function hashOf(text: string, start: number, end: number): number {
  let hash = end - start;
  for (let position = start; position < end; position++) {
    hash = Math.imul(hash ^ text.charCodeAt(position), 0x01000193);
  }
  return hash & 0x3fffffff;
}

/** The ids "<prefix>0", "<prefix>1", … in turn. Built from a cached head and a table of three-digit
 * tails, so each id is one short string and no number is turned into text per entry. */
export class PositionIds {
  /** Keeps the hidden class alive between parses (see the top of this file). */
  static readonly idle = new PositionIds('');

  private position = 0;
  private head: string;

  constructor(private readonly prefix: string) {
    this.head = prefix;
  }

  next(): string {
    const position = this.position++;
    const tail = position % 1000;
    if (position < 1000) return this.prefix + String(position);
    if (tail === 0) this.head = this.prefix + String(position / 1000);
    return this.head + THREE_DIGITS[tail];
  }
}

const THREE_DIGITS = Array.from({ length: 1000 }, (_, value) => String(value).padStart(3, '0'));

/** indexOf that remembers its last answer: asking again from a later point before that answer
 * costs nothing, so forward-only searches stay linear over the whole text. */
export class ForwardSearch {
  /** Keeps the hidden class alive between parses (see the top of this file). */
  static readonly idle = new ForwardSearch('', ',');

  private searchedFrom = Number.MAX_SAFE_INTEGER;
  private found = -1;

  constructor(
    private readonly text: string,
    private readonly needle: string,
  ) {}

  find(from: number): number {
    if (from >= this.searchedFrom && (this.found < 0 || this.found >= from)) return this.found;
    this.searchedFrom = from;
    this.found = this.text.indexOf(this.needle, from);
    return this.found;
  }
}
