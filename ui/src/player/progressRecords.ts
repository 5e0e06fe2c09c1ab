// Resume, finished and length records of the film or episode that plays. Written with the
// player's protected write, which gives up the metadata cache when the store is full.
import type { KeyValueStore } from '../store/store';

/** Share of the length from which an item counts as watched. */
export const FINISHED_SHARE = 0.9;
/** Positions up to this many seconds are not worth resuming. */
export const RESUME_MIN_SECONDS = 5;

export type TimeOutcome = 'no-duration' | 'finished' | 'resume-stored' | 'too-early';

/**
 * Keeps the records of one item id at a time (an in-place episode switch moves it on). Runs on
 * the player page's thread; the store is shared with the other pages.
 */
export class ProgressRecords {
  private durationStored = false;

  constructor(
    private readonly store: KeyValueStore,
    private id: string,
  ) {}

  get itemId(): string {
    return this.id;
  }

  /** From now on records go to another item. */
  switchTo(id: string): void {
    this.id = id;
    this.durationStored = false;
  }

  /** Called with every time event of a film or episode. */
  onTime(position: number, duration: number): TimeOutcome {
    if (!(duration > 0)) return 'no-duration';
    if (!this.durationStored) {
      this.durationStored = true;
      this.store.playerSet(`d_${this.id}`, String(Math.trunc(duration)));
    }
    if (position >= FINISHED_SHARE * duration) {
      this.markFinished();
      return 'finished';
    }
    if (position > RESUME_MIN_SECONDS) {
      this.store.playerSet(`r_${this.id}`, String(Math.trunc(position)));
      return 'resume-stored';
    }
    return 'too-early';
  }

  /** The item played to its end. */
  markFinished(): void {
    this.store.playerSet(`w_${this.id}`, '1');
    this.store.remove(`r_${this.id}`);
  }

  /**
   * The viewer leaves: keep the position unless it is too early to matter or the item is already
   * past the finished mark. Without a known length the position is kept.
   */
  onLeave(position: number, duration: number): void {
    if (!(position > RESUME_MIN_SECONDS)) return;
    if (duration > 0 && position >= FINISHED_SHARE * duration) return;
    this.store.playerSet(`r_${this.id}`, String(Math.trunc(position)));
  }
}
