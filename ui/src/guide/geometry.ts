// Guide geometry: 6 px a minute on an axis that starts 30 minutes before the moment of drawing
// and spans 270 minutes. Pure functions; any thread.
import type { Programme } from './programmes';

export const PX_PER_MINUTE = 6;
export const AXIS_BACK_MINUTES = 30;
export const AXIS_MINUTES = 270;
export const AXIS_PX = AXIS_MINUTES * PX_PER_MINUTE;
export const LABEL_STEP_MINUTES = 30;
export const GUTTER_PX = 2;
export const MIN_BLOCK_PX = 8;
/** "▶ Now" leaves the current time this far from the guide's left edge. */
export const NOW_MARGIN_PX = 24;

const MINUTE_MS = 60_000;

export function axisOrigin(nowMs: number): number {
  return nowMs - AXIS_BACK_MINUTES * MINUTE_MS;
}

/** x of a time: the whole number nearest to minutes since the origin × 6. */
export function xOf(ms: number, originMs: number): number {
  return Math.round(((ms - originMs) / MINUTE_MS) * PX_PER_MINUTE);
}

/** Times of the time bar's labels: every 30 minutes from the origin to the end of the axis. */
export function labelTimes(originMs: number): number[] {
  const times: number[] = [];
  for (let minutes = 0; minutes < AXIS_MINUTES + LABEL_STEP_MINUTES; minutes += LABEL_STEP_MINUTES)
    times.push(originMs + minutes * MINUTE_MS);
  return times;
}

export interface Block {
  programme: Programme;
  left: number;
  width: number;
  /** The current time lies in it. */
  now: boolean;
  /** It has ended (catchable on an archive channel). */
  ended: boolean;
}

/**
 * Blocks of a cleaned programme list: 2 px gutter, at least 8 px, clamped to x 0 and to the end
 * of the axis (the row clips what lies past it; a block reaching past its row would also keep the
 * focus engine from bounding the row's programmes by the row's box).
 */
export function rowBlocks(list: readonly Programme[], originMs: number, nowMs: number): Block[] {
  const blocks: Block[] = [];
  for (let index = 0; index < list.length; index++) {
    const programme = list[index]!;
    const left = xOf(programme.start_ts, originMs);
    const raw = ((programme.stop_ts - programme.start_ts) / MINUTE_MS) * PX_PER_MINUTE;
    const next = list[index + 1];
    const limit = next ? Math.min(left + raw, xOf(next.start_ts, originMs)) : left + raw;
    const right = limit - GUTTER_PX;
    if (right < 0 || left > AXIS_PX) continue;
    const shownLeft = Math.max(0, left);
    blocks.push({
      programme,
      left: shownLeft,
      width: Math.max(MIN_BLOCK_PX, Math.round(Math.min(right, AXIS_PX) - shownLeft)),
      now: programme.start_ts <= nowMs && nowMs < programme.stop_ts,
      ended: programme.stop_ts <= nowMs,
    });
  }
  return blocks;
}

/** Horizontal scroll offset that puts now 24 px from the left edge (never before the axis). */
export function nowScrollLeft(originMs: number, nowMs: number): number {
  return Math.max(0, xOf(nowMs, originMs) - NOW_MARGIN_PX);
}
