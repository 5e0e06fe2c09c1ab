// The browse screen's sections, their labels and titles, and which one opens first.
import { settings, type KeyValueStore } from '../store/store';

export type SectionName = 'favourites' | 'history' | 'live' | 'vod' | 'series';

export interface SectionInfo {
  name: SectionName;
  icon: string;
  label: string;
  title: string;
}

/** Sidebar order. Sections that arrive with later screens slot into this table. */
export const SECTIONS: readonly SectionInfo[] = [
  { name: 'favourites', icon: '❤️', label: 'Favourites', title: 'Favourites' },
  { name: 'history', icon: '🕐', label: 'History', title: 'Recently Watched' },
  { name: 'live', icon: '📺', label: 'TV Channels', title: 'TV Channels' },
  { name: 'vod', icon: '🎬', label: 'Movies', title: 'Movies' },
  { name: 'series', icon: '📁', label: 'TV Shows', title: 'TV Shows' },
];

export const START_PAGE_KEY = 'tavio_start_section';

export function sectionInfo(name: SectionName): SectionInfo {
  return SECTIONS.find((section) => section.name === name)!;
}

export function isSectionName(value: unknown): value is SectionName {
  return typeof value === 'string' && SECTIONS.some((section) => section.name === value);
}

export function isProviderSection(name: SectionName): name is 'live' | 'vod' | 'series' {
  return name === 'live' || name === 'vod' || name === 'series';
}

/** The stored start page when it names a section this screen has. */
export function startPage(store: KeyValueStore = settings): SectionName | null {
  const value = store.get(START_PAGE_KEY);
  return isSectionName(value) ? value : null;
}

/**
 * The section that opens: the start page, else the last opened section, else TV Channels (a
 * value naming a section this screen lacks falls through). A playlist has only channels, so
 * anything but Favourites and History opens TV Channels there.
 */
export function startSection(source: 'xtream' | 'm3u', store: KeyValueStore = settings): SectionName {
  const last = store.get('nav_section');
  const chosen = startPage(store) ?? (isSectionName(last) ? last : 'live');
  if (source === 'm3u' && chosen !== 'favourites' && chosen !== 'history') return 'live';
  return chosen;
}
