// Where the members of a large JSON object lie in its text, without parsing their values: a guide
// map of many megabytes is indexed in a few milliseconds, and only the channels a page draws are
// ever parsed. Pure functions; any thread.

/** Start and end (exclusive) of a member's value in the text. */
export type ValueRange = readonly [start: number, end: number];

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;

function isSpace(code: number): boolean {
  return code === 0x20 || code === 0x0a || code === 0x0d || code === 0x09;
}

function skipSpace(text: string, position: number, end: number): number {
  while (position < end && isSpace(text.charCodeAt(position))) position++;
  return position;
}

/** The position after the string that opens at `position` (a quote), or -1 when it never closes. */
function stringEnd(text: string, position: number, end: number): number {
  let from = position + 1;
  for (;;) {
    const quote = text.indexOf('"', from);
    if (quote < 0 || quote >= end) return -1;
    let backslashes = 0;
    while (text.charCodeAt(quote - 1 - backslashes) === BACKSLASH) backslashes++;
    if (backslashes % 2 === 0) return quote + 1;
    from = quote + 1;
  }
}

/** The position after the value that starts at `position`, or -1 when its brackets never close. */
function valueEnd(text: string, position: number, end: number): number {
  const first = text.charCodeAt(position);
  if (first === QUOTE) return stringEnd(text, position, end);
  if (first !== OPEN_BRACE && first !== OPEN_BRACKET) {
    // A number or literal: JSON.parse of the value judges it when it is read.
    while (position < end) {
      const code = text.charCodeAt(position);
      if (code === COMMA || code === CLOSE_BRACE || code === CLOSE_BRACKET || isSpace(code)) break;
      position++;
    }
    return position;
  }
  const open: number[] = [];
  while (position < end) {
    const code = text.charCodeAt(position);
    if (code === QUOTE) {
      position = stringEnd(text, position, end);
      if (position < 0) return -1;
      continue;
    }
    if (code === OPEN_BRACE || code === OPEN_BRACKET) {
      open.push(code === OPEN_BRACE ? CLOSE_BRACE : CLOSE_BRACKET);
    } else if (code === CLOSE_BRACE || code === CLOSE_BRACKET) {
      if (open.pop() !== code) return -1;
      if (open.length === 0) return position + 1;
    }
    position++;
  }
  return -1;
}

/**
 * The members of the JSON object that fills `text` from `start` to `end` (blanks around it
 * allowed): each key, decoded, with where its value lies; a key given twice keeps its last
 * value, as JSON.parse does. Null when the text is not one object as far as its brackets,
 * strings and separators show; the values themselves are checked only when they are parsed.
 */
export function jsonMembers(text: string, start = 0, end = text.length): Map<string, ValueRange> | null {
  const members = new Map<string, ValueRange>();
  let position = skipSpace(text, start, end);
  if (text.charCodeAt(position) !== OPEN_BRACE || position >= end) return null;
  position = skipSpace(text, position + 1, end);
  if (text.charCodeAt(position) === CLOSE_BRACE && position < end) {
    return skipSpace(text, position + 1, end) === end ? members : null;
  }
  for (;;) {
    if (position >= end || text.charCodeAt(position) !== QUOTE) return null;
    const keyEnd = stringEnd(text, position, end);
    if (keyEnd < 0) return null;
    const raw = text.slice(position + 1, keyEnd - 1);
    let key: string;
    if (raw.includes('\\')) {
      try {
        key = JSON.parse(text.slice(position, keyEnd)) as string;
      } catch {
        return null;
      }
    } else {
      key = raw;
    }
    position = skipSpace(text, keyEnd, end);
    if (text.charCodeAt(position) !== COLON || position >= end) return null;
    const valueStart = skipSpace(text, position + 1, end);
    if (valueStart >= end) return null;
    const valueStop = valueEnd(text, valueStart, end);
    if (valueStop < 0 || valueStop === valueStart) return null;
    members.set(key, [valueStart, valueStop]);
    position = skipSpace(text, valueStop, end);
    if (position >= end) return null;
    const separator = text.charCodeAt(position);
    if (separator === CLOSE_BRACE) return skipSpace(text, position + 1, end) === end ? members : null;
    if (separator !== COMMA) return null;
    position = skipSpace(text, position + 1, end);
  }
}

/** The parsed value of a member, or undefined when it does not parse. */
export function memberValue(text: string, range: ValueRange): unknown {
  try {
    return JSON.parse(text.slice(range[0], range[1])) as unknown;
  } catch {
    return undefined;
  }
}
