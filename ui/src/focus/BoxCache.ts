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

  clear(): void {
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
    if (placedApart(style)) {
      this.measured.set(element, null);
      return;
    }
    const scrollers = element.parentElement ? this.chainOf(element.parentElement) : null;
    this.measured.set(element, scrollers ? this.measuredNow(box, scrollers) : null);
    if (scrollers && containsLayout(style)) this.recordBoundary(element, scrollers);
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
   * elements placed apart are read from the page.
   */
  boxes(list: readonly Element[], live: ReadonlySet<Element>): Box[] {
    const measured = list.map((element) => (live.has(element) ? null : this.measured.get(element)));
    const shifted = this.shifted(measured);
    return list.map((element, index) => shifted[index] ?? element.getBoundingClientRect());
  }

  /** Measured boxes moved by their scrollers' offsets now (null stays null). */
  private shifted(list: ReadonlyArray<Measured | null | undefined>): Array<Box | null> {
    const shifts = new Map<Scroller, { x: number; y: number }>();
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
