// The keys the focus engine answers, by their names and codes on keyboards, remotes and television
// browsers.
import type { Direction } from './geometry';

export const ARROWS: Record<string, Direction> = {
  ArrowLeft: 'left',
  ArrowRight: 'right',
  ArrowUp: 'up',
  ArrowDown: 'down',
  Left: 'left',
  Right: 'right',
  Up: 'up',
  Down: 'down',
};
export const PLAY_KEYS = new Set(['MediaPlayPause', 'MediaPlay', 'MediaPause', 'Play']);
export const PLAY_KEY_CODES = new Set([179, 415]);
export const MENU_KEYS = new Set(['ContextMenu', 'Menu']);
/** Back on a keyboard: Backspace outside text fields; the browser's own Back keys. */
export const BACK_KEYS = new Set(['Backspace', 'BrowserBack', 'GoBack']);
