// The overlay's keyboard map.

export type KeyAction =
  'toggle-pause' | 'fullscreen' | 'mute' | 'escape' | 'seek-forward' | 'seek-back' | 'volume-up' | 'volume-down';

const ACTIONS: Record<string, KeyAction> = {
  ' ': 'toggle-pause',
  Spacebar: 'toggle-pause',
  k: 'toggle-pause',
  K: 'toggle-pause',
  f: 'fullscreen',
  F: 'fullscreen',
  m: 'mute',
  M: 'mute',
  Escape: 'escape',
  ArrowRight: 'seek-forward',
  ArrowLeft: 'seek-back',
  ArrowUp: 'volume-up',
  ArrowDown: 'volume-down',
};

export function keyAction(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'altKey' | 'metaKey'>): KeyAction | null {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  return ACTIONS[event.key] ?? null;
}

/** Volume steps of the Up and Down keys. */
export const VOLUME_STEP = 0.05;

export function volumeIcon(level: number): string {
  if (level <= 0) return '🔇';
  return level < 0.5 ? '🔉' : '🔊';
}
