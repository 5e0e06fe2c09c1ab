// The focus engine's view of the page: whether a control is displayed, whether a floating panel
// covers it, which open panel traps the focus, and the list of candidates in that scope, cached
// because style and hit tests force layout. Page thread only.
import {
  NAMED_PANELS,
  NEVER_SELECTOR,
  POPUP_SELECTOR,
  SIDEBAR_SELECTOR,
  STOP_SELECTOR,
  TRAP_SELECTOR,
  zoneOf,
  type Zone,
} from './conventions';

const MIN_SIZE_PX = 4;
/** Floating things at or above this stacking order hide what lies under them. */
const COVER_Z_INDEX = 50;
export const CACHE_LIFETIME_MS = 500;

/**
 * Whether a control is displayed (scrolled out of view still counts). The box is read first: a
 * control outside the layout (display none on it or an ancestor, `hidden`) has an empty box, and
 * the box costs less than the computed style, which is read only for what remains.
 */
export function isDisplayed(element: Element): boolean {
  if (!(element instanceof HTMLElement) || !element.isConnected) return false;
  if ((element as HTMLButtonElement).disabled === true) return false;
  const box = element.getBoundingClientRect();
  if (box.width < MIN_SIZE_PX || box.height < MIN_SIZE_PX) return false;
  if (element.hidden) return false;
  const style = getComputedStyle(element);
  if (style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse') return false;
  return Number.parseFloat(style.opacity) !== 0;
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
export function isCovered(element: Element, layers: readonly DOMRect[] = floatingLayers()): boolean {
  const box = element.getBoundingClientRect();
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

/** The top-most open panel that traps the focus, or the whole page (document.body). */
export function findScope(hooks: ScopeHooks): Element {
  // One walk of the page for every kind of panel; the order of precedence is applied after.
  const open: Element[] = [];
  for (const element of document.querySelectorAll(PANEL_SELECTOR)) if (isDisplayed(element)) open.push(element);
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

/** The displayed focus stops of a scope, in page order, less never-stops and covered ones. */
export function collectCandidates(scope: Element): HTMLElement[] {
  const found: HTMLElement[] = [];
  const layers = floatingLayers();
  for (const element of scope.querySelectorAll<HTMLElement>(STOP_SELECTOR)) {
    if (element.matches(NEVER_SELECTOR)) continue;
    if (!isDisplayed(element) || isCovered(element, layers)) continue;
    found.push(element);
  }
  return found;
}

/**
 * The candidate list, reused while the scope is the same and for at most 500 ms; any change in
 * the set of elements on the page (or a control hidden, shown, enabled or disabled) drops it.
 */
export class CandidateCache {
  private list: HTMLElement[] | null = null;
  private zones = new Map<Element, Zone>();
  private scope: Element | null = null;
  private takenAtMs = 0;
  private readonly observer: MutationObserver;

  constructor(
    private readonly now: () => number,
    ignore: (node: Node) => boolean = () => false,
    onChange: () => void = () => undefined,
  ) {
    this.observer = new MutationObserver((records) => {
      // The engine's own marks (glow, hint bar) change at every move and change no candidate.
      if (records.every((record) => ignore(record.target))) return;
      this.drop();
      onChange();
    });
    this.observer.observe(document.documentElement, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['hidden', 'disabled'],
    });
  }

  /** Whether an element is a focus stop by kind (displayed or not). */
  isStop(element: Element): boolean {
    return element.matches(STOP_SELECTOR) && !element.matches(NEVER_SELECTOR);
  }

  drop(): void {
    this.list = null;
  }

  candidates(scope: Element): HTMLElement[] {
    const nowMs = this.now();
    if (this.list && this.scope === scope && nowMs - this.takenAtMs <= CACHE_LIFETIME_MS) return this.list;
    this.list = collectCandidates(scope);
    this.zones = new Map(this.list.map((element) => [element, zoneOf(element)]));
    this.scope = scope;
    this.takenAtMs = nowMs;
    return this.list;
  }

  /** The zone of a control, from the list when it is a candidate. */
  zone(element: Element): Zone {
    return this.zones.get(element) ?? zoneOf(element);
  }

  disconnect(): void {
    this.observer.disconnect();
  }
}
