// "Skip Intro" / "Skip Outro": windows from the file's chapters, or estimated for long episodes
// without chapters, each skipped at most once per episode.
import type { ChapterRecord } from '../host/protocol.generated';

export interface SkipWindow {
  start: number;
  end: number;
  /** Chapter windows exclude their end; estimated ones include it. */
  endIncluded: boolean;
  /** Where the skip lands, given the current position. */
  target(position: number): number;
}

export interface SkipWindows {
  intro: SkipWindow | null;
  credits: SkipWindow | null;
}

const INTRO_TITLE = /\bintro\b/;
const CREDITS_TITLE = /end.?credit|credits/;
/** Episodes shorter than these have no estimated intro / credits. */
const ESTIMATE_INTRO_MIN_SECONDS = 300;
const ESTIMATE_CREDITS_MIN_SECONDS = 420;
const ESTIMATED_INTRO_JUMP_SECONDS = 85;

function chapterTime(chapter: ChapterRecord | undefined): number | null {
  return chapter && typeof chapter.time === 'number' && Number.isFinite(chapter.time) ? chapter.time : null;
}

export function skipWindows(chapters: readonly ChapterRecord[], duration: number): SkipWindows {
  const title = (chapter: ChapterRecord) => (typeof chapter.title === 'string' ? chapter.title.toLowerCase() : '');

  let credits: SkipWindow | null = null;
  const creditsChapter = chapters.find(
    (chapter) => CREDITS_TITLE.test(title(chapter)) && (chapterTime(chapter) ?? 0) > 0,
  );
  if (creditsChapter) {
    credits = {
      start: chapterTime(creditsChapter)!,
      end: duration - 2,
      endIncluded: false,
      target: () => duration - 2,
    };
  } else if (duration > ESTIMATE_CREDITS_MIN_SECONDS) {
    credits = { start: Math.max(0, duration - 210), end: duration, endIncluded: true, target: () => duration - 2 };
  }

  let intro: SkipWindow | null = null;
  const introIndex = chapters.findIndex(
    (chapter, index) => INTRO_TITLE.test(title(chapter)) && index + 1 < chapters.length,
  );
  const introStart = chapterTime(chapters[introIndex]);
  const introEnd = chapterTime(chapters[introIndex + 1]);
  if (introIndex >= 0 && introStart !== null && introEnd !== null) {
    intro = {
      start: introStart,
      end: introEnd,
      endIncluded: false,
      target: () => Math.min(introEnd, duration - 1),
    };
  } else if (introIndex < 0 && duration > ESTIMATE_INTRO_MIN_SECONDS) {
    intro = {
      start: 60,
      end: Math.min(420, 0.4 * duration),
      endIncluded: true,
      target: (position) => Math.min(position + ESTIMATED_INTRO_JUMP_SECONDS, duration - 1),
    };
  }
  return { intro, credits };
}

export function insideWindow(window: SkipWindow | null, position: number): window is SkipWindow {
  if (!window) return false;
  return position >= window.start && (window.endIncluded ? position <= window.end : position < window.end);
}

export type SkipKind = 'intro' | 'credits';

export const SKIP_LABELS: Record<SkipKind, string> = { intro: 'Skip Intro', credits: 'Skip Outro' };

export type SkipDecision =
  | { action: 'none' }
  | { action: 'hide' }
  | { action: 'show'; kind: SkipKind }
  | { action: 'seek'; kind: SkipKind; target: number };

/**
 * The skip state of one episode. `onTime` decides per time event; the overlay shows, hides or
 * seeks accordingly and calls `done` when the viewer presses the button.
 */
export class ChapterSkip {
  private chapters: readonly ChapterRecord[] = [];
  private readonly finished = new Set<SkipKind>();
  private shown: SkipKind | null = null;

  setChapters(chapters: readonly ChapterRecord[]): void {
    if (chapters.length > 0) this.chapters = chapters;
  }

  /** A new episode: chapters and both "done" marks start again. */
  reset(): void {
    this.chapters = [];
    this.finished.clear();
    this.shown = null;
  }

  get showing(): SkipKind | null {
    return this.shown;
  }

  onTime(position: number, duration: number, autoSkip: boolean): SkipDecision {
    if (!(duration > 0)) return { action: 'none' };
    const windows = skipWindows(this.chapters, duration);
    for (const kind of ['intro', 'credits'] as const) {
      const window = windows[kind];
      if (!insideWindow(window, position) || this.finished.has(kind)) continue;
      if (autoSkip && this.shown !== kind) {
        this.finished.add(kind);
        this.shown = null;
        return { action: 'seek', kind, target: window.target(position) };
      }
      if (this.shown === kind) return { action: 'none' };
      this.shown = kind;
      return { action: 'show', kind };
    }
    if (this.shown === null) return { action: 'none' };
    this.shown = null;
    return { action: 'hide' };
  }

  /** The viewer pressed the skip button: where to seek, or null when nothing is due. */
  press(position: number, duration: number): number | null {
    const kind = this.shown;
    if (kind === null) return null;
    this.finished.add(kind);
    this.shown = null;
    const window = skipWindows(this.chapters, duration)[kind];
    return window ? window.target(position) : null;
  }
}
