// The overlay's extension tables: buttons of the bottom row and sections of the "Subtitles / CC"
// menu. A feature adds its entry when its module loads; every overlay built afterwards shows it
// among its own controls by `order`. Page thread only.
import type { CatchupModule } from '../../guide/catchup';
import type { GuideListingReply } from '../../provider/types';
import type { KeyValueStore } from '../../store/store';
import { OrderedTable, type TableEntry } from '../../tables/OrderedTable';
import type { HostPort } from '../hostPort';
import type { PlayRequest } from '../playRequest';
import type { PopupMenus } from './PopupMenus';

/** Positions of the overlay's own bottom-row controls, for placing entries between them. */
export const ROW_ORDER = {
  play: 10,
  mute: 20,
  volume: 30,
  readout: 40,
  gap: 50,
  episodes: 60,
  audio: 70,
  subtitles: 80,
  speed: 90,
  fullscreen: 100,
} as const;

/** What an entry may use of the overlay it is built into. */
export interface OverlayContext {
  readonly request: PlayRequest;
  readonly host: HostPort;
  readonly store: KeyValueStore;
  readonly menus: PopupMenus;
  /** The overlay's root element (panels are added to it). */
  readonly root: HTMLElement;
  /** One "[pctl] " line to the diagnostic log. */
  log(text: string): void;
  /** The big symbol in the middle of the screen. */
  flashCentre(symbol: string): void;
  /** The catch-up module, when the provider has one (Xtream accounts). */
  readonly catchup: CatchupModule | null;
  /** Leaves fullscreen, stops the engine and has the player screen play the stored request. */
  relaunch(): Promise<void>;
  /** The provider's short guide of a channel. */
  shortGuide(streamId: string): Promise<GuideListingReply>;
  /** Draws the "Subtitles / CC" menu again (after a registered section changed). */
  redrawSubtitleMenu(): void;
}

export interface OverlayRowEntry extends TableEntry {
  /** The entry's element for this overlay, or null when it has none here. */
  create(overlay: OverlayContext): HTMLElement | null;
}

const ROW_TABLE = new OrderedTable<OverlayRowEntry>();

export function registerOverlayButton(entry: OverlayRowEntry): void {
  ROW_TABLE.add(entry);
}

export function overlayRowEntries(): readonly OverlayRowEntry[] {
  return ROW_TABLE.list();
}

/** Positions of the menu's own sections: the track list, then the style menus (one step each). */
export const SUBTITLE_MENU_ORDER = { tracks: 10, styles: 20 } as const;

export interface SubtitleMenuContext {
  readonly host: HostPort;
  readonly store: KeyValueStore;
  log(text: string): void;
  /** Draws the menu again (after a choice changed what it shows). */
  redraw(): void;
}

export interface SubtitleMenuSection extends TableEntry {
  /** The section's element, drawn again each time the menu is; null to show nothing. */
  build(menu: SubtitleMenuContext): HTMLElement | null;
}

const SUBTITLE_TABLE = new OrderedTable<SubtitleMenuSection>();

export function registerSubtitleMenuSection(section: SubtitleMenuSection): void {
  SUBTITLE_TABLE.add(section);
}

export function subtitleMenuSections(): readonly SubtitleMenuSection[] {
  return SUBTITLE_TABLE.list();
}
