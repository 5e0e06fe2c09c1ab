// The browse screen's sections, their labels and titles, and which one opens first. A feature
// with a section of its own adds its name to `SectionNames` (declaration merging) and its entry
// with `registerSection` before the screen is built.
import type { BrowseScreen } from './BrowseScreen';
import { settings, type KeyValueStore } from '../store/store';
import { OrderedTable } from '../tables/OrderedTable';

/** The section names; features extend this interface with their own. */
export interface SectionNames {
  favourites: true;
  history: true;
  live: true;
  vod: true;
  series: true;
}

export type SectionName = keyof SectionNames & string;

export interface SectionInfo {
  id: SectionName;
  /** Sidebar position: lower comes first. */
  order: number;
  icon: string;
  label: string;
  /** A small tag after the sidebar label ("BETA"). */
  badge?: string;
  title: string;
  /**
   * Fills the content area when the section opens (after the common switch: title, toolbar,
   * search field, grid cleared). Sections without it are drawn by the screen itself.
   */
  open?(screen: BrowseScreen): void;
  /** Opens first when no start page or last section is remembered (the first such section). */
  startsWhenNoneRemembered?: boolean;
}

const SECTION_TABLE = new OrderedTable<SectionInfo>([
  { id: 'favourites', order: 10, icon: '❤️', label: 'Favourites', title: 'Favourites' },
  { id: 'history', order: 20, icon: '🕐', label: 'History', title: 'Recently Watched' },
  { id: 'live', order: 30, icon: '📺', label: 'TV Channels', title: 'TV Channels' },
  { id: 'vod', order: 40, icon: '🎬', label: 'Movies', title: 'Movies' },
  { id: 'series', order: 50, icon: '📁', label: 'TV Shows', title: 'TV Shows' },
]);

/** Adds (or replaces) a sidebar section. */
export function registerSection(info: SectionInfo): void {
  SECTION_TABLE.add(info);
}

/** The sections in sidebar order. */
export function sections(): readonly SectionInfo[] {
  return SECTION_TABLE.list();
}

export const START_PAGE_KEY = 'tavio_start_section';

export function sectionInfo(name: SectionName): SectionInfo {
  return SECTION_TABLE.find(name)!;
}

export function isSectionName(value: unknown): value is SectionName {
  return typeof value === 'string' && SECTION_TABLE.find(value) !== undefined;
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
 * The section that opens: the start page, else the last opened section, else the section that
 * starts when none is remembered, else TV Channels (a value naming a section this screen lacks
 * falls through). A playlist has only channels, so
 * anything but Favourites and History opens TV Channels there.
 */
export function startSection(source: 'xtream' | 'm3u', store: KeyValueStore = settings): SectionName {
  const last = store.get('nav_section');
  const fallback = SECTION_TABLE.list().find((info) => info.startsWhenNoneRemembered)?.id ?? 'live';
  const chosen = startPage(store) ?? (isSectionName(last) ? last : fallback);
  if (source === 'm3u' && chosen !== 'favourites' && chosen !== 'history') return 'live';
  return chosen;
}
