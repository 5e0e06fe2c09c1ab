// The provider's offset from UTC, learned once from its handshake and held for the page's life.
// Page thread only.
import type { HandshakeReply } from '../provider/types';
import { secondsOf, strToUtc } from './programmes';

const QUARTER_HOUR_SECONDS = 900;

/** The device's own offset from UTC in seconds (east positive). */
export function deviceOffsetSeconds(now: Date = new Date()): number {
  return -now.getTimezoneOffset() * 60;
}

/**
 * The offset a handshake reply implies: its wall-clock `time_now` read as UTC minus its
 * `timestamp_now`, rounded to the nearest quarter hour; null when the reply lacks either.
 */
export function offsetFromHandshake(reply: HandshakeReply | null | undefined): number | null {
  const info = reply?.server_info;
  if (!info) return null;
  const stamp = secondsOf(info.timestamp_now);
  if (stamp === 0 || typeof info.time_now !== 'string') return null;
  const wall = strToUtc(info.time_now, 0);
  if (wall === 0) return null;
  return Math.round((wall - stamp) / QUARTER_HOUR_SECONDS) * QUARTER_HOUR_SECONDS;
}

export class ServerOffset {
  private learned: number | null = null;
  private learning: Promise<number> | null = null;

  constructor(
    private readonly handshake: () => Promise<HandshakeReply>,
    private readonly fallback: () => number = () => deviceOffsetSeconds(),
  ) {}

  /** The offset in seconds; a failed or unhelpful handshake gives the device's own offset. */
  get(): Promise<number> {
    if (this.learned !== null) return Promise.resolve(this.learned);
    this.learning ??= this.handshake()
      .then(
        (reply) => offsetFromHandshake(reply) ?? this.fallback(),
        () => this.fallback(),
      )
      .then((offset) => {
        this.learned = offset;
        return offset;
      });
    return this.learning;
  }
}
