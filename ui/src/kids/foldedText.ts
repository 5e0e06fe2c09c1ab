// The folding the kids classifier reads names through: lower case with accents removed. `norm`
// folds a whole text; `foldUnit` answers what it makes of one UTF-16 code unit, so a name can be
// split into words as it is read, without building its folded copy. Folding a text one code unit
// at a time gives the same letters and digits as folding it whole: lower-casing depends on the
// neighbours only for the Greek sigma (a letter outside a–z either way), combining marks are
// dropped wherever canonical ordering puts them, and no character outside the Basic Multilingual
// Plane folds to a–z, 0–9 or to nothing (so a surrogate can stand for a separator).
// Pure functions; the per-unit table fills on first use (page thread).

import { textOf } from '../text/textOf';

const NON_ASCII = /[\u0080-\uffff]/;
const COMBINING_MARKS = /[\u0300-\u036f]/g;
/** Latin letters that do not decompose into a base letter and a mark (ø in "Børnekanalen"). */
const UNDECOMPOSED = /[øæłđı]/g;
const UNDECOMPOSED_BASE: Record<string, string> = { ø: 'o', æ: 'ae', ł: 'l', đ: 'd', ı: 'i' };

/**
 * Lower case with accents removed (é → e, and ø → o, which has no decomposition); plain ASCII
 * skips the decomposition.
 */
export function norm(value: unknown): string {
  const lower = textOf(value).toLowerCase();
  if (!NON_ASCII.test(lower)) return lower;
  return lower
    .normalize('NFD')
    .replace(COMBINING_MARKS, '')
    .replace(UNDECOMPOSED, (letter) => UNDECOMPOSED_BASE[letter] ?? letter);
}

/** What norm makes of each code unit from U+0080 on, filled on first use. */
const foldedUnits: Array<string | undefined> = [];

/**
 * norm of one code unit from U+0080 on: "" for a dropped mark, one or two of a–z for a Latin
 * letter, otherwise a text without a–z, 0–9 or "+". A surrogate answers " ".
 */
export function foldUnit(code: number): string {
  let folded = foldedUnits[code];
  if (folded === undefined) {
    folded = code >= 0xd800 && code <= 0xdfff ? ' ' : norm(String.fromCharCode(code));
    foldedUnits[code] = folded;
  }
  return folded;
}
