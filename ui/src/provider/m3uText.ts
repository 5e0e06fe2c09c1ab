// Helpers of the M3U reader: string sharing over the playlist's bytes and position ids.
//
// Each class keeps one idle instance. V8 builds the hidden classes of a class's objects as its
// constructor runs and frees them with the last object that has them, and optimised code that
// checks a freed hidden class is thrown away. A parse's helpers die with it, so without the idle
// ones every full garbage collection between two loads would discard the reader's optimised code,
// and the next load would run unoptimised while it is rebuilt.
import { PlaylistBytes } from './PlaylistBytes';

/** Places an interner starts with; it doubles them as it fills. */
const INITIAL_SLOTS = 256;

/** Hands out one string per distinct run of the playlist's bytes. Known runs are found by a hash
 * of their bytes, so a run seen before costs no new string, not even a throw-away one. */
export class TextInterner {
  /** Keeps the hidden class alive between parses (see the top of this file). */
  static readonly idle = new TextInterner(PlaylistBytes.idle);

  // For each string handed out, where its bytes first came: two runs of equal bytes decode alike.
  private readonly strings: string[] = [];
  private readonly starts: number[] = [];
  private readonly lengths: number[] = [];
  // An open-addressed table of 1 + the index of each string, at its hash and the places after it:
  // far cheaper to probe than a Map, and runs whose hashes collide simply take the next place.
  private slots = new Int32Array(INITIAL_SLOTS);
  private last = -1;

  constructor(private readonly source: PlaylistBytes) {}

  /** The string of `[start, end)` (character boundaries, as for PlaylistBytes.text). */
  take(start: number, end: number): string {
    // Playlists often list a group's entries together: many runs equal the one before.
    const last = this.last;
    if (last >= 0 && this.sameBytes(last, start, end)) return this.strings[last]!;
    const slots = this.slots;
    const mask = slots.length - 1;
    for (let slot = hashOf(this.source.bytes, start, end) & mask; ; slot = (slot + 1) & mask) {
      const known = slots[slot]! - 1;
      if (known < 0) {
        slots[slot] = this.add(start, end) + 1;
        break;
      }
      if (this.sameBytes(known, start, end)) {
        this.last = known;
        return this.strings[known]!;
      }
    }
    // Kept at most half full, so that a probe ends soon.
    if (this.strings.length * 2 > slots.length) this.grow();
    return this.strings[this.last]!;
  }

  private add(start: number, end: number): number {
    const index = this.strings.length;
    this.strings.push(this.source.text(start, end));
    this.starts.push(start);
    this.lengths.push(end - start);
    this.last = index;
    return index;
  }

  private grow(): void {
    const slots = new Int32Array(this.slots.length * 2);
    const mask = slots.length - 1;
    const bytes = this.source.bytes;
    for (let index = 0; index < this.strings.length; index++) {
      const start = this.starts[index]!;
      let slot = hashOf(bytes, start, start + this.lengths[index]!) & mask;
      while (slots[slot] !== 0) slot = (slot + 1) & mask;
      slots[slot] = index + 1;
    }
    this.slots = slots;
  }

  private sameBytes(index: number, start: number, end: number): boolean {
    const length = end - start;
    return this.lengths[index] === length && this.source.sameBytes(this.starts[index]!, start, length);
  }
}

/** A 30-bit hash of `bytes[start, end)`. */
function hashOf(bytes: Uint8Array, start: number, end: number): number {
  let hash = end - start;
  for (let position = start; position < end; position++) {
    hash = Math.imul(hash ^ bytes[position]!, 0x01000193);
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

/**
 * Values such as stream addresses whose heads repeat from one entry to the next
 * (`http://host:port/live/user/pass/` then the stream's own file name): a value whose head, up to
 * its last "/", equals the previous value's is made of one shared head string and its own tail.
 * The engine keeps such a joined string as a pair of references, so each repeat costs the tail
 * and a small pair instead of a copy of the head. Heads shorter than SHORTEST_SHARED_HEAD are
 * not worth the pair; a head seen only once is never made a string of its own.
 */
export class SharedHeads {
  /** Keeps the hidden class alive between parses (see the top of this file). */
  static readonly idle = new SharedHeads(PlaylistBytes.idle);

  private headStart = 0;
  private headLength = -1;
  private head: string | null = null;

  constructor(private readonly source: PlaylistBytes) {}

  /** The string of `[start, end)` (character boundaries, as for PlaylistBytes.text). */
  take(start: number, end: number): string {
    const source = this.source;
    const slash = source.findLast(SLASH, start, end);
    const headLength = slash + 1 - start;
    if (slash < 0 || headLength < SHORTEST_SHARED_HEAD) return source.text(start, end);
    if (headLength !== this.headLength || !source.sameBytes(this.headStart, start, headLength)) {
      this.headStart = start;
      this.headLength = headLength;
      this.head = null;
      return source.text(start, end);
    }
    this.head ??= source.text(start, slash + 1);
    return this.head + source.text(slash + 1, end);
  }
}

const SLASH = 47; // '/'
/** A joined pair takes about as much as 20 characters of a string of its own. */
const SHORTEST_SHARED_HEAD = 24;
