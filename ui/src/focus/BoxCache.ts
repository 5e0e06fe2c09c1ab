// The boxes of the candidates, measured once per candidate list and kept current across scrolling:
// a box moves with the scroll offsets of the elements that scroll it, so reading those offsets (a
// handful of elements) replaces reading hundreds of boxes at every arrow press. Controls that do
// not simply move with their scrollers (fixed or sticky, or inside a fixed, sticky or transformed
// element) are read from the page each time, as are the controls the caller names (the focused
// one and those focused lately, whose grow transition changes their box). Page thread only; the cache
// owns nothing but its maps and is emptied by its owner whenever the page changes.
// It also keeps the boxes of the elements that contain their layout around candidates (and their
// sibling ones): a change inside such an element that leaves its box as it was moves nothing
// outside it, so only the candidates inside need measuring again.
// Candidates may also be deferred: kept unmeasured in a group with the box of an element around
// them that bounds them all (see candidates.ts, farContentFinder), until a search needs them.
import type { Box } from './geometry';

/** An element that scrolls candidates, with its offsets when they were measured. */
interface Scroller {
  element: Element;
  left: number;
  top: number;
}

interface Measured {
  box: Box;
  scrollers: readonly Scroller[];
}

/** Overflow values that make an element a scroll container (scrollable by script at least). */
function scrolls(style: CSSStyleDeclaration): boolean {
  const moving = (value: string) => value !== 'visible' && value !== 'clip';
  return moving(style.overflowX) || moving(style.overflowY);
}

/** Whether an element's box does not follow its scrollers by their offsets alone. */
function placedApart(style: CSSStyleDeclaration): boolean {
  return style.position === 'fixed' || style.position === 'sticky';
}

/** Whether everything inside an element may move without its scrollers (a transform may be animated). */
function movesInside(style: CSSStyleDeclaration): boolean {
  return placedApart(style) || (style.transform !== 'none' && style.transform !== '');
}

/** Whether an element contains its layout: what happens inside moves nothing outside but its own box. */
function containsLayout(style: CSSStyleDeclaration): boolean {
  const visibility = style.getPropertyValue('content-visibility');
  if (visibility === 'auto' || visibility === 'hidden') return true;
  return /\b(layout|strict|content)\b/.test(style.contain);
}

/** Boxes compared for equality, with slack for rounding of fractional offsets. */
function sameBox(a: Box, b: Box): boolean {
  const close = (x: number, y: number) => Math.abs(x - y) < 0.01;
  return close(a.left, b.left) && close(a.right, b.right) && close(a.top, b.top) && close(a.bottom, b.bottom);
}

export class BoxCache {
  /** null: read from the page each time. */
  private readonly measured = new Map<Element, Measured | null>();
  /** The scrollers of everything inside an element (null: placed apart), by element. */
  private readonly chains = new Map<Element, readonly Scroller[] | null>();
  private readonly scrollers = new Map<Element, Scroller>();
  /** Elements that contain their layout, with their boxes as measured. */
  private readonly boundaries = new Map<Element, Measured>();
  /** How far each scroller has moved since it was first seen, as read in this pass. */
  private readonly passShifts = new Map<Scroller, { x: number; y: number }>();
  /** Deferred candidates by the element whose box bounds them, and that element by candidate. */
  private readonly groups = new Map<Element, Set<HTMLElement>>();
  private readonly deferred = new Map<HTMLElement, Element>();
  /** The kept boxes of the groups' elements (null: read from the page each time). */
  private readonly bounds = new Map<Element, Measured | null>();
  /** Deferred controls found not to be candidates when their group was measured. */
  private readonly rejected = new Set<Element>();
  /**
   * `opened`: the elements whose group of deferred controls a search had to measure, here or in
   * the caches of the lists collected before this one under the same held key. A list being
   * collected afresh shares the set of the list it replaces, so a row that a search measures
   * while the collecting goes on is measured by its later steps too. Kept until cleared.
   */
  constructor(readonly opened: Set<Element> = new Set()) {}

  clear(): void {
    this.opened.clear();
    this.groups.clear();
    this.deferred.clear();
    this.bounds.clear();
    this.rejected.clear();
    this.measured.clear();
    this.chains.clear();
    this.scrollers.clear();
    this.boundaries.clear();
    this.passShifts.clear();
  }

  /**
   * Starts a pass of recording: the page may have scrolled since the last pass (recording may be
   * spread over several tasks), so scroll offsets are read afresh.
   */
  newPass(): void {
    this.passShifts.clear();
  }

  /**
   * Records a candidate's box just read from the page (with its computed style, also just read).
   * Call only while the page is unchanged since the other boxes were recorded, but for scrolling
   * between passes.
   */
  record(element: Element, box: Box, style: CSSStyleDeclaration): void {
    this.forget(element);
    if (placedApart(style)) {
      this.measured.set(element, null);
      return;
    }
    const scrollers = element.parentElement ? this.chainOf(element.parentElement) : null;
    this.measured.set(element, scrollers ? this.measuredNow(box, scrollers) : null);
    if (scrollers && containsLayout(style)) this.recordBoundary(element, scrollers);
  }

  /**
   * Records a control as a deferred candidate, unmeasured, known only to lie inside the box of
   * `root`, which is recorded the first time. Same conditions as record.
   */
  defer(element: HTMLElement, root: Element): void {
    this.forget(element);
    this.measured.delete(element);
    let members = this.groups.get(root);
    if (!members) {
      members = new Set();
      this.groups.set(root, members);
      const outer = root.parentElement ? this.chainOf(root.parentElement) : null;
      const style = getComputedStyle(root);
      if (!outer || movesInside(style)) this.bounds.set(root, null);
      else {
        this.recordBoundary(root, outer);
        this.bounds.set(root, this.boundaries.get(root)!);
      }
    }
    members.add(element);
    this.deferred.set(element, root);
  }

  /** Records controls of a measured group that turned out not to be candidates. */
  reject(list: Iterable<Element>): void {
    for (const element of list) this.rejected.add(element);
  }

  isRejected(element: Element): boolean {
    return this.rejected.has(element);
  }

  /** The groups with deferred controls among `list`. */
  groupsIn(list: readonly Element[]): Set<Element> {
    const found = new Set<Element>();
    if (this.deferred.size === 0) return found;
    for (const element of list) {
      const root = this.deferred.get(element as HTMLElement);
      if (root) found.add(root);
    }
    return found;
  }

  /** Whether an element still bounds a group of deferred controls. */
  isGroup(root: Element): boolean {
    return this.groups.has(root);
  }

  /** Whether any control is still deferred. */
  hasGroups(): boolean {
    return this.groups.size > 0;
  }

  /** Every group with deferred controls. */
  allGroups(): Element[] {
    return [...this.groups.keys()];
  }

  /** The boxes of groups' elements as the page has them now. */
  boundsOf(roots: readonly Element[]): Box[] {
    const shifted = this.shifted(roots.map((root) => this.bounds.get(root)));
    return roots.map((root, index) => shifted[index] ?? root.getBoundingClientRect());
  }

  /** Takes a group's controls out of the deferred ones, to be measured by the caller. */
  takeGroup(root: Element): HTMLElement[] {
    const members = [...(this.groups.get(root) ?? [])];
    this.opened.add(root);
    this.groups.delete(root);
    this.bounds.delete(root);
    for (const member of members) this.deferred.delete(member);
    return members;
  }

  /** Forgets what is known of the controls `inside` regions about to be collected again. */
  forgetInside(inside: (element: Element) => boolean): void {
    for (const element of [...this.deferred.keys()]) if (inside(element)) this.forget(element);
    for (const element of [...this.rejected]) if (inside(element)) this.rejected.delete(element);
  }

  private forget(element: Element): void {
    this.rejected.delete(element);
    const root = this.deferred.get(element as HTMLElement);
    if (!root) return;
    this.deferred.delete(element as HTMLElement);
    const members = this.groups.get(root)!;
    members.delete(element as HTMLElement);
    if (members.size === 0) {
      this.groups.delete(root);
      this.bounds.delete(root);
    }
  }

  /** A box read now, kept as it was when its scrollers were first seen. */
  private measuredNow(box: Box, scrollers: readonly Scroller[]): Measured {
    let x = 0;
    let y = 0;
    for (const scroller of scrollers) {
      let shift = this.passShifts.get(scroller);
      if (!shift) {
        shift = { x: scroller.element.scrollLeft - scroller.left, y: scroller.element.scrollTop - scroller.top };
        this.passShifts.set(scroller, shift);
      }
      x += shift.x;
      y += shift.y;
    }
    return { box: { left: box.left + x, right: box.right + x, top: box.top + y, bottom: box.bottom + y }, scrollers };
  }

  /**
   * The nearest element around `node` (or `node` itself) that contains its layout and whose box is
   * still the one measured, or null: a change of the page inside it moved nothing outside it.
   */
  unchangedBoundaryOf(node: Node): Element | null {
    for (let element = node instanceof Element ? node : node.parentElement; element; element = element.parentElement) {
      const measured = this.boundaries.get(element);
      if (!measured) continue;
      const [expected] = this.shifted([measured]);
      return sameBox(expected!, element.getBoundingClientRect()) ? element : null;
    }
    return null;
  }

  /**
   * Whether every control of `list` kept as measured, and every group's box, is where the page
   * has it now, but for those `inside` the regions about to be collected again: after elements were
   * added or removed in `changed` (parents) where no element around them both contains its
   * layout and kept its box, nothing else moved. A control inside an element that contains its
   * layout, and no such change, is checked by that element's box: nothing else inside it changed
   * but in those regions or in elements that contain their layout and kept their boxes (any other
   * change drops the cache).
   */
  stillPlaced(list: readonly Element[], inside: (element: Element) => boolean, changed: readonly Node[]): boolean {
    const checked = new Map<Element, boolean>();
    // Scroll offsets read once for all of them.
    const shifts = new Map<Scroller, { x: number; y: number }>();
    const untouched = new Map<Element, boolean>();
    const vouches = (boundary: Element): boolean => {
      let known = untouched.get(boundary);
      if (known === undefined) {
        known = !changed.some((parent) => boundary.contains(parent));
        untouched.set(boundary, known);
      }
      return known;
    };
    const placed = (element: Element, measured: Measured): boolean => {
      let known = checked.get(element);
      if (known === undefined) {
        const [expected] = this.shifted([measured], shifts);
        known = element.isConnected && sameBox(expected!, element.getBoundingClientRect());
        checked.set(element, known);
      }
      return known;
    };
    for (const element of list) {
      if (!element.isConnected || inside(element)) continue;
      const root = this.deferred.get(element as HTMLElement);
      if (root) {
        const bound = this.bounds.get(root);
        if (bound && !placed(root, bound)) return false;
        continue;
      }
      const measured = this.measured.get(element);
      if (!measured) continue;
      let boundary: Element | null = element;
      while (boundary && !this.boundaries.has(boundary)) boundary = boundary.parentElement;
      const still =
        boundary && vouches(boundary) ? placed(boundary, this.boundaries.get(boundary)!) : placed(element, measured);
      if (!still) return false;
    }
    return true;
  }

  /** Records an element that contains its layout, and its siblings that do too. */
  private recordBoundary(element: Element, outer: readonly Scroller[]): void {
    if (this.boundaries.has(element)) return;
    this.boundaries.set(element, this.measuredNow(element.getBoundingClientRect(), outer));
    // Its siblings are likely filled later (rows of a list): their changes are then local too.
    for (const sibling of element.parentElement?.children ?? []) {
      if (sibling === element || this.boundaries.has(sibling)) continue;
      const siblingStyle = getComputedStyle(sibling);
      if (!containsLayout(siblingStyle) || placedApart(siblingStyle)) continue;
      this.boundaries.set(sibling, this.measuredNow(sibling.getBoundingClientRect(), outer));
    }
  }

  /**
   * The boxes of `list` as the page has them now. `live` elements, elements never recorded and
   * elements placed apart are read from the page; deferred and rejected controls have none (null).
   */
  boxes(list: readonly Element[], live: ReadonlySet<Element>): Array<Box | null> {
    const measured = list.map((element) => (live.has(element) ? null : this.measured.get(element)));
    const shifted = this.shifted(measured);
    return list.map((element, index) => {
      if (this.deferred.has(element as HTMLElement) || this.rejected.has(element)) return null;
      return shifted[index] ?? element.getBoundingClientRect();
    });
  }

  /**
   * Measured boxes moved by their scrollers' offsets now (null stays null); `shifts` keeps the
   * offsets read, for callers that ask box by box.
   */
  private shifted(
    list: ReadonlyArray<Measured | null | undefined>,
    shifts = new Map<Scroller, { x: number; y: number }>(),
  ): Array<Box | null> {
    const shiftOf = (scroller: Scroller) => {
      let shift = shifts.get(scroller);
      if (!shift) {
        shift = { x: scroller.element.scrollLeft - scroller.left, y: scroller.element.scrollTop - scroller.top };
        shifts.set(scroller, shift);
      }
      return shift;
    };
    return list.map((measured) => {
      if (!measured) return null;
      let x = 0;
      let y = 0;
      for (const scroller of measured.scrollers) {
        const shift = shiftOf(scroller);
        x += shift.x;
        y += shift.y;
      }
      const box = measured.box;
      if (x === 0 && y === 0) return box;
      return { left: box.left - x, right: box.right - x, top: box.top - y, bottom: box.bottom - y };
    });
  }

  private chainOf(element: Element): readonly Scroller[] | null {
    const known = this.chains.get(element);
    if (known !== undefined) return known;
    let chain: readonly Scroller[] | null;
    const root = document.scrollingElement ?? document.documentElement;
    if (element === document.documentElement) chain = [this.scroller(root)];
    else {
      const style = getComputedStyle(element);
      const outer = element.parentElement ? this.chainOf(element.parentElement) : [this.scroller(root)];
      if (movesInside(style) || outer === null) chain = null;
      else {
        if (containsLayout(style)) this.recordBoundary(element, outer);
        if (element !== root && scrolls(style)) chain = [...outer, this.scroller(element)];
        else chain = outer;
      }
    }
    this.chains.set(element, chain);
    return chain;
  }

  private scroller(element: Element): Scroller {
    let scroller = this.scrollers.get(element);
    if (!scroller) {
      scroller = { element, left: element.scrollLeft, top: element.scrollTop };
      this.scrollers.set(element, scroller);
    }
    return scroller;
  }
}
