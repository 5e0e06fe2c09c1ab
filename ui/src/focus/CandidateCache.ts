// The candidate list of the focus scope with the zones and boxes of its controls, kept while the
// page stays as it was: collecting candidates reads the style and box of every focus stop, which
// over hundreds of cards costs more than a frame's budget. Page thread only.
import { BoxCache } from './BoxCache';
import { collectCandidates } from './candidates';
import { NEVER_SELECTOR, SIDEBAR_SELECTOR, STOP_SELECTOR, TOPBAR_SELECTOR, zoneOf, type Zone } from './conventions';
import type { Box } from './geometry';

/** The list is collected afresh when it is this old. */
export const CACHE_LIFETIME_MS = 500;

/**
 * Classes the focus engine puts on controls and on the root that change neither which controls
 * are shown nor where they are laid out (only a focused control's own box grows, and focused
 * controls are measured afresh anyway).
 */
/** Attributes that panel selectors name (besides classes and `hidden`). */
export const MATCHED_ATTRIBUTES = ['data-focus-trap', 'data-modal'];

const MARK_CLASSES = new Set(['tv-focus', 'tv-grow', 'tv-reorder', 'tv-mode', 'tv-pointer-hidden']);

function classesOf(value: string | null): Set<string> {
  return new Set((value ?? '').split(/\s+/).filter((name) => name !== ''));
}

/** Whether a class change only added or removed the engine's marks (or changed nothing). */
function onlyMarks(record: MutationRecord): boolean {
  const before = classesOf(record.oldValue);
  const after = classesOf((record.target as Element).getAttribute('class'));
  for (const name of before) if (!after.has(name) && !MARK_CLASSES.has(name)) return false;
  for (const name of after) if (!before.has(name) && !MARK_CLASSES.has(name)) return false;
  return true;
}

/** The zones of many controls (as zoneOf), each ancestor looked at once for all of them. */
function zonesOf(list: readonly Element[]): Map<Element, Zone> {
  const inside = new Map<Element, { sidebar: boolean; topbar: boolean }>();
  const within = (node: Element): { sidebar: boolean; topbar: boolean } => {
    let known = inside.get(node);
    if (!known) {
      const outer = node.parentElement ? within(node.parentElement) : { sidebar: false, topbar: false };
      known = {
        sidebar: outer.sidebar || node.matches(SIDEBAR_SELECTOR),
        topbar: outer.topbar || node.matches(TOPBAR_SELECTOR),
      };
      inside.set(node, known);
    }
    return known;
  };
  return new Map(
    list.map((element) => {
      const found = within(element);
      return [element, found.sidebar ? 'sb' : found.topbar ? 'tb' : 'main'];
    }),
  );
}

/**
 * The candidate list and the boxes of its controls, reused while the scope is the same, for at
 * most 500 ms, and while nothing on the page changed: elements added or removed; a control
 * hidden, shown, enabled or disabled; a class or inline style changed; the window resized.
 * Scrolling keeps them: the boxes follow their scrollers. Also the elements matching a selector,
 * kept while no element, class or attribute that a selector may name changed.
 */
export class CandidateCache {
  private list: HTMLElement[] | null = null;
  private zones = new Map<Element, Zone>();
  private readonly boxCache = new BoxCache();
  private scope: Element | null = null;
  private takenAtMs = 0;
  private readonly matches = new Map<string, Element[]>();
  private readonly observer: MutationObserver;
  private readonly onResize = () => this.drop();

  /**
   * `ignore` tells the caller's own elements, whose changes change no candidate; `onChange` hears
   * of elements added or removed, hidden, shown, enabled or disabled.
   */
  constructor(
    private readonly now: () => number,
    private readonly ignore: (node: Node) => boolean = () => false,
    private readonly onChange: () => void = () => undefined,
  ) {
    this.observer = new MutationObserver((records) => this.changed(records));
    this.observer.observe(document.documentElement, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeOldValue: true,
      attributeFilter: ['hidden', 'disabled', 'class', 'style', ...MATCHED_ATTRIBUTES],
    });
    window.addEventListener('resize', this.onResize);
  }

  private changed(records: readonly MutationRecord[]): void {
    let shown = false;
    let laidOut = false;
    for (const record of records) {
      // The engine's own marks (glow, hint bar) change at every move and change no candidate.
      if (this.ignore(record.target)) continue;
      if (record.type === 'childList' || record.attributeName === 'hidden' || record.attributeName === 'disabled')
        shown = true;
      else if (record.attributeName !== 'class' || !onlyMarks(record)) laidOut = true;
    }
    if (shown || laidOut) {
      this.drop();
      this.matches.clear();
    }
    if (shown) this.onChange();
  }

  /**
   * The elements of the page matching `selector`, in page order. The selector may name classes,
   * ids of elements added later, and only the attributes in MATCHED_ATTRIBUTES.
   */
  matching(selector: string): readonly Element[] {
    const pending = this.observer.takeRecords();
    if (pending.length > 0) this.changed(pending);
    let found = this.matches.get(selector);
    if (!found) {
      found = [...document.querySelectorAll(selector)];
      this.matches.set(selector, found);
    }
    return found;
  }

  /** Whether an element is a focus stop by kind (displayed or not). */
  isStop(element: Element): boolean {
    return element.matches(STOP_SELECTOR) && !element.matches(NEVER_SELECTOR);
  }

  drop(): void {
    this.list = null;
    this.boxCache.clear();
  }

  candidates(scope: Element): HTMLElement[] {
    // Changes made since the observer last reported (in this same task) count too.
    const pending = this.observer.takeRecords();
    if (pending.length > 0) this.changed(pending);
    const nowMs = this.now();
    if (this.list && this.scope === scope && nowMs - this.takenAtMs <= CACHE_LIFETIME_MS) return this.list;
    this.boxCache.clear();
    const list = collectCandidates(scope, this.boxCache);
    this.list = list;
    this.zones = zonesOf(list);
    this.scope = scope;
    this.takenAtMs = nowMs;
    return list;
  }

  /** The zone of a control, from the list when it is a candidate. */
  zone(element: Element): Zone {
    return this.zones.get(element) ?? zoneOf(element);
  }

  /**
   * The boxes of controls as the page has them now: candidates of the current list from their
   * measured boxes and scroll offsets, `live` ones and any others read from the page.
   */
  boxes(list: readonly Element[], live: ReadonlySet<Element>): Box[] {
    return this.list ? this.boxCache.boxes(list, live) : list.map((element) => element.getBoundingClientRect());
  }

  disconnect(): void {
    this.observer.disconnect();
    window.removeEventListener('resize', this.onResize);
  }
}
