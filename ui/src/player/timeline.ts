// Time readouts, the seek bar's arithmetic and the accelerated seek of a held arrow key.

/** "m:ss"-style readout: minutes and seconds, with hours in front from one hour on. */
export function formatTime(seconds: number): string {
  const total = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const rest = total % 60;
  const two = (value: number) => String(value).padStart(2, '0');
  return hours > 0 ? `${hours}:${two(minutes)}:${two(rest)}` : `${two(minutes)}:${two(rest)}`;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** A seek target never leaves the item: 0 to one second before its end. */
export function seekTarget(position: number, duration: number): number {
  return clamp(position, 0, Math.max(0, duration - 1));
}

/** Share of the bar a position fills, 0 to 1. */
export function barFraction(position: number, duration: number): number {
  return duration > 0 ? clamp(position / duration, 0, 1) : 0;
}

export type SeekDirection = 1 | -1;

/** Steps longer than this apart start a new hold. */
export const HOLD_GAP_MS = 420;
export const FIRST_STEP_SECONDS = 10;
export const LONGEST_STEP_SECONDS = 240;

/**
 * A held Right or Left key seeks in steps that grow with the time held: 10 s at first, then
 * 10 + h² × 12 seconds after h seconds, up to 240 s.
 */
export class AcceleratedSeek {
  private direction: SeekDirection | null = null;
  private holdStartMs = 0;
  private lastStepMs = 0;

  /** The step in seconds for a key press at nowMs. */
  step(direction: SeekDirection, nowMs: number): number {
    if (direction !== this.direction || nowMs - this.lastStepMs > HOLD_GAP_MS) {
      this.direction = direction;
      this.holdStartMs = nowMs;
      this.lastStepMs = nowMs;
      return FIRST_STEP_SECONDS;
    }
    this.lastStepMs = nowMs;
    const heldSeconds = (nowMs - this.holdStartMs) / 1000;
    return Math.min(FIRST_STEP_SECONDS + heldSeconds * heldSeconds * 12, LONGEST_STEP_SECONDS);
  }

  /** The key was released. */
  release(): void {
    this.direction = null;
  }
}

export function seekFlashText(direction: SeekDirection, stepSeconds: number): string {
  const rounded = Math.round(stepSeconds);
  return direction > 0 ? `⏩ +${rounded}s` : `⏪ -${rounded}s`;
}
