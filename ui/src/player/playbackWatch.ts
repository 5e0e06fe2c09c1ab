// Telling a playing stream from a stuck one. The host sends time events from the moment the
// engine exists, with zeros until something plays, and keeps sending them while a stream is
// stuck, so their mere arrival proves nothing: only a position that advances does.

/** A load must show moving playback within this time, or it failed. */
export const START_TIMEOUT_MS = 15_000;
/** A live stream whose position stands still this long (not paused) has dropped. */
export const STALL_TIMEOUT_MS = 15_000;
export const MAX_RECONNECTS = 6;
export const RECONNECT_DELAY_MS = 1_500;

/** Watches the time events of one load. */
export class MotionDetector {
  private previous: number | null = null;

  /** A new load: positions of the previous stream say nothing about this one. */
  reset(): void {
    this.previous = null;
  }

  /**
   * True when this event shows playback advancing: not paused and the position grew from a real
   * earlier position (a zero position means the engine has none yet).
   */
  observe(position: number, paused: boolean): boolean {
    const previous = this.previous;
    this.previous = position;
    return !paused && previous !== null && previous > 0 && position > previous;
  }
}

/**
 * Attempts to bring a dropped live stream back. Only playback that really moves gives the
 * attempts back: time events of a stream that is still reconnecting must not.
 */
export class ReconnectCounter {
  private attempts = 0;

  get used(): number {
    return this.attempts;
  }

  onPlaybackMoving(): void {
    this.attempts = 0;
  }

  /** The number of the next attempt (1 to MAX_RECONNECTS), or null when all are spent. */
  next(): number | null {
    if (this.attempts >= MAX_RECONNECTS) return null;
    this.attempts += 1;
    return this.attempts;
  }
}

export function reconnectingText(attempt: number): string {
  return `Reconnecting… (${attempt}/${MAX_RECONNECTS})`;
}
