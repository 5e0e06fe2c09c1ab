// Catch-up of M3U channels: the `catchup` / `catchup-type`, `catchup-source`, `catchup-days` and
// `timeshift` attributes say that a channel keeps an archive and how an archived stretch is
// addressed. Four kinds are understood:
//
// - `default`: `catchup-source` is the whole archive address, placeholders filled in;
// - `append`: `catchup-source` is appended to the live address;
// - `shift`: the live address with `utc=<start>&lutc=<now>` added to its query;
// - `flussonic`: the live address rewritten to the server's archive form (`index.m3u8` becomes
//   `index-<start>-<duration>.m3u8`, `mpegts` or `<name>.ts` becomes `timeshift_abs-<start>.ts`).
//
// Placeholders, in `{name}` and `${name}` forms: `utc` / `start`, `utcend` / `end`, `lutc` /
// `now` / `timestamp`, each in Unix seconds or, as `{start:Y-m-d H:M:S}`, formatted in UTC;
// `duration` and `offset` (seconds from the start to now), also divided as `{duration:60}`;
// `Y`, `m`, `d`, `H`, `M`, `S` of the start in UTC. A template holding any other placeholder,
// or whose address is not http(s), is not used: the channel then has no archive.

export type CatchupType = 'default' | 'append' | 'shift' | 'flussonic';

/** The catch-up of a channel as its playlist entry describes it. */
export interface M3UCatchup {
  type: CatchupType;
  /** The `catchup-source` template; "" when the type needs none. */
  source: string;
  /** How many days back the archive reaches. */
  days: number;
}

/** The catch-up attributes of an entry as they stand ("" when absent). */
export interface CatchupAttributes {
  catchup: string;
  catchupType: string;
  catchupSource: string;
  catchupDays: string;
  timeshift: string;
}

/** One archived stretch: Unix seconds. */
export interface ArchiveTimes {
  startSeconds: number;
  endSeconds: number;
  nowSeconds: number;
}

/** Archive depth when an entry names a catch-up kind but no number of days. */
export const DEFAULT_CATCHUP_DAYS = 1;
const MAX_CATCHUP_DAYS = 365;
/** Longest `catchup-source` template read. */
export const MAX_CATCHUP_SOURCE_LENGTH = 4096;

const TYPE_NAMES: ReadonlyMap<string, CatchupType> = new Map([
  ['default', 'default'],
  ['append', 'append'],
  ['shift', 'shift'],
  ['flussonic', 'flussonic'],
  ['flussonic-hls', 'flussonic'],
  ['flussonic-ts', 'flussonic'],
  ['fs', 'flussonic'],
]);

const WEB_ADDRESS = /^https?:\/\//i;
// `{name}`, `{name:argument}` and the same after "$".
const PLACEHOLDER = /\$?\{([A-Za-z]+)(?::([^{}]*))?\}/g;
const SAMPLE_TIMES: ArchiveTimes = {
  startSeconds: 1_700_000_000,
  endSeconds: 1_700_003_600,
  nowSeconds: 1_700_007_200,
};

/**
 * The catch-up an entry describes for its live address, or null when it describes none or one
 * that cannot give a sound archive address (unknown kind or placeholder, a non-http address).
 */
export function readCatchup(attributes: CatchupAttributes, liveUrl: string): M3UCatchup | null {
  const source = attributes.catchupSource.trim();
  if (source.length > MAX_CATCHUP_SOURCE_LENGTH) return null;
  const named = (attributes.catchup || attributes.catchupType).trim().toLowerCase();
  let type: CatchupType | undefined;
  if (named !== '') type = TYPE_NAMES.get(named);
  else if (source !== '') type = 'default';
  else if (attributes.timeshift.trim() !== '') type = 'shift';
  if (type === undefined) return null;
  const catchup: M3UCatchup = { type, source, days: archiveDays(attributes.catchupDays || attributes.timeshift) };
  return catchupAddress(catchup, liveUrl, SAMPLE_TIMES) === null ? null : catchup;
}

function archiveDays(text: string): number {
  const days = Number.parseInt(text.trim(), 10);
  return Number.isFinite(days) && days > 0 ? Math.min(days, MAX_CATCHUP_DAYS) : DEFAULT_CATCHUP_DAYS;
}

/** The address of an archived stretch of the channel, or null when none can be built soundly. */
export function catchupAddress(catchup: M3UCatchup, liveUrl: string, times: ArchiveTimes): string | null {
  const live = liveUrl.trim();
  let template: string | null;
  switch (catchup.type) {
    case 'default':
      template = catchup.source;
      break;
    case 'append':
      template = catchup.source === '' ? null : appended(live, catchup.source);
      break;
    case 'shift':
      template = appended(live, '?utc={utc}&lutc={lutc}');
      break;
    case 'flussonic':
      template = catchup.source !== '' ? catchup.source : flussonicTemplate(live);
      break;
  }
  if (template === null) return null;
  const address = fillCatchupTemplate(template, times);
  return address !== null && isSoundAddress(address) ? address : null;
}

/** A query to add to an address: "?" becomes "&" when the address already has a query. */
function appended(live: string, addition: string): string {
  if (addition.startsWith('?') && live.includes('?')) return `${live}&${addition.slice(1)}`;
  return live + addition;
}

function flussonicTemplate(live: string): string | null {
  const queryAt = live.indexOf('?');
  const path = queryAt < 0 ? live : live.slice(0, queryAt);
  const query = queryAt < 0 ? '' : live.slice(queryAt);
  const slash = path.lastIndexOf('/');
  if (slash < 0 || !WEB_ADDRESS.test(path)) return null;
  const folder = path.slice(0, slash + 1);
  const file = path.slice(slash + 1);
  if (/\.m3u8$/i.test(file) && file.length > 5) return `${folder}${file.slice(0, -5)}-{utc}-{duration}.m3u8${query}`;
  if (file === 'mpegts' || /\.ts$/i.test(file)) return `${folder}timeshift_abs-{utc}.ts${query}`;
  return null;
}

/** The template with every placeholder filled in, or null when it holds an unknown one. */
export function fillCatchupTemplate(template: string, times: ArchiveTimes): string | null {
  let unknown = false;
  const filled = template.replace(PLACEHOLDER, (whole, name: string, argument: string | undefined) => {
    const value = placeholderValue(name, argument, times);
    if (value === null) unknown = true;
    return value ?? whole;
  });
  return unknown ? null : filled;
}

function placeholderValue(name: string, argument: string | undefined, times: ArchiveTimes): string | null {
  const start = Math.floor(times.startSeconds);
  const end = Math.floor(times.endSeconds);
  const now = Math.floor(times.nowSeconds);
  switch (name) {
    case 'utc':
    case 'start':
      return timeText(start, argument);
    case 'utcend':
    case 'end':
      return timeText(end, argument);
    case 'lutc':
    case 'now':
    case 'timestamp':
      return timeText(now, argument);
    case 'duration':
      return divided(Math.max(0, end - start), argument);
    case 'offset':
      return divided(Math.max(0, now - start), argument);
    case 'Y':
    case 'm':
    case 'd':
    case 'H':
    case 'M':
    case 'S':
      return argument === undefined ? formatted(start, name) : null;
    default:
      return null;
  }
}

function timeText(seconds: number, format: string | undefined): string {
  // A blank between date and time must not end the address.
  return format === undefined ? String(seconds) : formatted(seconds, format).replaceAll(' ', '%20');
}

function divided(seconds: number, argument: string | undefined): string | null {
  if (argument === undefined) return String(seconds);
  const divisor = Number(argument);
  if (!Number.isInteger(divisor) || divisor < 1) return null;
  return String(Math.floor(seconds / divisor));
}

/** `Y` `m` `d` `H` `M` `S` of the time in UTC; every other character stands for itself. */
function formatted(seconds: number, format: string): string {
  const date = new Date(seconds * 1000);
  const two = (value: number) => String(value).padStart(2, '0');
  let text = '';
  for (const character of format) {
    switch (character) {
      case 'Y':
        text += String(date.getUTCFullYear());
        break;
      case 'm':
        text += two(date.getUTCMonth() + 1);
        break;
      case 'd':
        text += two(date.getUTCDate());
        break;
      case 'H':
        text += two(date.getUTCHours());
        break;
      case 'M':
        text += two(date.getUTCMinutes());
        break;
      case 'S':
        text += two(date.getUTCSeconds());
        break;
      default:
        text += character;
    }
  }
  return text;
}

/** An http(s) address with no control characters or blanks: what may reach the engine. */
function isSoundAddress(address: string): boolean {
  if (!WEB_ADDRESS.test(address)) return false;
  for (let index = 0; index < address.length; index++) {
    const code = address.charCodeAt(index);
    if (code <= 32 || code === 127) return false;
  }
  return true;
}

/** The catch-up an M3U item carries (as the reader stored it), or null when it has none. */
export function catchupOfItem(item: {
  catchup_type?: unknown;
  catchup_source?: unknown;
  tv_archive_duration?: unknown;
}): M3UCatchup | null {
  const type = typeof item.catchup_type === 'string' ? TYPE_NAMES.get(item.catchup_type) : undefined;
  if (type === undefined) return null;
  const source = typeof item.catchup_source === 'string' ? item.catchup_source : '';
  if (source.length > MAX_CATCHUP_SOURCE_LENGTH) return null;
  return { type, source, days: archiveDays(String(item.tv_archive_duration ?? '')) };
}
