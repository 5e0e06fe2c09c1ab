// Moving a parsed playlist's strings off the playlist text, in the page's idle time.
//
// The reader keeps slices of the text (names, logos, guide ids, addresses…), and every slice
// keeps the whole text alive: tens of megabytes for a large playlist, most of it markup the
// catalogue never uses. Once the screen shows its first cards, the kept strings are copied, a
// batch of entries at a time, into new strings of their own, and the text goes with the last of
// its slices. Values never change, only where their characters live.
import type { M3UCatalogue, M3UItem } from './m3u';

/** Texts shorter than this are left alone: what their copies would free is not worth the work. */
export const REHOME_MIN_TEXT_LENGTH = 4 * 1048576;

/**
 * Pieces shorter than this are copied out when sliced; longer ones are views that keep the whole
 * string they were cut from alive (the engine's shortest sliced string).
 */
const SHORTEST_VIEW = 13;
/** Entries moved together: their pieces are joined into one new string, of which they keep views. */
const BATCH_ENTRIES = 512;
/** Longest run of batches in one idle period, well short of a long task. */
const SLICE_BUDGET_MS = 5;
/** How long after the parse the work starts: the screen draws its first cards meanwhile. */
const START_DELAY_MS = 1000;

/** What an idle period offers: how long the page expects to stay idle. */
export interface IdleTime {
  timeRemaining(): number;
}

/**
 * Runs `work` when the page is next idle, no sooner than `delayMs` from now; the function
 * returned cancels a run still waiting.
 */
export type IdleScheduler = (work: (idle: IdleTime) => void, delayMs: number) => () => void;

export const whenIdle: IdleScheduler = (work, delayMs) => {
  let idleHandle: number | null = null;
  const timer = setTimeout(() => {
    if (typeof requestIdleCallback === 'function') idleHandle = requestIdleCallback(work);
    else work({ timeRemaining: () => SLICE_BUDGET_MS });
  }, delayMs);
  return () => {
    clearTimeout(timer);
    if (idleHandle !== null) cancelIdleCallback(idleHandle);
  };
};

/**
 * Starts moving the catalogue's strings off the playlist text in idle periods (see the top of
 * this file); runs on the page's thread. Returns the cancel function: a catalogue that is
 * replaced (refreshed, signed out of) is not touched further. The catalogue's objects are changed
 * in place, each string for an equal one.
 */
export function rehomeInBackground(catalogue: M3UCatalogue, schedule: IdleScheduler = whenIdle): () => void {
  const rehoming = new Rehoming(catalogue);
  let cancelWaiting: (() => void) | null = null;
  const slice = (idle: IdleTime): void => {
    cancelWaiting = null;
    const started = performance.now();
    const budget = Math.min(SLICE_BUDGET_MS, Math.max(1, idle.timeRemaining()));
    while (rehoming.step()) {
      if (performance.now() - started >= budget) {
        cancelWaiting = schedule(slice, 0);
        return;
      }
    }
  };
  cancelWaiting = schedule(slice, START_DELAY_MS);
  return () => {
    cancelWaiting?.();
    cancelWaiting = null;
  };
}

/** The work in steps: the categories and guide addresses first, then the entries a batch at a time. */
class Rehoming {
  private next = 0;
  private started = false;
  // Strings many entries share (groups, guide ids, repeated request headers), each moved once.
  private moved: Map<string, string> | null = new Map();

  constructor(private readonly catalogue: M3UCatalogue) {}

  /** One step; false when all is done. */
  step(): boolean {
    const moved = this.moved;
    if (moved === null) return false;
    if (!this.started) {
      this.started = true;
      for (const category of this.catalogue.cats) category.category_name = this.shared(category.category_name);
      const guideUrls = this.catalogue.guideUrls;
      for (let index = 0; index < guideUrls.length; index++) guideUrls[index] = detached(guideUrls[index]!);
      return true;
    }
    const all = this.catalogue.all;
    const end = Math.min(all.length, this.next + BATCH_ENTRIES);
    for (let index = this.next; index < end; index++) this.rareParts(all[index]!);
    rehomeBatch(all, this.next, end);
    this.next = end;
    if (end < all.length) return true;
    // Holding the old strings as keys would keep the text alive.
    this.moved = null;
    return false;
  }

  /** The strings entries share (group, guide id) and what few entries carry beyond the common fields. */
  private rareParts(entry: M3UItem): void {
    entry.group = this.shared(entry.group);
    // Variants of one channel (SD, HD, backup) share one guide id string.
    entry.epg_channel_id = this.shared(entry.epg_channel_id);
    if (entry.catchup_source !== undefined) entry.catchup_source = this.shared(entry.catchup_source);
    const options = entry.stream_options;
    if (options === undefined) return;
    if (options.userAgent !== undefined) options.userAgent = this.shared(options.userAgent);
    if (options.referrer !== undefined) options.referrer = this.shared(options.referrer);
    const headers = options.headers;
    if (headers !== undefined) for (const name of Object.keys(headers)) headers[name] = this.shared(headers[name]!);
  }

  private shared(piece: string): string {
    if (piece.length < SHORTEST_VIEW) return piece;
    const moved = this.moved!;
    let copy = moved.get(piece);
    if (copy === undefined) {
      copy = detached(piece);
      moved.set(piece, copy);
    }
    return copy;
  }
}

/** The same text in a string of its own, holding nothing else alive. */
function detached(piece: string): string {
  // Joined with another piece, the text is copied into a new flat string; a view of that copy
  // keeps only the copy.
  return piece.length < SHORTEST_VIEW ? piece : (piece + ' ').slice(0, -1);
}

/**
 * Moves the common pieces of `entries[from, to)` (name and title, logo and icon, address) into
 * one new string, of which each entry keeps views. A title equal to its name and an icon equal to
 * its logo stay one string.
 */
function rehomeBatch(entries: readonly M3UItem[], from: number, to: number): void {
  // Appended one by one and copied out whole at the first view: far cheaper than
  // Array.prototype.join over the same pieces.
  let joined = '';
  for (let index = from; index < to; index++) {
    const entry = entries[index]!;
    if (entry.name.length >= SHORTEST_VIEW) joined += entry.name;
    if (entry.title !== entry.name && entry.title.length >= SHORTEST_VIEW) joined += entry.title;
    if (entry.logo.length >= SHORTEST_VIEW) joined += entry.logo;
    if (entry.stream_icon !== entry.logo && entry.stream_icon.length >= SHORTEST_VIEW) joined += entry.stream_icon;
    if (entry.url.length >= SHORTEST_VIEW) joined += entry.url;
  }
  if (joined === '') return;
  // Never one piece alone: a view of the whole would be that piece itself, still in the text.
  joined += ' ';
  let at = 0;
  for (let index = from; index < to; index++) {
    const entry = entries[index]!;
    const sameTitle = entry.title === entry.name;
    const sameIcon = entry.stream_icon === entry.logo;
    let length = entry.name.length;
    if (length >= SHORTEST_VIEW) entry.name = joined.slice(at, (at += length));
    length = entry.title.length;
    if (sameTitle) entry.title = entry.name;
    else if (length >= SHORTEST_VIEW) entry.title = joined.slice(at, (at += length));
    length = entry.logo.length;
    if (length >= SHORTEST_VIEW) entry.logo = joined.slice(at, (at += length));
    length = entry.stream_icon.length;
    if (sameIcon) entry.stream_icon = entry.logo;
    else if (length >= SHORTEST_VIEW) entry.stream_icon = joined.slice(at, (at += length));
    length = entry.url.length;
    if (length >= SHORTEST_VIEW) entry.url = joined.slice(at, (at += length));
  }
}
