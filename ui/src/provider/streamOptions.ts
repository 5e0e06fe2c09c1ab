// Per-stream request options of playlist items: the user agent, referrer and extra request
// headers some servers demand before they send a stream. Playlists give them as `user-agent="…"`
// and `http-referrer="…"` attributes, `#EXTVLCOPT:http-user-agent=…` / `http-referrer=…` lines
// and an `address|User-Agent=…&Referer=…` suffix. Only sound values are kept: header names must
// be HTTP tokens and values must hold no control characters (a line break would let a playlist
// write its own request lines), so whatever reaches the engine is a well-formed header.
import type { StreamOptions } from '../host/protocol.generated';

export type { StreamOptions };

/** Longest header value kept; real user agents and referrers are a few hundred characters. */
export const MAX_HEADER_VALUE_LENGTH = 2048;
/** Longest header name kept. */
export const MAX_HEADER_NAME_LENGTH = 128;
/** Most extra headers kept per item. */
export const MAX_EXTRA_HEADERS = 16;

const TOKEN = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;

/** True for a value that may travel as a header value (no control characters, not too long). */
export function isSoundHeaderValue(value: string): boolean {
  if (value.length > MAX_HEADER_VALUE_LENGTH) return false;
  for (let index = 0; index < value.length; index++) {
    const code = value.charCodeAt(index);
    if ((code < 32 && code !== 9) || code === 127) return false;
  }
  return true;
}

/** True for a header name that is an HTTP token. */
export function isSoundHeaderName(name: string): boolean {
  return name.length <= MAX_HEADER_NAME_LENGTH && TOKEN.test(name);
}

/**
 * Options being gathered for one item. Sources are applied from the weakest to the strongest
 * (attributes, then `#EXTVLCOPT` lines, then the address suffix); a later source replaces a value.
 */
export class StreamOptionsBuilder {
  /** Keeps the hidden class alive between playlist loads (see m3uText.ts). */
  static readonly idle = new StreamOptionsBuilder();

  private userAgent = '';
  private referrer = '';
  private headers: Record<string, string> | null = null;

  setUserAgent(value: string): void {
    const sound = soundHeaderValue(value);
    if (sound !== '') this.userAgent = sound;
  }

  setReferrer(value: string): void {
    const sound = soundHeaderValue(value);
    if (sound !== '') this.referrer = sound;
  }

  /** Any header: user agent and referrer go to their own options, others to the extra headers. */
  setHeader(name: string, value: string): void {
    const lower = name.toLowerCase();
    if (lower === 'user-agent') return this.setUserAgent(value);
    if (lower === 'referer' || lower === 'referrer') return this.setReferrer(value);
    const sound = soundHeaderValue(value);
    // The engine's header list escapes its commas with a backslash: a value ending in one would
    // swallow the comma before the next header.
    if (!isSoundHeaderName(name) || sound === '' || sound.endsWith('\\')) return;
    // Keys from outside: a prototype-free map keeps `__proto__` an ordinary header name.
    const headers = this.headers ?? (Object.create(null) as Record<string, string>);
    if (!(name in headers) && Object.keys(headers).length >= MAX_EXTRA_HEADERS) return;
    headers[name] = sound;
    this.headers = headers;
  }

  /**
   * The part of an address after its first "|": `Name=value` pairs joined by "&", values
   * percent-encoded. Pairs without "=" and options meant for other players ("!name") are dropped.
   */
  readAddressSuffix(suffix: string): void {
    for (const pair of suffix.split('&')) {
      const equals = pair.indexOf('=');
      if (equals <= 0) continue;
      const name = pair.slice(0, equals).trim();
      if (name.startsWith('!')) continue;
      this.setHeader(name, percentDecoded(pair.slice(equals + 1)));
    }
  }

  /** The gathered options, or null when there are none. */
  build(): StreamOptions | null {
    const { userAgent, referrer } = this;
    // Without extra headers, literals: their hidden classes live as long as this code (see m3u.ts).
    if (this.headers === null) {
      if (userAgent !== '') return referrer === '' ? { userAgent } : { userAgent, referrer };
      return referrer === '' ? null : { referrer };
    }
    const options: StreamOptions = {};
    if (this.userAgent !== '') options.userAgent = this.userAgent;
    if (this.referrer !== '') options.referrer = this.referrer;
    if (this.headers !== null) options.headers = { ...this.headers };
    return options;
  }
}

/** The value trimmed, or "" when it is not sound (a line break anywhere drops it whole). */
export function soundHeaderValue(value: string): string {
  return isSoundHeaderValue(value) ? value.trim() : '';
}

function percentDecoded(text: string): string {
  if (!text.includes('%')) return text;
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/**
 * Stored options read back defensively (a favourite, a history entry or the play request):
 * only sound values of the known fields survive, anything else reads as no options.
 */
export function readStreamOptions(value: unknown): StreamOptions | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const builder = new StreamOptionsBuilder();
  if (typeof record.userAgent === 'string') builder.setUserAgent(record.userAgent);
  if (typeof record.referrer === 'string') builder.setReferrer(record.referrer);
  const headers = record.headers;
  if (typeof headers === 'object' && headers !== null && !Array.isArray(headers)) {
    for (const [name, headerValue] of Object.entries(headers as Record<string, unknown>)) {
      const lower = name.toLowerCase();
      if (lower === 'user-agent' || lower === 'referer' || lower === 'referrer') continue;
      if (typeof headerValue === 'string') builder.setHeader(name, headerValue);
    }
  }
  return builder.build();
}
