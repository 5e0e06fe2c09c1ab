// The candidate list of the focus scope with the zones and boxes of its controls, kept while the
// page stays as it was: collecting candidates reads the style and box of every focus stop, which
// over hundreds of cards costs more than a frame's budget. Page thread only.
import { BoxCache } from './BoxCache';
import { insideAny, outermostOf, recollect } from './recollect';
import { collectCandidates, collectStop, farContentFinder, floatingLayers, isCandidate } from './candidates';
import { NEVER_SELECTOR, SIDEBAR_SELECTOR, STOP_SELECTOR, TOPBAR_SELECTOR, zoneOf, type Zone } from './conventions';
import { lowestScore, nearestScored, type Anchor, type Box, type Direction } from './geometry';

/** The list is collected afresh when it is this old. */
export const CACHE_LIFETIME_MS = 500;
/** Collecting afresh under a held key goes on in steps of about this long between frames. */
export const REFRESH_STEP_MS = 8;

/**
 * Classes the focus engine puts on controls and on the root that change neither which controls
 * are shown nor where they are laid out (only a focused control's own box grows, and focused
 * controls are measured afresh anyway).
 */
/** Attributes that panel selectors name (besides classes and `hidden`). */
export const MATCHED_ATTRIBUTES = ['data-focus-trap', 'data-modal'];

/**
 * A move's searches measure far groups for about this long at most (past the first group); a
 * search stopped there answers nothing the caller may use (see searchCut).
 */
export const SEARCH_BUDGET_MS = 8;

/** Slack for rounding when a group's lowest score is held against the best one found. */
const SCORE_SLACK = 0.01;
/** Slack for rounding when a measured control is checked to lie inside its group's box. */
const BOUND_SLACK_PX = 1;

const NONE: ReadonlySet<Element> = new Set();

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

/** Elements added or removed since the list was taken. */
interface Pending {
  /** The parents whose children changed. */
  parents: Set<Node>;
  /** The nodes added, by parent. */
  added: Map<Node, Node[]>;
  /** Whether a style sheet came or went: any control may look different without moving. */
  sheets: boolean;
}

/** Whether a node added or removed is or holds a style sheet. */
function holdsSheet(node: Node): boolean {
  if (!(node instanceof Element)) return false;
  const sheet = 'style, link[rel~="stylesheet"]';
  return node.matches(sheet) || node.querySelector(sheet) !== null;
}

/** A list being collected afresh in steps while the kept one serves a held key. */
interface Refresh {
  scope: Element;
  /** The focus stops and floating layers of the scope, found in the first step. */
  stops: HTMLElement[] | null;
  farAround: (control: Element) => Element | null;
  next: number;
  found: HTMLElement[];
  boxes: BoxCache;
  layers: DOMRect[];
  startedMs: number;
  done: boolean;
  /** Regions changed since the collecting began (see CandidateCache.patch). */
  regions: Element[];
}

/**
 * The candidate list and the boxes of its controls, reused while the scope is the same, for at
 * most 500 ms, and while nothing on the page changed: a control hidden, shown, enabled or
 * disabled; a class or inline style changed; the window resized. Elements added or removed
 * inside an element that contains its layout and kept its box change only the candidates inside
 * it, which are collected again; elsewhere only the added elements are collected, when every
 * other candidate is still where it was measured, and the whole list is renewed when one moved.
 * Scrolling keeps them: the boxes follow their scrollers. Under a held key (the list asked for
 * within the last 500 ms) an old list serves on while a fresh one is collected in steps between
 * frames, for at most another 500 ms. Controls inside far rows that lay out their content only
 * near the view stay in the list unmeasured, in groups bounded by their row's box, until a search
 * could pick one of them (a search that would measure them past a move's budget is cut short, see
 * searchCut); callers read boxes through `nearest`, `boxesWhere` or, after `resolved`, `boxes`.
 * Also the elements matching a selector, kept while no element, class or attribute that a
 * selector may name changed.
 */
export class CandidateCache {
  private list: HTMLElement[] | null = null;
  private zones = new Map<Element, Zone>();
  private boxCache = new BoxCache();
  private scope: Element | null = null;
  private takenAtMs = 0;
  private lastAskedMs = -Infinity;
  private pending: Pending | null = null;
  private refresh: Refresh | null = null;
  /** The cache whose far groups are being measured between frames (see measureFarSoon). */
  private farPass: BoxCache | null = null;
  private readonly matches = new Map<string, Element[]>();
  private zoneLists: { list: readonly HTMLElement[] | null; byZone: Map<Zone, HTMLElement[]> } = {
    list: null,
    byZone: new Map(),
  };
  private searchesStartedMs = 0;
  private searchBudgetMs = Infinity;
  private cut = false;
  private readonly observer: MutationObserver;
  private readonly onResize = () => this.drop();

  /**
   * `ignore` tells the caller's own elements, whose changes change no candidate; `onChange` hears
   * of elements added or removed, hidden, shown, enabled or disabled; `later` runs a step of
   * collecting afresh in a task of its own.
   */
  constructor(
    private readonly now: () => number,
    private readonly ignore: (node: Node) => boolean = () => false,
    private readonly onChange: () => void = () => undefined,
    private readonly later: (step: () => void) => void = (step) => setTimeout(step, 0),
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
      if (record.type === 'childList') {
        shown = true;
        if (this.list) {
          const pending = (this.pending ??= { parents: new Set(), added: new Map(), sheets: false });
          pending.parents.add(record.target);
          if (record.addedNodes.length > 0) {
            const added = pending.added.get(record.target) ?? [];
            added.push(...record.addedNodes);
            pending.added.set(record.target, added);
          }
          pending.sheets ||= [...record.addedNodes, ...record.removedNodes].some(holdsSheet);
        }
      } else if (record.attributeName === 'hidden' || record.attributeName === 'disabled') {
        shown = true;
        laidOut = true;
      } else if (record.attributeName !== 'class' || !onlyMarks(record)) laidOut = true;
    }
    if (shown || laidOut) this.matches.clear();
    if (laidOut) this.drop();
    if (shown) this.onChange();
  }

  /**
   * The elements of the page matching `selector`, in page order. The selector may name classes,
   * ids of elements added later, and only the attributes in MATCHED_ATTRIBUTES.
   */
  matching(selector: string): readonly Element[] {
    this.takeChanges();
    let found = this.matches.get(selector);
    if (!found) {
      found = [...document.querySelectorAll(selector)];
      this.matches.set(selector, found);
    }
    return found;
  }

  /** Applies the changes made since the observer last reported (in this same task). */
  private takeChanges(): void {
    const records = this.observer.takeRecords();
    if (records.length > 0) this.changed(records);
  }

  /** Whether an element is a focus stop by kind (displayed or not). */
  isStop(element: Element): boolean {
    return element.matches(STOP_SELECTOR) && !element.matches(NEVER_SELECTOR);
  }

  drop(): void {
    this.list = null;
    this.pending = null;
    this.refresh = null;
    this.farPass = null;
    this.boxCache.clear();
  }

  candidates(scope: Element): HTMLElement[] {
    // Changes made since the observer last reported (in this same task) count too.
    this.takeChanges();
    const nowMs = this.now();
    const held = nowMs - this.lastAskedMs <= CACHE_LIFETIME_MS;
    this.lastAskedMs = nowMs;
    const ageMs = nowMs - this.takenAtMs;
    const refresh = this.refresh;
    const adoptable = refresh !== null && refresh.done && refresh.scope === scope;
    // A held key keeps an old list while the fresh one is collected, unless changes to the page
    // kept interrupting the collecting for another lifetime. A list that goes is not patched first.
    const kept = ageMs <= CACHE_LIFETIME_MS || adoptable || (held && ageMs <= 2 * CACHE_LIFETIME_MS);
    if (this.list && (this.scope !== scope || !kept)) this.drop();
    if (this.list && this.pending) this.patch(scope);
    if (this.list && ageMs > CACHE_LIFETIME_MS) {
      if (adoptable && this.refresh === refresh) this.adopt(refresh);
      else this.startRefresh(scope, nowMs);
    }
    if (this.list) return this.list;
    this.boxCache.clear();
    const list = collectCandidates(scope, this.boxCache);
    this.take(scope, list, nowMs);
    return list;
  }

  private take(scope: Element, list: HTMLElement[], takenAtMs: number): void {
    this.list = list;
    this.zones = zonesOf(list);
    this.scope = scope;
    this.takenAtMs = takenAtMs;
    this.pending = null;
  }

  /**
   * Brings the list up to date after elements were added or removed: a change inside an element
   * that contains its layout and kept its box has only the candidates inside that element
   * collected again. Elsewhere (a page of rows appended to a list, say) only the added elements
   * are collected, provided every kept candidate and group is still where it was measured;
   * otherwise the list is dropped.
   */
  private patch(scope: Element): void {
    const list = this.list!;
    const { parents, added, sheets } = this.pending!;
    this.pending = null;
    this.boxCache.newPass();
    const regions: Element[] = [];
    if (!scope.isConnected || sheets || floatingLayers().length > 0) {
      this.drop();
      return;
    }
    const unbounded: Node[] = [];
    for (const parent of parents) {
      // Inside a removed subtree: its candidates go with it.
      if (!parent.isConnected) continue;
      const boundary = this.boxCache.unchangedBoundaryOf(parent);
      const inside = boundary !== null && scope.contains(boundary) && boundary !== scope;
      if (!inside) unbounded.push(parent);
      const found = inside
        ? [boundary]
        : (added.get(parent) ?? []).filter(
            (node): node is Element => node instanceof Element && node !== scope && scope.contains(node),
          );
      regions.push(...found);
    }
    if (unbounded.length > 0 && !this.boxCache.stillPlaced(list, insideAny(regions), unbounded)) {
      this.drop();
      return;
    }
    const outermost = outermostOf(regions);
    this.list = recollect(scope, list, outermost, this.boxCache, (fresh) => {
      for (const [element, zone] of zonesOf(fresh)) this.zones.set(element, zone);
    });
    // A list being collected afresh has measured outside these regions what is still so; what
    // lies inside them it collects again before it serves.
    this.refresh?.regions.push(...outermost);
  }

  /** Starts collecting the list afresh in steps, unless that is under way for this scope. */
  private startRefresh(scope: Element, nowMs: number): void {
    if (this.refresh && this.refresh.scope === scope) return;
    // Far rows stay deferred, as in the first collecting: measuring every one of them between
    // frames laid out all of a long guide's rows every half second, more work than the presses.
    // Rows a search of the kept list had to measure (before or while this goes on) are measured
    // in the steps, not by a press.
    const boxes = new BoxCache(this.boxCache.opened);
    const refresh: Refresh = {
      scope,
      stops: null,
      farAround: farContentFinder(boxes),
      next: 0,
      found: [],
      boxes,
      layers: [],
      startedMs: nowMs,
      done: false,
      regions: [],
    };
    this.refresh = refresh;
    this.later(() => this.refreshStep(refresh));
  }

  private refreshStep(refresh: Refresh): void {
    if (this.refresh !== refresh) return;
    // Changes this task made count before anything is measured.
    this.takeChanges();
    if (this.refresh !== refresh) return;
    if (!refresh.scope.isConnected) {
      this.refresh = null;
      return;
    }
    refresh.boxes.newPass();
    const startedMs = this.now();
    if (!refresh.stops) {
      refresh.stops = [...refresh.scope.querySelectorAll<HTMLElement>(STOP_SELECTOR)];
      refresh.layers = floatingLayers();
    }
    const stops = refresh.stops;
    while (refresh.next < stops.length) {
      const element = stops[refresh.next++]!;
      if (collectStop(element, refresh.layers, refresh.boxes, refresh.farAround)) refresh.found.push(element);
      if (this.now() - startedMs >= REFRESH_STEP_MS) break;
    }
    if (refresh.next < stops.length) this.later(() => this.refreshStep(refresh));
    else refresh.done = true;
  }

  /**
   * Measures the far groups of the kept list between frames, a step at a time. Under a held Left
   * or Right key a search at the end of a row finds nothing in view and needs every row: measured
   * by that press, all of them took longer than a frame. Up and Down need only the next rows,
   * which their searches measure. Measuring a group changes no search's result.
   */
  measureFarSoon(): void {
    if (!this.list || this.farPass === this.boxCache || !this.boxCache.hasGroups()) return;
    const pass = this.boxCache;
    this.farPass = pass;
    this.later(() => this.farStep(pass));
  }

  private farStep(pass: BoxCache): void {
    this.takeChanges();
    // A list renewed or awaiting a patch is left to the next search.
    if (this.farPass !== pass || this.boxCache !== pass || !this.list || this.pending) {
      if (this.farPass === pass) this.farPass = null;
      return;
    }
    const startedMs = this.now();
    const layers = floatingLayers();
    for (const root of pass.allGroups()) {
      if (pass.isGroup(root)) this.measureGroup(root, layers);
      if (this.now() - startedMs >= REFRESH_STEP_MS) break;
    }
    if (pass.hasGroups()) this.later(() => this.farStep(pass));
    else this.farPass = null;
  }

  /** A list collected afresh replaces the kept one (dated from when its collecting began). */
  private adopt(refresh: Refresh): void {
    this.refresh = null;
    this.boxCache = refresh.boxes;
    let list = refresh.found;
    if (refresh.regions.length > 0) {
      refresh.boxes.newPass();
      const regions = refresh.regions.filter((region) => region.isConnected);
      const outermost = outermostOf(regions);
      list = recollect(refresh.scope, list, outermost, refresh.boxes);
    }
    this.take(refresh.scope, list, refresh.startedMs);
  }

  /** The zone of a control, from the list when it is a candidate. */
  zone(element: Element): Zone {
    return this.zones.get(element) ?? zoneOf(element);
  }

  /** The candidates of `list` (as answered by `candidates`) in `zone`, kept while the list is the same. */
  inZone(list: readonly HTMLElement[], zone: Zone): readonly HTMLElement[] {
    if (this.zoneLists.list !== list) this.zoneLists = { list, byZone: new Map() };
    let found = this.zoneLists.byZone.get(zone);
    if (!found) {
      found = list.filter((element) => this.zone(element) === zone);
      this.zoneLists.byZone.set(zone, found);
    }
    return found;
  }

  /**
   * The boxes of controls as the page has them now: candidates of the current list from their
   * measured boxes and scroll offsets, `live` ones and any others read from the page. `list` holds
   * no deferred control (see `resolved`).
   */
  boxes(list: readonly Element[], live: ReadonlySet<Element>): Box[] {
    return this.list
      ? this.boxCache.boxes(list, live).map((box, index) => box ?? list[index]!.getBoundingClientRect())
      : list.map((element) => element.getBoundingClientRect());
  }

  /**
   * The boxes of controls (as `boxes`), null for those that are not candidates and for deferred
   * ones in groups whose box does not `matter`: the groups whose box does are measured first.
   */
  boxesWhere(list: readonly Element[], live: ReadonlySet<Element>, matter: (bound: Box) => boolean): Array<Box | null> {
    if (!this.list) return list.map((element) => element.getBoundingClientRect());
    const roots = [...this.boxCache.groupsIn(list)];
    const bounds = this.boxCache.boundsOf(roots);
    const layers = roots.length > 0 ? floatingLayers() : [];
    for (const [index, root] of roots.entries()) if (matter(bounds[index]!)) this.measureGroup(root, layers);
    return this.boxCache.boxes(list, live);
  }

  /** `list` with its deferred controls measured, less those that turned out not to be candidates. */
  resolved(list: readonly HTMLElement[]): HTMLElement[] {
    const roots = this.boxCache.groupsIn(list);
    const layers = roots.size > 0 ? floatingLayers() : [];
    for (const root of roots) this.measureGroup(root, layers);
    return list.filter((element) => !this.boxCache.isRejected(element));
  }

  /**
   * Starts the searches of one move: from now on `nearest` measures far groups for at most
   * `budgetMs` (Infinity: as many as it needs), one group at least each search.
   */
  startSearches(budgetMs: number): void {
    this.searchesStartedMs = this.now();
    this.searchBudgetMs = budgetMs;
    this.cut = false;
  }

  /**
   * Whether a search since startSearches stopped with groups left unmeasured that could hold a
   * nearer candidate: its answer may be wrong, and the move must be run again. The groups it
   * measured stay measured, so a search run again goes further.
   */
  get searchCut(): boolean {
    return this.cut;
  }

  /**
   * Index in `list` of the nearest candidate in `direction` from `from`, as geometry's nearest
   * over their boxes (`live` ones read from the page). A group of deferred controls is measured
   * only while its box lets one of them score as well as the best found.
   */
  nearest(
    from: Box,
    list: readonly HTMLElement[],
    direction: Direction,
    anchor: Anchor,
    live: ReadonlySet<Element>,
  ): number {
    if (!this.list) return nearestScored(from, this.boxes(list, live), direction, anchor).index;
    // Measuring a group moves nothing: the groups' lowest scores hold for the whole search.
    const roots = [...this.boxCache.groupsIn(list)];
    const bounds = this.boxCache.boundsOf(roots);
    const waiting = roots
      .map((root, index) => ({ root, lowest: lowestScore(from, bounds[index]!, direction, anchor) }))
      .filter((group) => group.lowest < Infinity)
      .sort((a, b) => a.lowest - b.lowest);
    let found = nearestScored(from, this.boxCache.boxes(list, live), direction, anchor);
    let layers: DOMRect[] | null = null;
    let indexOf: Map<Element, number> | null = null;
    let measuredGroups = 0;
    // A group that could tie is measured too: equal scores go to the earlier control.
    for (const group of waiting) {
      if (group.lowest > found.score + SCORE_SLACK) break;
      if (!this.boxCache.isGroup(group.root)) continue;
      if (measuredGroups++ > 0 && this.now() - this.searchesStartedMs >= this.searchBudgetMs) {
        this.cut = true;
        break;
      }
      layers ??= floatingLayers();
      const measured = this.measureGroup(group.root, layers);
      if (!measured) {
        // Every group was measured: the whole list is searched again.
        found = nearestScored(from, this.boxCache.boxes(list, live), direction, anchor);
        continue;
      }
      // Only the group's own candidates can beat the best found so far.
      indexOf ??= new Map(list.map((element, index) => [element, index]));
      const members = measured.filter((member) => indexOf!.has(member));
      const scored = nearestScored(from, this.boxCache.boxes(members, live), direction, anchor);
      if (scored.index < 0) continue;
      const index = indexOf.get(members[scored.index]!)!;
      if (scored.score < found.score || (scored.score === found.score && index < found.index))
        found = { index, score: scored.score };
    }
    return found.index;
  }

  /**
   * Measures a group's deferred controls; those that are not candidates leave the list. Should
   * one lie outside the group's box after all, no group's box can be trusted to bound its
   * controls, and every group is measured. Answers the group's candidates, in page order, or
   * null when every group was measured.
   */
  private measureGroup(root: Element, layers: readonly DOMRect[]): HTMLElement[] | null {
    const [bound] = this.boxCache.boundsOf([root]);
    const members = this.boxCache.takeGroup(root);
    this.boxCache.newPass();
    const rejected = new Set<Element>();
    const accepted: HTMLElement[] = [];
    for (const member of members) {
      if (isCandidate(member, layers, this.boxCache)) accepted.push(member);
      else rejected.add(member);
    }
    const outside = this.boxCache
      .boxes(accepted, NONE)
      .some(
        (box) =>
          box!.left < bound!.left - BOUND_SLACK_PX ||
          box!.top < bound!.top - BOUND_SLACK_PX ||
          box!.right > bound!.right + BOUND_SLACK_PX ||
          box!.bottom > bound!.bottom + BOUND_SLACK_PX,
      );
    if (rejected.size > 0) {
      this.boxCache.reject(rejected);
      if (this.list) this.list = this.list.filter((element) => !rejected.has(element));
    }
    if (!outside) return accepted;
    for (const other of this.boxCache.allGroups()) this.measureGroup(other, layers);
    return null;
  }

  disconnect(): void {
    this.observer.disconnect();
    window.removeEventListener('resize', this.onResize);
  }
}
