// The live channel's "now playing" line from the provider's short guide.
import { isRecord, type GuideListingReply } from '../provider/types';

const BASE64_TEXT = /^[A-Za-z0-9+/=]+$/;

/** Provider guide text is often Base64; plain text that merely looks like it is kept as is. */
export function decodeGuideText(text: string): string {
  if (!BASE64_TEXT.test(text) || text.length <= 8 || /\s/.test(text)) return text;
  try {
    const binary = atob(text);
    const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
    const decoded = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return decoded !== '' && /[\p{L}\p{N}_\s]/u.test(decoded) ? decoded : text;
  } catch {
    return text;
  }
}

/** The channel id in a live address, or null when the address has none. */
export function liveStreamNumber(url: string): string | null {
  return /\/(\d+)\.m3u8/.exec(url)?.[1] ?? null;
}

function clockText(value: unknown, fallbackSeconds: unknown): string {
  let date: Date | null = null;
  const seconds = Number(fallbackSeconds);
  if (Number.isFinite(seconds) && seconds > 0) date = new Date(seconds * 1000);
  else if (typeof value === 'string' && value.trim() !== '') date = new Date(value.replace(' ', 'T'));
  if (!date || Number.isNaN(date.getTime())) return '';
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}

/** "Title  18:00–19:00" from the first listing, or "" when there is none. */
export function nowPlayingLine(reply: GuideListingReply): string {
  const first = Array.isArray(reply.epg_listings) ? reply.epg_listings.find(isRecord) : undefined;
  if (!first) return '';
  const title = decodeGuideText(typeof first.title === 'string' ? first.title : '');
  const start = clockText(first.start, first.start_timestamp);
  const stop = clockText(first.end ?? first.stop, first.stop_timestamp ?? first.end_timestamp);
  const times = [start, stop].filter((part) => part !== '').join('–');
  return times ? `${title}  ${times}` : title;
}
