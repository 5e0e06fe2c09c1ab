// Release version texts: reading and ordering dotted versions such as "1.16.3".

/** One dotted part as a number: its leading digits, or 0 when it does not start with one. */
function partValue(part: string): number {
  const digits = /^\d+/.exec(part);
  if (!digits) return 0;
  const value = Number.parseInt(digits[0], 10);
  return Number.isSafeInteger(value) ? value : Number.MAX_SAFE_INTEGER;
}

/**
 * Orders two versions part by part from the left, a missing part counting as 0: negative when
 * `a` is older, 0 when equal (1.16.3 = 1.16.3.0), positive when `a` is newer. Never throws.
 */
export function compareVersions(a: string, b: string): number {
  const left = String(a ?? '').split('.');
  const right = String(b ?? '').split('.');
  const length = Math.max(left.length, right.length);
  for (let index = 0; index < length; index++) {
    const difference = partValue(left[index] ?? '') - partValue(right[index] ?? '');
    if (difference !== 0) return difference < 0 ? -1 : 1;
  }
  return 0;
}

export function isNewer(candidate: string, than: string): boolean {
  return compareVersions(candidate, than) > 0;
}

/** Longest version text a release row may carry. */
export const MAX_VERSION_CHARS = 32;

/**
 * A version text a release can be offered under: starts with a digit, dotted parts of letters,
 * digits and "-", at most 32 characters. Anything else is not shown to the viewer at all.
 */
export function isReadableVersion(text: unknown): text is string {
  return (
    typeof text === 'string' && text.length <= MAX_VERSION_CHARS && /^\d+[0-9A-Za-z-]*(\.[0-9A-Za-z-]+)*$/.test(text)
  );
}
