// Reading the fields of a show-list item as the catalogue index stores them, and the order of
// title groups. Provider items are untrusted: every function accepts any value and never throws.
import { parseGenres } from './names';

export function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The item's TMDB id as text; null for absent, null, numeric zero and empty text. */
export function tmdbId(value: unknown): string | null {
  if (typeof value === 'string') return value === '' ? null : value;
  if (typeof value === 'number') return value === 0 || !Number.isFinite(value) ? null : String(value);
  return null;
}

/** Powers of ten that are exact as doubles. */
const POWERS_OF_TEN = Array.from({ length: 16 }, (_, power) => 10 ** power);
/** Digits whose value is exact as a double. */
const MAX_EXACT_DIGITS = 15;

/**
 * `parseFloat` of plain decimal text ("8", "7.25", "007.50"), or NaN for anything else. Every item
 * carries such a rating, and the general parser is many times slower. With at most 15 digits the
 * digits and the power of ten are exact, so one division rounds as `parseFloat` does.
 */
function plainDecimal(value: string): number {
  let mantissa = 0;
  let digits = 0;
  let decimals = -1;
  for (let position = 0; position < value.length; position++) {
    const code = value.charCodeAt(position);
    if (code >= 48 && code <= 57) {
      mantissa = mantissa * 10 + (code - 48);
      digits++;
      if (decimals >= 0) decimals++;
    } else if (code === 46 && decimals === -1 && digits > 0) {
      decimals = 0;
    } else {
      return NaN;
    }
  }
  if (digits === 0 || digits > MAX_EXACT_DIGITS) return NaN;
  return decimals > 0 ? mantissa / POWERS_OF_TEN[decimals]! : mantissa;
}

/** `parseInt(value, 10)` of text made of digits only, or NaN for anything else (see above). */
function plainInteger(value: string): number {
  if (value.length === 0 || value.length > MAX_EXACT_DIGITS) return NaN;
  let result = 0;
  for (let position = 0; position < value.length; position++) {
    const code = value.charCodeAt(position);
    if (code < 48 || code > 57) return NaN;
    result = result * 10 + (code - 48);
  }
  return result;
}

export function decimal(value: unknown): number {
  let parsed: number;
  if (typeof value === 'number') parsed = value;
  else if (typeof value !== 'string') return 0;
  else {
    parsed = plainDecimal(value);
    if (parsed !== parsed) parsed = parseFloat(value);
  }
  return Number.isFinite(parsed) ? parsed : 0;
}

export function integer(value: unknown): number {
  let parsed: number;
  if (typeof value === 'number') parsed = Math.trunc(value);
  else if (typeof value !== 'string') return 0;
  else {
    parsed = plainInteger(value);
    if (parsed !== parsed) parsed = parseInt(value, 10);
  }
  return Number.isFinite(parsed) ? parsed : 0;
}

/**
 * Parsed genre texts of one build. Catalogues repeat a handful of genre texts thousands of times,
 * so entries with the same text share one list.
 */
export type GenreLists = Map<string, string[]>;

export function sharedGenres(genre: string, lists: GenreLists | undefined): string[] {
  if (lists === undefined) return parseGenres(genre);
  let parsed = lists.get(genre);
  if (parsed === undefined) {
    parsed = parseGenres(genre);
    lists.set(genre, parsed);
  }
  return parsed;
}

function isPlainNumber(id: string): boolean {
  if (id.length === 0) return false;
  for (let position = 0; position < id.length; position++) {
    const code = id.charCodeAt(position);
    if (code < 48 || code > 57) return false;
  }
  return true;
}

/**
 * The positions of `ids` in group order: plain non-negative integers ascending, then the others in
 * the order given. Equal numbers keep their order.
 */
export function groupOrderPositions(ids: readonly string[]): Int32Array {
  const count = ids.length;
  const order = new Int32Array(count);
  const values = new Float64Array(count);
  const numeric = new Uint8Array(count);
  let numericCount = 0;
  let sorted = true;
  let previous = -Infinity;
  for (let position = 0; position < count; position++) {
    const id = ids[position]!;
    if (!isPlainNumber(id)) continue;
    const value = Number(id);
    if (value < previous) sorted = false;
    previous = value;
    values[position] = value;
    numeric[position] = 1;
    order[numericCount++] = position;
  }
  let at = numericCount;
  for (let position = 0; position < count; position++) if (numeric[position] === 0) order[at++] = position;
  if (!sorted) {
    // Ties (and numbers too long to tell apart) keep the given order.
    order.subarray(0, numericCount).sort((left, right) => values[left]! - values[right]! || left - right);
  }
  return order;
}

/** Sorts ids into group order (see `groupOrderPositions`). */
export function groupOrder(ids: Iterable<string>): string[] {
  const list = [...ids];
  return Array.from(groupOrderPositions(list), (position) => list[position]!);
}
