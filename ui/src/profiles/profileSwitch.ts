// What choosing a profile does to the device, and the avatar's looks. Page thread.
import type { KeyValueStore } from '../store/store';
import type { Profile } from '../sync/CloudSync';

export const PROFILE_COLORS = ['#1f7bff', '#e0556b', '#2bb673', '#b061e6', '#e8923b', '#27b3c9'] as const;
export const MAX_PROFILES = 5;
export const MAX_NAME_CHARS = 24;
export const FROM_SWITCH_KEY = 'tavio_from_switch';
export const KIDS_FLAG_KEY = 'iptv_is_kids';
export const KIDS_LANGUAGES_KEY = 'iptv_kids_langs';

const COLOR_PATTERN = /^#[0-9a-f]{6}$/i;

/** The profile's colour, or the table's colour for its place in the list. */
export function profileColor(profile: Pick<Profile, 'color'>, position: number): string {
  return profile.color && COLOR_PATTERN.test(profile.color)
    ? profile.color
    : PROFILE_COLORS[position % PROFILE_COLORS.length]!;
}

function shifted(color: string, amount: number): string {
  const channels = [1, 3, 5].map((start) => Number.parseInt(color.slice(start, start + 2), 16));
  return `rgb(${channels.map((value) => Math.min(255, Math.max(0, value + amount))).join(', ')})`;
}

/** The avatar's diagonal gradient: 28 lighter to 36 darker in every channel. */
export function avatarGradient(color: string): string {
  return `linear-gradient(135deg, ${shifted(color, 28)}, ${shifted(color, -36)})`;
}

/** First character of the trimmed name in upper case; "?" for an empty name. */
export function avatarLetter(name: string): string {
  const first = [...name.trim()][0];
  return first === undefined ? '?' : first.toUpperCase();
}

/** The part of the sync module a switch uses. */
export interface SwitchingSync {
  handoff(): Promise<void>;
  clearLocalState(): void;
  setActiveSubUser(id: string | null): void;
  activeSubUserStrict(): string | null;
}

/** Mirrors the kids gate of the profile the device now holds (the kids filter reads these keys). */
export function mirrorKids(store: KeyValueStore, profile: Pick<Profile, 'is_kids' | 'kids_langs'>): void {
  if (profile.is_kids) {
    store.set(KIDS_FLAG_KEY, '1');
    store.setJson(KIDS_LANGUAGES_KEY, profile.kids_langs);
  } else {
    store.remove(KIDS_FLAG_KEY);
    store.remove(KIDS_LANGUAGES_KEY);
  }
}

/**
 * Makes `profile` the one the device holds: the departing profile's state goes to the cloud first
 * (failures ignored), then every per-profile key goes, also when the same profile is chosen
 * again, so a re-pick is a full reload. Then the provider sign-in screen restores its playlists.
 */
export async function switchToProfile(
  sync: SwitchingSync,
  store: KeyValueStore,
  profile: Profile,
  navigate: (page: string) => void,
): Promise<void> {
  await sync.handoff().catch(() => undefined);
  sync.clearLocalState();
  sync.setActiveSubUser(profile.id);
  mirrorKids(store, profile);
  store.set(FROM_SWITCH_KEY, '1');
  navigate('index');
}
