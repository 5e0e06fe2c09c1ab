// Playback speeds offered for films, episodes and catch-up.
import type { KeyValueStore } from '../store/store';

export const SPEEDS: readonly number[] = [2, 1.75, 1.5, 1.25, 1, 0.75, 0.5, 0.25];

export function speedMenuLabel(speed: number): string {
  return speed === 1 ? '1× (normal)' : `${speed}×`;
}

export function speedButtonLabel(speed: number): string {
  return `${speed}×`;
}

/** The stored speed when it is one of the offered ones, else normal speed. */
export function storedSpeed(store: KeyValueStore): number {
  const value = Number(store.get('player_speed') ?? '1');
  return SPEEDS.includes(value) ? value : 1;
}
