// The focus engine's view of the page: whether a control is displayed, whether a floating panel
// covers it, which open panel traps the focus, and the list of candidates in that scope (kept by
// CandidateCache, because style and hit tests force layout). Page thread only.
import {
  NAMED_PANELS,
  NEVER_SELECTOR,
  POPUP_SELECTOR,
  SIDEBAR_SELECTOR,
  STOP_SELECTOR,
  TRAP_SELECTOR,
} from './conventions';
import type { BoxCache } from './BoxCache';
import { MIN_BOX_PX, type Box } from './geometry';

/** Floating things at or above this stacking order hide what lies under them. */
const COVER_Z_INDEX = 50;

/**
 * The box and computed style of a displayed control (scrolled out of view still counts), or null.
 * The box is read first: a control outside the layout (display none on it or an ancestor,
 * `hidden`) has an empty box, and the box costs less than the computed style, which is read only
 * for what remains.
 */
function displayedBox(element: Element): { box: DOMRect; style: CSSStyleDeclaration } | null {
  if (!(element instanceof HTMLElement) || !element.isConnected) return null;
  if ((element as HTMLButtonElement).disabled === true) return null;
  const box = element.getBoundingClientRect();
  if (box.width < MIN_BOX_PX || box.height < MIN_BOX_PX) return null;
  if (element.hidden) return null;
  const style = getComputedStyle(element);
  if (style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse') return null;
  return Number.parseFloat(style.opacity) !== 0 ? { box, style } : null;
}

/** Whether a control is displayed (scrolled out of view still counts). */
export function isDisplayed(element: Element): boolean {
  return displayedBox(element) !== null;
}

function zIndexOf(style: CSSStyleDeclaration): number {
  const value = Number.parseInt(style.zIndex, 10);
  return Number.isFinite(value) ? value : 0;
}

function isFloating(style: CSSStyleDeclaration): boolean {
  return (style.position === 'fixed' || style.position === 'absolute') && zIndexOf(style) >= COVER_Z_INDEX;
}

/**
 * The floating layers that may cover controls: children of the page body drawn fixed or absolute
 * at stacking order 50 or more that take pointer input. Without any, nothing is covered and no
 * hit test is needed (hit tests are the dearest part of collecting candidates).
 */
export function floatingLayers(): DOMRect[] {
  const layers: DOMRect[] = [];
  for (const child of document.body.children) {
    if (!(child instanceof HTMLElement)) continue;
    const style = getComputedStyle(child);
    if (!isFloating(style) || style.pointerEvents === 'none' || style.display === 'none') continue;
    const box = child.getBoundingClientRect();
    if (box.width > 0 && box.height > 0) layers.push(box);
  }
  return layers;
}

/**
 * Whether a floating panel (fixed or absolute, stacking order 50 or more) is drawn over the
 * control's centre. Only a centre inside one of `layers` is hit-tested.
 */
export function isCovered(
  element: Element,
  layers: readonly DOMRect[] = floatingLayers(),
  box: Box = element.getBoundingClientRect(),
): boolean {
  // Without layers nothing is covered; the window's size is not even asked.
  if (layers.length === 0) return false;
  const x = (box.left + box.right) / 2;
  const y = (box.top + box.bottom) / 2;
  if (x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) return false;
  if (!layers.some((layer) => x >= layer.left && x < layer.right && y >= layer.top && y < layer.bottom)) return false;
  const top = document.elementFromPoint(x, y);
  if (!top || top === element || element.contains(top) || top.contains(element)) return false;
  for (let node: Element | null = top; node && node !== document.body; node = node.parentElement) {
    if (isFloating(getComputedStyle(node))) return true;
  }
  return false;
}

/** Hooks of the screen that tell the engine about its menu and drawer. */
export interface ScopeHooks {
  /** The open features menu, or null. */
  featuresMenu(): Element | null;
  /** Whether the sidebar drawer is open. */
  drawerOpen(): boolean;
}

const PANEL_SELECTOR = [POPUP_SELECTOR, TRAP_SELECTOR, ...NAMED_PANELS.map((panel) => panel.selector)].join(',');

/**
 * The top-most open panel that traps the focus, or the whole page (document.body). `panels`
 * answers the elements of the page matching a selector (a cache of them, or a fresh query).
 */
export function findScope(
  hooks: ScopeHooks,
  panels: (selector: string) => Iterable<Element> = (selector) => document.querySelectorAll(selector),
): Element {
  // One walk of the page for every kind of panel; the order of precedence is applied after.
  const open: Element[] = [];
  for (const element of panels(PANEL_SELECTOR)) if (isDisplayed(element)) open.push(element);
  if (open.length > 0) {
    const popup = open.find((element) => element.matches(POPUP_SELECTOR));
    if (popup) return popup;
    let trap: Element | null = null;
    let trapZ = -Infinity;
    for (const element of open) {
      if (!element.matches(TRAP_SELECTOR)) continue;
      const z = zIndexOf(getComputedStyle(element));
      // Among equals the later one in page order wins.
      if (z >= trapZ) {
        trap = element;
        trapZ = z;
      }
    }
    if (trap) return trap;
    for (const panel of NAMED_PANELS) {
      const found = open.find((element) => element.matches(panel.selector));
      if (found) return found;
    }
  }
  const menu = hooks.featuresMenu();
  if (menu && isDisplayed(menu)) return menu;
  if (hooks.drawerOpen()) {
    for (const sidebar of document.querySelectorAll(SIDEBAR_SELECTOR)) if (isDisplayed(sidebar)) return sidebar;
  }
  return document.body;
}

/** The focus stops by kind in `root`, the root itself first when it is one, in page order. */
export function stopsIn(root: Element): HTMLElement[] {
  const found = [...root.querySelectorAll<HTMLElement>(STOP_SELECTOR)];
  if (root instanceof HTMLElement && root.matches(STOP_SELECTOR)) found.unshift(root);
  return found;
}

/**
 * Whether a focus stop is a candidate now: displayed, not a never-stop, not covered by one of
 * `layers`. Its box goes to `boxes` when it is.
 */
export function isCandidate(element: HTMLElement, layers: readonly DOMRect[], boxes?: BoxCache): boolean {
  if (element.matches(NEVER_SELECTOR)) return false;
  const displayed = displayedBox(element);
  if (!displayed || isCovered(element, layers, displayed.box)) return false;
  boxes?.record(element, displayed.box, displayed.style);
  return true;
}

/**
 * A finder, for the controls of one collecting pass, of the outermost element around a control
 * that lays out its content only near the view (content-visibility: auto) and lies wholly out of
 * the window, or null. Reading a box inside such an element lays its content out there and then,
 * which over a long page of rows costs more than a frame; its own box is laid out anyway and
 * bounds what it draws (it contains its paint), so the controls inside can wait until a search
 * needs them. The window's edges are enough: deferring a control changes no result, only when it
 * is measured. Rows whose group a search already had to measure (`boxes.opened`) are not deferred.
 */
export function farContentFinder(boxes: BoxCache): (control: Element) => Element | null {
  const measured = boxes.opened;
  const known = new Map<Element, Element | null>();
  const width = window.innerWidth;
  const height = window.innerHeight;
  const outOfWindow = (box: DOMRect) => box.bottom <= 0 || box.top >= height || box.right <= 0 || box.left >= width;
  const farAround = (element: Element): Element | null => {
    let found = known.get(element);
    if (found !== undefined) return found;
    // The outer ones first: inside a far one, nothing else needs reading.
    found = element.parentElement ? farAround(element.parentElement) : null;
    if (
      !found &&
      !measured.has(element) &&
      getComputedStyle(element).getPropertyValue('content-visibility') === 'auto' &&
      outOfWindow(element.getBoundingClientRect())
    )
      found = element;
    known.set(element, found);
    return found;
  };
  return (control) => (control.parentElement ? farAround(control.parentElement) : null);
}

/**
 * Collects one focus stop: a candidate is recorded in `boxes`, measured, or deferred when
 * `farAround` finds it inside a far element (only what is cheapest to read is checked then; the
 * rest when its group is measured). Answers whether it is, or may be, a candidate.
 */
export function collectStop(
  element: HTMLElement,
  layers: readonly DOMRect[],
  boxes: BoxCache,
  farAround: (control: Element) => Element | null,
): boolean {
  const far = farAround(element);
  if (!far) return isCandidate(element, layers, boxes);
  // Never-stops and the like are turned away when the group is measured; out of the window
  // nothing is covered.
  if ((element as HTMLButtonElement).disabled === true || element.hidden) return false;
  boxes.defer(element, far);
  return true;
}

/**
 * The displayed focus stops of a scope, in page order, less never-stops and covered ones. Each
 * one's box goes to `boxes` as it is read; with `boxes`, controls inside far rows that lay out
 * their content only near the view are deferred there instead (see farContentFinder).
 */
export function collectCandidates(scope: Element, boxes?: BoxCache): HTMLElement[] {
  const layers = floatingLayers();
  const stops = [...scope.querySelectorAll<HTMLElement>(STOP_SELECTOR)];
  if (!boxes) return stops.filter((element) => isCandidate(element, layers));
  const farAround = farContentFinder(boxes);
  return stops.filter((element) => collectStop(element, layers, boxes, farAround));
}
