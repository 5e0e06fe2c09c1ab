// Programme records as every guide view uses them, and the rules that turn provider listings into
// them: Base64 texts, the provider's wall-clock times, cleaning and "what is on now". Pure
// functions; any thread.
import { isRecord } from '../provider/types';

/** One programme: times in ms since the epoch (UTC); texts may be "". */
export interface Programme {
  start_ts: number;
  stop_ts: number;
  title: string;
  desc: string;
}

const BASE64_TEXT = /^[A-Za-z0-9+/=]+$/;
const READABLE = /[\p{L}\p{N}_\s]/u;
const WALL_CLOCK = /(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?/;

/** Bytes of a Base64 text, or null when it is not Base64. */
export function base64Bytes(text: string): Uint8Array | null {
  try {
    return binaryBytes(atob(text));
  } catch {
    return null;
  }
}

/** The bytes of a binary string (one character per byte, as atob gives). */
function binaryBytes(binary: string): Uint8Array {
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index++) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });
// eslint-disable-next-line no-control-regex -- every byte below 0x80 is ASCII, controls included
const ASCII_ONLY = /^[\x00-\x7f]*$/;

/**
 * A listing text: values that look like Base64 (only its alphabet, longer than 8, no space) are
 * decoded as UTF-8 when that gives readable text; anything else is used as it came.
 */
export function dEpg(value: unknown): string {
  if (value === null || value === undefined) return '';
  const text = String(value);
  if (text === '') return '';
  if (text.length <= 8 || !BASE64_TEXT.test(text)) return text;
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return text;
  }
  let decoded: string;
  if (ASCII_ONLY.test(binary)) {
    // ASCII bytes read as UTF-8 are themselves: most titles of a table need no byte array.
    decoded = binary;
  } else {
    try {
      decoded = strictUtf8.decode(binaryBytes(binary));
    } catch {
      return text;
    }
  }
  return decoded !== '' && READABLE.test(decoded) ? decoded : text;
}

/**
 * UTC seconds of a provider wall-clock text ("2024-01-15 18:00[:00]"), given the server's offset
 * from UTC in seconds; 0 when the text has no such time.
 */
export function strToUtc(text: unknown, offsetSeconds: number): number {
  if (typeof text !== 'string') return 0;
  const match = WALL_CLOCK.exec(text);
  if (!match) return 0;
  const [, year, month, day, hour, minute, second] = match;
  const asUtc = Date.UTC(+year!, +month! - 1, +day!, +hour!, +minute!, second ? +second : 0);
  if (!Number.isFinite(asUtc)) return 0;
  return Math.floor(asUtc / 1000) - offsetSeconds;
}

/** Seconds of a numeric field (number or digits), else 0. */
export function secondsOf(value: unknown): number {
  const number = typeof value === 'number' ? value : typeof value === 'string' ? Number(value.trim()) : NaN;
  return Number.isFinite(number) && number > 0 ? Math.floor(number) : 0;
}

/**
 * ms of a listing time: the wall-clock text when it parses (many providers shift the numeric
 * stamps by their zone, the text is always local time), else the numeric stamp in seconds.
 */
export function providerTime(text: unknown, stamp: unknown, offsetSeconds: number): number {
  const fromText = strToUtc(text, offsetSeconds);
  return (fromText !== 0 ? fromText : secondsOf(stamp)) * 1000;
}

/** Programme records of a `get_simple_data_table` reply; anything malformed is left out. */
export function listingProgrammes(reply: unknown, offsetSeconds: number): Programme[] {
  const rows = isRecord(reply) && Array.isArray(reply.epg_listings) ? reply.epg_listings : [];
  const programmes: Programme[] = [];
  for (const row of rows) {
    if (!isRecord(row)) continue;
    programmes.push({
      start_ts: providerTime(row.start, row.start_timestamp, offsetSeconds),
      stop_ts: providerTime(row.end ?? row.stop, row.stop_timestamp, offsetSeconds),
      title: dEpg(row.title),
      desc: dEpg(row.description),
    });
  }
  return programmes;
}

/**
 * A cleaned list: records whose stop is not after their start are dropped, the rest sorted by
 * start; a record that starts before the previous one stops is moved to that stop (dropped when
 * that leaves nothing). No two programmes overlap afterwards.
 */
export function normEpg(list: readonly Programme[]): Programme[] {
  const valid = list.filter(
    (programme) =>
      Number.isFinite(programme.start_ts) &&
      Number.isFinite(programme.stop_ts) &&
      programme.stop_ts > programme.start_ts,
  );
  valid.sort((a, b) => a.start_ts - b.start_ts);
  const kept: Programme[] = [];
  for (const programme of valid) {
    const previous = kept[kept.length - 1];
    if (previous && programme.start_ts < previous.stop_ts) {
      if (programme.stop_ts <= previous.stop_ts) continue;
      kept.push({ ...programme, start_ts: previous.stop_ts });
    } else {
      kept.push(programme);
    }
  }
  return kept;
}

/** The programme on at `nowMs` (start at or before, stop after), or null. */
export function progNow(list: readonly Programme[], nowMs: number): Programme | null {
  return list.find((programme) => programme.start_ts <= nowMs && programme.stop_ts > nowMs) ?? null;
}

// One formatter for every label: toLocaleTimeString with options builds a new one per call, which
// costs more than the rest of a guide row's drawing.
let timeOfDayFormat: Intl.DateTimeFormat | null = null;

/** Local time of day, two-digit hours and minutes. */
export function timeOfDay(ms: number): string {
  timeOfDayFormat ??= new Intl.DateTimeFormat(undefined, { hour: '2-digit', minute: '2-digit', hour12: false });
  const date = new Date(ms);
  // The same text toLocaleTimeString gives a time outside the calendar (format() would throw).
  return Number.isNaN(date.getTime()) ? 'Invalid Date' : timeOfDayFormat.format(date);
}
