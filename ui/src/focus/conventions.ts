// What the focus engine knows of the screens: which elements are focus stops, which never are,
// the zones, the panels that trap the focus, cards and rails, categories. Screens follow these
// conventions (class names of the existing screens, or the data attributes below) and need no
// code of the engine. docs/remote-control.md lists them for screen authors.

/** Controls that are focus stops by their nature. */
const NATIVE_STOPS = [
  'button:not([disabled])',
  'a[href]',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex^="-"])',
  '[onclick]',
  '[data-focus-stop]',
];

/** Tiles that carry their click action only in code. */
const TILES = [
  '.card',
  '.rail-card',
  '.episode-row',
  '.cat-entry',
  '.guide-programme',
  '.guide-channel',
  '.guide-menu-item',
  '.popup-option',
  '[data-focus-card]',
];

export const STOP_SELECTOR = [...NATIVE_STOPS, ...TILES].join(',');

/** Never stops: the card (or row) is the unit; these stay pointer-clickable. */
export const NEVER_SELECTOR = '.card-heart, .rail-heart, .episode-row *, [data-focus-skip], [data-focus-skip] *';

/** Cards: rows of them follow the rail rules when one of them is in a rail. */
export const CARD_SELECTOR = '.card, .rail-card, [data-focus-card]';
/** A rail: one row of horizontally scrolling cards. */
export const RAIL_SELECTOR = '.rail-track, [data-focus-rail]';
/** Poster cards grow when focused. */
export const POSTER_SELECTOR = '.card:not(.card-channel), .rail-card, [data-focus-card="poster"]';

export const SIDEBAR_SELECTOR = '.sidebar, [data-focus-zone="sb"]';
export const TOPBAR_SELECTOR = '.toolbar, [data-focus-zone="tb"]';

/** Categories of the sidebar's list: OK held on one with an id enters reorder mode. */
export const CATEGORY_SELECTOR = '.cat-entry';
export const CATEGORY_LIST_SELECTOR = '.category-list';

/** Where a screen starts: the active section or view button, or a control marked as the start. */
export const START_SELECTOR = '.section-button.active, .view-button.active, [data-focus-start]';
/** Where Back from the content lands: the active section button, else the first. */
export const HOME_SELECTOR = '.section-button.active';
export const HOME_FALLBACK_SELECTOR = '.section-button';

/** The generic choice popups of the browse screen (their last button is "Cancel"). */
export const POPUP_SELECTOR = '.popup-backdrop';
/** Any panel that traps the focus; the highest stacking order wins. */
export const TRAP_SELECTOR = '[data-focus-trap], [data-modal]';

/**
 * Panels known by name, in the order they win when several are open, each with what Back does.
 */
export interface NamedPanel {
  selector: string;
  /** The control Back presses inside the panel. */
  back: string;
  /** Without that control: the panel closes on Escape. */
  escape?: boolean;
  /** Without that control: the panel closes on a press outside it. */
  outside?: boolean;
}

export const NAMED_PANELS: readonly NamedPanel[] = [
  { selector: '.kids-notice', back: '[data-focus-back], .kids-notice-ok, button' },
  { selector: '.import-backdrop', back: '[data-focus-back], .import-cancel' },
  { selector: '.guide-menu', back: '[data-focus-back]', escape: true },
  { selector: '.playlists-menu', back: '[data-focus-back]', outside: true },
  { selector: '.panel-backdrop', back: '[data-focus-back], .panel-close' },
  { selector: '.update-prompt', back: '[data-focus-back]' },
  { selector: '.picker-backdrop', back: '[data-focus-back], .picker-skip' },
  { selector: '.sort-picker', back: '[data-focus-back]', escape: true },
  { selector: '.profile-editor', back: '[data-focus-back]', escape: true },
  { selector: '.profile-picker', back: '[data-focus-back]', escape: true },
];

/** Inside any trap: the control Back presses (else the popup's Cancel, else an Escape). */
export const TRAP_BACK_SELECTOR = '[data-focus-back], .popup-cancel, .panel-close, .picker-skip';

/** On the root element while a category is focused: the category list is shown full height. */
export const EXPANDED_CLASS = 'tv-cats-expanded';

/** Input types that take no typing: passing over them is harmless. */
const NON_TEXT_INPUTS = new Set(['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image']);

export function isTextField(element: Element | null): boolean {
  if (!element) return false;
  if (element instanceof HTMLTextAreaElement) return true;
  if (element instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(element.type);
  return element instanceof HTMLElement && element.isContentEditable;
}

export type Zone = 'sb' | 'tb' | 'main';

export function zoneOf(element: Element): Zone {
  if (element.closest(SIDEBAR_SELECTOR)) return 'sb';
  if (element.closest(TOPBAR_SELECTOR)) return 'tb';
  return 'main';
}

export function isCard(element: Element): boolean {
  return element.matches(CARD_SELECTOR);
}

export function railOf(element: Element): Element | null {
  return isCard(element) ? element.closest(RAIL_SELECTOR) : null;
}

export function isCategory(element: Element): boolean {
  return element.matches(CATEGORY_SELECTOR);
}

/** The category id of a category tile ("" when it has none). */
export function categoryId(element: Element): string {
  return isCategory(element) ? ((element as HTMLElement).dataset.id ?? '') : '';
}
