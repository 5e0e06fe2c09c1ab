// Numbering the distinct values a catalogue build meets (prefix records, genre texts, TMDB ids), in
// order of first sight. Each is asked once per item, so the common cases avoid hashing a string.
import type { PrefixInfo } from './names';

/** Numbers of distinct values by first sight, kept in a map. */
export class Numbering<T> {
  readonly list: T[] = [];
  private readonly numbers = new Map<T, number>();

  numberOf(value: T): number {
    let number = this.numbers.get(value);
    if (number === undefined) {
      number = this.list.length;
      this.list.push(value);
      this.numbers.set(value, number);
    }
    return number;
  }

  /** A numbering with the same numbers, numbering further values apart from this one. */
  clone(): Numbering<T> {
    const copy = new Numbering<T>();
    for (const value of this.list) copy.numberOf(value);
    return copy;
  }
}

const FRONT_SIZE = 256;

/** Numbers of prefix records; a small table by record key answers most items without the map. */
export class PrefixNumbering {
  private readonly numbering = new Numbering<PrefixInfo>();
  private readonly front: Array<PrefixInfo | undefined> = new Array<PrefixInfo | undefined>(FRONT_SIZE).fill(undefined);
  private readonly frontNumbers = new Int32Array(FRONT_SIZE);

  get list(): readonly PrefixInfo[] {
    return this.numbering.list;
  }

  numberOf(info: PrefixInfo): number {
    const slot = info.key & (FRONT_SIZE - 1);
    if (this.front[slot] === info) return this.frontNumbers[slot]!;
    const number = this.numbering.numberOf(info);
    this.front[slot] = info;
    this.frontNumbers[slot] = number;
    return number;
  }

  /** A numbering with the same numbers, numbering further records apart from this one. */
  clone(): PrefixNumbering {
    const copy = new PrefixNumbering();
    for (const info of this.list) copy.numberOf(info);
    return copy;
  }
}

/**
 * Numbers of texts. A small table by length and three letters answers a text met before without
 * hashing it: every item's text is a string of its own, and a map would hash each one in full.
 */
export class TextNumbering {
  private readonly numbering = new Numbering<string>();
  private readonly front: Array<string | undefined> = new Array<string | undefined>(FRONT_SIZE).fill(undefined);
  private readonly frontNumbers = new Int32Array(FRONT_SIZE);

  get list(): readonly string[] {
    return this.numbering.list;
  }

  numberOf(value: string): number {
    const length = value.length;
    const slot =
      length === 0
        ? 0
        : (length * 31 + value.charCodeAt(0) * 7 + value.charCodeAt(length >> 1) * 3 + value.charCodeAt(length - 1)) &
          (FRONT_SIZE - 1);
    if (this.front[slot] === value) return this.frontNumbers[slot]!;
    const number = this.numbering.numberOf(value);
    this.front[slot] = value;
    this.frontNumbers[slot] = number;
    return number;
  }

  /** A numbering with the same numbers, numbering further texts apart from this one. */
  clone(): TextNumbering {
    const copy = new TextNumbering();
    for (const value of this.list) copy.numberOf(value);
    return copy;
  }
}

/** The largest value kept in a `PlainKeys` table (its value + 1 must fit a signed 32-bit slot). */
const MAX_PLAIN_VALUE = 0x7ffffffe;

/** The value of an id written as a plain number without leading zeros, or -1. */
function plainIdValue(id: string): number {
  const length = id.length;
  if (length === 0 || length > 10 || (length > 1 && id.charCodeAt(0) === 48)) return -1;
  let value = 0;
  for (let position = 0; position < length; position++) {
    const code = id.charCodeAt(position);
    if (code < 48 || code > 57) return -1;
    value = value * 10 + (code - 48);
  }
  return value <= MAX_PLAIN_VALUE ? value : -1;
}

/** The value of a number id whose text (`String`) is a plain number, or -1. */
function plainNumberValue(id: number): number {
  return Number.isInteger(id) && id >= 0 && id <= MAX_PLAIN_VALUE ? id + 0 : -1;
}

/**
 * Ids kept as text, where those whose text is a plain number (nearly all of a catalogue's) go by
 * value into an open-addressing table of typed arrays, and the rest into a map. A number id and its
 * text are the same id.
 */
class PlainKeys {
  /** Value + 1 per slot, 0 for an empty slot; and the number stored for the slot. */
  private readonly keys: Int32Array;
  private readonly stored: Int32Array;
  private readonly mask: number;
  private readonly others = new Map<string, number>();

  /** For at most `count` distinct ids. */
  constructor(count: number) {
    let size = 16;
    while (size < count * 2) size *= 2;
    this.keys = new Int32Array(size);
    this.stored = new Int32Array(size);
    this.mask = size - 1;
  }

  private slotOf(value: number): number {
    const key = value + 1;
    let slot = Math.imul(value, 0x9e3779b1) & this.mask;
    for (;;) {
      const found = this.keys[slot]!;
      if (found === key || found === 0) return slot;
      slot = (slot + 1) & this.mask;
    }
  }

  /** The number stored for the plain value, or -1. */
  getPlain(value: number): number {
    const slot = this.slotOf(value);
    return this.keys[slot] === 0 ? -1 : this.stored[slot]!;
  }

  setPlain(value: number, number: number): void {
    const slot = this.slotOf(value);
    this.keys[slot] = value + 1;
    this.stored[slot] = number;
  }

  getText(id: string): number {
    return this.others.get(id) ?? -1;
  }

  setText(id: string, number: number): void {
    this.others.set(id, number);
  }

  /** The number stored for the id text, or -1. */
  get(id: string): number {
    const plain = plainIdValue(id);
    return plain >= 0 ? this.getPlain(plain) : this.getText(id);
  }
}

/** Numbers of TMDB ids (as `tmdbId` gives them) by first sight, and the ids as text. */
export class IdNumbering {
  readonly ids: string[] = [];
  private readonly table: PlainKeys;

  /** For at most `count` distinct ids. */
  constructor(count: number) {
    this.table = new PlainKeys(count);
  }

  /** The number of the item's TMDB id value, or -1 when it has none (see `tmdbId`). */
  numberOfValue(value: unknown): number {
    if (typeof value === 'string') {
      if (value === '') return -1;
      const plain = plainIdValue(value);
      return plain >= 0 ? this.numberOfPlain(plain, value) : this.numberOfText(value);
    }
    if (typeof value !== 'number' || value === 0 || !Number.isFinite(value)) return -1;
    const plain = plainNumberValue(value);
    return plain >= 0 ? this.numberOfPlain(plain, null) : this.numberOfText(String(value));
  }

  /** `text` is the id as text when the caller has it; a number id gets its text when first met. */
  private numberOfPlain(value: number, text: string | null): number {
    let number = this.table.getPlain(value);
    if (number === -1) {
      number = this.ids.length;
      this.ids.push(text ?? String(value));
      this.table.setPlain(value, number);
    }
    return number;
  }

  private numberOfText(id: string): number {
    let number = this.table.getText(id);
    if (number === -1) {
      number = this.ids.length;
      this.ids.push(id);
      this.table.setText(id, number);
    }
    return number;
  }
}

/** The last position of each series id (as `idText` gives it) among a build's entries. */
export class SeriesPositions {
  private readonly table: PlainKeys;

  constructor(count: number) {
    this.table = new PlainKeys(count);
  }

  /** Records the item's series id value at this position; a later position replaces an earlier. */
  add(value: unknown, position: number): void {
    if (typeof value === 'string') {
      const plain = plainIdValue(value);
      if (plain >= 0) this.table.setPlain(plain, position);
      else this.table.setText(value, position);
    } else if (typeof value === 'number' && Number.isFinite(value)) {
      const plain = plainNumberValue(value);
      if (plain >= 0) this.table.setPlain(plain, position);
      else this.table.setText(String(value), position);
    } else {
      this.table.setText('', position);
    }
  }

  /** The last position of the id text, or -1. */
  get(id: string): number {
    return this.table.get(id);
  }
}
