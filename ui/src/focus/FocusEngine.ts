// The remote-control focus engine: arrow keys move the focus to the geometrically nearest control,
// OK activates it, OK held 550 ms gives the second action, Back steps out of panels, the Menu key
// opens the features menu. Dormant on a desktop until the first arrow key; on for good after.
// Runs on the page's thread and listens to keys before the screen does (window, capture phase).
import { CandidateCache, SEARCH_BUDGET_MS } from './CandidateCache';
import { findScope, isDisplayed } from './candidates';
import {
  CARD_SELECTOR,
  CATEGORY_LIST_SELECTOR,
  EXPANDED_CLASS,
  HOME_FALLBACK_SELECTOR,
  HOME_SELECTOR,
  POSTER_SELECTOR,
  START_SELECTOR,
  categoryId,
  isCategory,
  isTextField,
  railOf,
  type Zone,
} from './conventions';
import {
  adjacentRowStart,
  anchorFor,
  closestTo,
  firstBox,
  isVertical,
  railStep,
  sameRow,
  type Anchor,
  type Box,
  type Direction,
} from './geometry';
import { backAction } from './back';
import { pageClock, type FrameClock } from './frameClock';
import { ARROWS, BACK_KEYS, MENU_KEYS, PLAY_KEYS, PLAY_KEY_CODES } from './keys';
import { callHook, pageHooks } from './hooks';
import { Glow, HintBar, isAndroid, isTelevision } from './marks';

export const HOLD_MS = 550;
export const MENU_REPEAT_MS = 300;
export const TV_START_FOCUS_MS = 600;
/** A move whose search was cut short is run again in later frames for at most this long, then searches it all. */
const CUT_MOVES_MS = 1000;
export const FOCUS_CLASS = 'tv-focus';
export const REORDER_CLASS = 'tv-reorder';
export const POSTER_FOCUS_CLASS = 'tv-grow';
/** On the root element: remote-control mode, the pointer hidden, a television device, categories expanded. */
export const MODE_CLASS = 'tv-mode';
export const POINTER_HIDDEN_CLASS = 'tv-pointer-hidden';
export const DEVICE_CLASS = 'tv-device';
export { EXPANDED_CLASS };
export type { FrameClock };

export interface EngineOptions {
  clock?: FrameClock;
  userAgent?: string;
}

/** Adds classes to the root element; only missing ones, as setting the attribute is itself a page change. */
function markRoot(...names: string[]): void {
  const classes = document.documentElement.classList;
  if (names.some((name) => !classes.contains(name))) classes.add(...names);
}

function boxOf(element: Element): Box {
  return element.getBoundingClientRect();
}

export class FocusEngine {
  active = false;
  current: HTMLElement | null = null;
  anchor: Anchor = { x: null, y: null };
  readonly lastByZone = new Map<Zone, HTMLElement>();
  reorderId: string | null = null;
  private pendingDirection: Direction | null = null;
  private framePending = false;
  private holdTimer: unknown = null;
  private holdFired = false;
  private okDown = false;
  private lastMenuMs = -Infinity;
  /** Where the focus was and in which scope, to find a neighbour when the screen changes under it. */
  private lastBox: Box | null = null;
  private currentScope: Element | null = null;
  private readonly history: HTMLElement[] = [];
  private lostCheckPending = false;
  /** When the first move still waiting for its search to measure far rows was cut short, or null. */
  private cutSinceMs: number | null = null;
  private followPending = false;
  readonly television: boolean;
  private readonly clock: FrameClock;
  private readonly cache: CandidateCache;
  private readonly glow: Glow | null;
  private readonly hints: HintBar | null;
  private readonly listeners: Array<() => void> = [];

  constructor(options: EngineOptions = {}) {
    this.clock = options.clock ?? pageClock;
    const userAgent = options.userAgent ?? navigator.userAgent;
    this.television = isTelevision(userAgent);
    this.glow = isAndroid(userAgent) ? null : new Glow();
    this.hints = this.television ? new HintBar() : null;
    const own = (node: Node) =>
      (this.glow !== null && this.glow.element.contains(node)) || (this.hints?.element.contains(node) ?? false);
    this.cache = new CandidateCache(
      () => this.clock.now(),
      own,
      () => this.screenChanged(),
      (step) => this.clock.setTimer(step, 0),
    );
    this.listen(window, 'keydown', (event) => this.keyDown(event as KeyboardEvent), true);
    this.listen(window, 'keyup', (event) => this.keyUp(event as KeyboardEvent), true);
    this.listen(document, 'focusin', (event) => this.focusIn(event as FocusEvent));
    this.listen(document, 'mousemove', () => document.documentElement.classList.remove(POINTER_HIDDEN_CLASS));
    this.listen(document, 'scroll', () => this.followNextFrame(), true);
    if (this.television) {
      document.documentElement.classList.add(DEVICE_CLASS);
      this.turnOn();
      this.hints?.show(null);
      this.clock.setTimer(() => {
        if (!this.current) this.focusInitial();
      }, TV_START_FOCUS_MS);
    }
  }

  /** The glow follows the focused control after scrolling, once a frame however many scrollers moved. */
  private followNextFrame(): void {
    if (this.followPending || !this.glow) return;
    this.followPending = true;
    this.clock.frame(() => {
      this.followPending = false;
      this.glow?.follow(this.current);
    });
  }

  private listen(target: EventTarget, name: string, handler: (event: Event) => void, capture = false): void {
    target.addEventListener(name, handler, capture);
    this.listeners.push(() => target.removeEventListener(name, handler, capture));
  }

  /** Stops listening (tests and page teardown). */
  dispose(): void {
    for (const remove of this.listeners) remove();
    this.cache.disconnect();
    this.glow?.element.remove();
    this.hints?.element.remove();
  }

  turnOn(): void {
    this.active = true;
    markRoot(MODE_CLASS, POINTER_HIDDEN_CLASS);
  }

  // ----- keys -----

  private typing(): boolean {
    const element = document.activeElement;
    return isTextField(element);
  }

  private consume(event: KeyboardEvent): void {
    event.preventDefault();
    event.stopPropagation();
  }

  private keyDown(event: KeyboardEvent): void {
    const direction = ARROWS[event.key];
    if (PLAY_KEYS.has(event.key) || PLAY_KEY_CODES.has(event.keyCode)) {
      if (!this.active || !this.usable(this.current)) return;
      this.consume(event);
      callHook('__tvPlayShortcut', this.current!);
      return;
    }
    if (MENU_KEYS.has(event.key)) {
      if (this.typing()) return;
      this.consume(event);
      this.menu();
      return;
    }
    if (direction) {
      if (this.typing() && !this.television && (direction === 'left' || direction === 'right')) return;
      this.turnOn();
      this.consume(event);
      this.schedule(direction);
      this.prepare(direction);
      return;
    }
    if (event.key === 'Enter') {
      if (this.typing() || !this.active || !this.usable(this.current)) return;
      this.consume(event);
      if (this.okDown) return;
      this.okDown = true;
      this.holdFired = false;
      if (this.reorderId !== null) return;
      // The second hop lets a release already queued behind a busy page be handled first.
      this.holdTimer = this.clock.setTimer(() => {
        this.holdTimer = this.clock.setTimer(() => this.holdElapsed(), 0);
      }, HOLD_MS);
      return;
    }
    if (BACK_KEYS.has(event.key)) {
      if (this.typing() || !this.active) return;
      this.consume(event);
      this.back();
    }
  }

  private keyUp(event: KeyboardEvent): void {
    if (event.key !== 'Enter' || this.typing()) return;
    const pressed = this.okDown;
    this.okDown = false;
    this.stopHold();
    if (!pressed) return;
    this.consume(event);
    if (this.holdFired) {
      this.holdFired = false;
      return;
    }
    if (this.reorderId !== null) {
      this.leaveReorder();
      return;
    }
    if (this.active && this.usable(this.current)) this.activate(this.current!);
  }

  private stopHold(): void {
    if (this.holdTimer !== null) this.clock.clearTimer(this.holdTimer);
    this.holdTimer = null;
  }

  private holdElapsed(): void {
    this.holdTimer = null;
    this.holdFired = true;
    const control = this.current;
    if (!control) return;
    if (isCategory(control) && categoryId(control) !== '') {
      this.enterReorder(control);
      return;
    }
    const handled = callHook('__tvLongPress', control);
    // Screens without the hook can still offer a second action: they hear it as an event.
    if (handled === undefined) control.dispatchEvent(new CustomEvent('tvhold', { bubbles: true }));
  }

  /** OK: a text field takes real input focus (its keyboard opens); anything else is clicked. */
  activate(control: HTMLElement): void {
    if (isTextField(control) || control instanceof HTMLSelectElement) control.focus();
    else control.click();
  }

  // ----- moves -----

  /** Coalesces held arrows: the latest direction wins, at most one move per frame. */
  schedule(direction: Direction): void {
    this.pendingDirection = direction;
    if (this.framePending) return;
    this.framePending = true;
    this.clock.frame(() => {
      this.framePending = false;
      const pending = this.pendingDirection;
      this.pendingDirection = null;
      if (pending) this.runMove(pending);
    });
  }

  /**
   * Has the candidate list collected as the key goes down, when it is not kept: the move runs in
   * the next frame, and collecting hundreds of controls there made that frame a long task (a held
   * key's first press, or the first after the page changed). The frame's move takes the list as
   * it then is: changes made in between still patch or renew it. Left and Right have the far rows
   * measured between frames from here on (see CandidateCache.measureFarSoon).
   */
  private prepare(direction: Direction): void {
    if (this.reorderId !== null) return;
    this.cache.candidates(this.findScope());
    if (!isVertical(direction)) this.cache.measureFarSoon();
  }

  runMove(direction: Direction): void {
    if (this.reorderId !== null) {
      this.reorderStep(direction);
      return;
    }
    this.move(direction);
  }

  private usable(control: HTMLElement | null): boolean {
    return control !== null && control.isConnected && isDisplayed(control);
  }

  /**
   * One arrow press. A search that would measure far rows for longer than a frame allows is cut
   * short and the press runs again in the next frame, from the same control, with those rows
   * measured meanwhile: the same target, a few frames later, and no frame held up.
   */
  move(direction: Direction): void {
    const nowMs = this.clock.now();
    const cutTooLong = this.cutSinceMs !== null && nowMs - this.cutSinceMs > CUT_MOVES_MS;
    this.cache.startSearches(cutTooLong ? Infinity : SEARCH_BUDGET_MS);
    const target = this.search(direction);
    if (this.cache.searchCut) {
      this.cutSinceMs ??= nowMs;
      this.schedule(direction);
      return;
    }
    this.cutSinceMs = null;
    if (target) this.focusControl(target);
  }

  /** The target of a press, or null; a rehoming focuses its own. */
  private search(direction: Direction): HTMLElement | null {
    const scope = this.findScope();
    const candidates = this.cache.candidates(scope);
    if (candidates.length === 0) return null;
    if (!isVertical(direction)) this.cache.measureFarSoon();
    const current = this.current;
    if (!current || !scope.contains(current) || !this.usable(current)) {
      this.rehome(scope, candidates);
      return null;
    }
    this.currentScope = scope;
    const currentBox = boxOf(current);
    this.anchor = anchorFor(this.anchor, currentBox, direction);
    const rest = candidates.filter((candidate) => candidate !== current);
    const zone = this.cache.zone(current);
    let target: HTMLElement | null;
    if (zone === 'main' && railOf(current)) target = this.railMove(current, currentBox, rest, direction);
    else if (zone === 'main') {
      if (direction === 'left') {
        const main = rest.filter((candidate) => this.cache.zone(candidate) === 'main');
        // Only controls inside a box that shares the row can share it.
        const mainBoxes = this.cache.boxesWhere(main, this.liveControls(), (bound) => sameRow(currentBox, bound));
        const row = main.filter((_, index) => {
          const box = mainBoxes[index];
          return box ? sameRow(currentBox, box) : false;
        });
        target = this.pick(currentBox, row, direction) ?? this.enterZone('sb', currentBox, rest, direction);
      } else {
        // The focused control is among them: its own box never lies in a direction from itself.
        target = this.pick(currentBox, this.cache.inZone(candidates, 'main'), direction);
        if (!target && direction === 'up') target = this.enterZone('tb', currentBox, rest, direction);
      }
    } else if (zone === 'sb' && direction === 'right') {
      const main = rest.filter((candidate) => this.cache.zone(candidate) === 'main');
      target = this.pick(currentBox, main, direction) ?? this.pick(currentBox, rest, direction);
    } else target = this.pick(currentBox, rest, direction);
    return target;
  }

  /**
   * The focused control and those focused lately: their boxes grow and shrink with the focus, so
   * they are read from the page.
   */
  private liveControls(): Set<Element> {
    const live = new Set<Element>(this.history);
    if (this.current) live.add(this.current);
    return live;
  }

  /** The boxes of candidates now; `list` holds no deferred control (CandidateCache.resolved). */
  private boxesOf(list: readonly HTMLElement[]): Box[] {
    return this.cache.boxes(list, this.liveControls());
  }

  private pick(from: Box, list: readonly HTMLElement[], direction: Direction): HTMLElement | null {
    const index = this.cache.nearest(from, list, direction, this.anchor, this.liveControls());
    return index >= 0 ? list[index]! : null;
  }

  private enterZone(zone: Zone, from: Box, rest: readonly HTMLElement[], direction: Direction): HTMLElement | null {
    const inZone = this.cache.resolved(rest.filter((candidate) => this.cache.zone(candidate) === zone));
    const last = this.lastByZone.get(zone);
    if (last && inZone.includes(last)) return last;
    if (zone === 'sb') {
      const home = inZone.find((candidate) => candidate.matches(HOME_SELECTOR));
      if (home) return home;
    }
    return this.pick(from, inZone, direction);
  }

  private railMove(
    current: HTMLElement,
    box: Box,
    rest: readonly HTMLElement[],
    direction: Direction,
  ): HTMLElement | null {
    if (direction === 'left' || direction === 'right') {
      const rail = railOf(current);
      const row = [current, ...this.cache.resolved(rest.filter((candidate) => railOf(candidate) === rail))];
      const boxes = [box, ...this.boxesOf(row.slice(1))];
      const index = railStep(box, boxes, direction, this.anchor);
      return index >= 0 ? row[index]! : null;
    }
    const cards = [
      current,
      ...this.cache.resolved(
        rest.filter((candidate) => candidate.matches(CARD_SELECTOR) && this.cache.zone(candidate) === 'main'),
      ),
    ];
    const boxes = [box, ...this.boxesOf(cards.slice(1))];
    const index = adjacentRowStart(box, boxes, direction);
    if (index >= 0) {
      const target = cards[index]!;
      const rail = railOf(target);
      if (rail) rail.scrollLeft = 0;
      return target;
    }
    return direction === 'up' ? this.enterZone('tb', box, rest, direction) : null;
  }

  /** The first control of a scope: the active section or view button, else the top-left one. */
  initialOf(found: readonly HTMLElement[]): HTMLElement | null {
    const candidates = this.cache.resolved(found);
    const start = candidates.find((candidate) => candidate.matches(START_SELECTOR));
    if (start) return start;
    const index = firstBox(this.boxesOf(candidates));
    return index >= 0 ? candidates[index]! : null;
  }

  focusInitial(): void {
    const scope = this.findScope();
    const candidates = this.cache.candidates(scope);
    this.currentScope = scope;
    const first = this.initialOf(candidates);
    if (first) this.focusControl(first);
  }

  /**
   * Puts the focus back on the screen when it was lost or a panel opened over it: back to where
   * it was before a closed panel, to the control now where the lost one was, else the first control.
   */
  private rehome(scope: Element, found: readonly HTMLElement[]): void {
    const candidates = this.cache.resolved(found);
    this.anchor = { x: null, y: null };
    const previousScope = this.currentScope;
    this.currentScope = scope;
    let target: HTMLElement | null = null;
    const panelClosed = previousScope !== null && previousScope !== scope && !this.usable(previousScope as HTMLElement);
    if (panelClosed || (previousScope !== scope && scope === document.body)) {
      for (let index = this.history.length - 1; index >= 0 && !target; index--) {
        const earlier = this.history[index]!;
        if (candidates.includes(earlier)) target = earlier;
      }
    } else if (previousScope === scope && this.lastBox) {
      const box = this.lastBox;
      const centre = { x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2 };
      const index = closestTo(centre, this.boxesOf(candidates));
      target = index >= 0 ? candidates[index]! : null;
    }
    target ??= this.initialOf(candidates);
    if (target) this.focusControl(target);
  }

  /** The page changed: if the focus was lost or a panel opened over it, find it a place next frame. */
  private screenChanged(): void {
    if (!this.active || this.lostCheckPending) return;
    this.lostCheckPending = true;
    this.clock.frame(() => {
      this.lostCheckPending = false;
      const scope = this.findScope();
      const current = this.current;
      if (current && scope.contains(current) && this.usable(current)) {
        this.glow?.follow(current);
        return;
      }
      if (!current && !this.television) return;
      const candidates = this.cache.candidates(scope);
      if (candidates.length > 0) this.rehome(scope, candidates);
    });
  }

  // ----- focusing -----

  /** Marks, focuses and scrolls to a control, and remembers it. */
  focusControl(control: HTMLElement, scroll = true): void {
    const previous = this.current;
    if (previous && previous !== control) previous.classList.remove(FOCUS_CLASS, POSTER_FOCUS_CLASS);
    control.classList.add(FOCUS_CLASS);
    if (control.matches(POSTER_SELECTOR)) control.classList.add(POSTER_FOCUS_CLASS);
    this.current = control;
    if (control.tabIndex < 0 && !control.hasAttribute('tabindex')) control.setAttribute('tabindex', '-1');
    if (isTextField(control)) {
      // Passing over a text field marks it only, so no keyboard opens; it must not keep typing focus elsewhere.
      if (isTextField(document.activeElement)) (document.activeElement as HTMLElement).blur();
    } else if (document.activeElement !== control) control.focus({ preventScroll: true });
    if (scroll) control.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    this.remember(control);
    this.glow?.follow(control);
    if (this.active) this.expandCategories(isCategory(control));
    this.hints?.show(control);
  }

  private remember(control: HTMLElement): void {
    this.lastBox = boxOf(control);
    // A category is not remembered, so the sidebar is entered on its section buttons.
    if (!isCategory(control)) this.lastByZone.set(this.cache.zone(control), control);
    const at = this.history.indexOf(control);
    if (at >= 0) this.history.splice(at, 1);
    this.history.push(control);
    if (this.history.length > 20) this.history.shift();
  }

  private expandCategories(expanded: boolean): void {
    const root = document.documentElement;
    if (expanded) root.classList.add(EXPANDED_CLASS);
    else if (root.classList.contains(EXPANDED_CLASS)) this.collapseCategories();
  }

  collapseCategories(): void {
    document.documentElement.classList.remove(EXPANDED_CLASS);
    const list = document.querySelector(CATEGORY_LIST_SELECTOR);
    if (list) list.scrollTop = 0;
  }

  /** Something else took input focus (a popup's first option, a click): the mark follows. */
  private focusIn(event: FocusEvent): void {
    if (!this.active) return;
    const target = event.target;
    if (!(target instanceof HTMLElement) || target === this.current) return;
    if (!this.cache.isStop(target)) return;
    this.anchor = { x: null, y: null };
    this.currentScope = this.findScope();
    this.focusControl(target, false);
  }

  /** `__tvFocus`: mode on and the focus on that control. */
  focusRequest(target: Element | string): boolean {
    const control = typeof target === 'string' ? document.getElementById(target) : target;
    if (!(control instanceof HTMLElement) || !this.usable(control)) return false;
    this.turnOn();
    this.anchor = { x: null, y: null };
    this.currentScope = this.findScope();
    this.focusControl(control);
    return true;
  }

  // ----- reorder, menu, back -----

  private enterReorder(control: HTMLElement): void {
    this.reorderId = categoryId(control);
    const tile = this.categoryTile(this.reorderId) ?? control;
    tile.classList.add(REORDER_CLASS);
  }

  private categoryTile(id: string): HTMLElement | null {
    return document.querySelector<HTMLElement>(`${CATEGORY_LIST_SELECTOR} [data-id="${CSS.escape(id)}"]`);
  }

  private reorderStep(direction: Direction): void {
    if (direction === 'left' || direction === 'right') {
      this.leaveReorder();
      return;
    }
    const moved = callHook('__tvMoveCat', this.reorderId!, direction);
    if (moved instanceof HTMLElement) {
      moved.classList.add(REORDER_CLASS);
      this.focusControl(moved);
    }
  }

  leaveReorder(): void {
    this.reorderId = null;
    for (const tile of document.querySelectorAll(`.${REORDER_CLASS}`)) tile.classList.remove(REORDER_CLASS);
    callHook('__tvCommitCatOrder');
  }

  /** `__tvMenu`: opens or closes the features menu. */
  menu(): boolean {
    const nowMs = this.clock.now();
    if (nowMs - this.lastMenuMs < MENU_REPEAT_MS) return true;
    this.lastMenuMs = nowMs;
    if (typeof pageHooks().__tvFeaturesToggle !== 'function') return false;
    const open = callHook('__tvFeaturesMenu');
    if (open) {
      callHook('__tvFeaturesClose');
      return true;
    }
    callHook('__tvFeaturesToggle');
    this.turnOn();
    this.clock.frame(() => {
      const menu = callHook('__tvFeaturesMenu');
      if (!menu) return;
      const first = this.cache.resolved(this.cache.candidates(menu))[0];
      if (first) this.focusControl(first);
    });
    return true;
  }

  /** `__tvBack`: the first matching step handles it; Back never leaves the application. */
  back(): boolean {
    backAction(this);
    return true;
  }

  /** The active section button, else the first. */
  focusHome(): void {
    const home =
      [...document.querySelectorAll<HTMLElement>(HOME_SELECTOR)].find((each) => this.usable(each)) ??
      [...document.querySelectorAll<HTMLElement>(HOME_FALLBACK_SELECTOR)].find((each) => this.usable(each));
    if (home) {
      this.anchor = { x: null, y: null };
      this.focusControl(home);
    }
  }

  /** The open panel that traps the focus, or the whole page. */
  private findScope(): Element {
    return findScope(this.scopeHooks(), (selector) => this.cache.matching(selector));
  }

  scopeHooks() {
    return {
      featuresMenu: () => callHook('__tvFeaturesMenu') ?? null,
      drawerOpen: () => callHook('__tvDrawerOpen') === true,
    };
  }
}
