// Time and frames for the focus engine: the page's own, or a test's that advances by hand.
// Page thread only.

/** Frame stand-in when the page draws no frames (hidden window). */
const FALLBACK_FRAME_MS = 16;

/** Time and frames, replaceable in tests. */
export interface FrameClock {
  frame(callback: () => void): void;
  setTimer(callback: () => void, delayMs: number): unknown;
  clearTimer(timer: unknown): void;
  now(): number;
}

export const pageClock: FrameClock = {
  frame: (callback) => {
    if (document.hidden || typeof requestAnimationFrame !== 'function') setTimeout(callback, FALLBACK_FRAME_MS);
    else requestAnimationFrame(() => callback());
  },
  setTimer: (callback, delayMs) => setTimeout(callback, delayMs),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  now: () => performance.now(),
};
