// One character test for hand-written scanners that must agree with the engine's own text rules.

/**
 * True for the characters `String.prototype.trim` removes, which are also exactly the ones a
 * pattern's `\s` matches (white space and line terminators). Pure; any thread.
 */
export function isWhitespace(code: number): boolean {
  if (code <= 32) return code === 32 || (code >= 9 && code <= 13);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}
