// The boxes of the candidates, measured once per candidate list and kept current across scrolling:
// a box moves with the scroll offsets of the elements that scroll it, so reading those offsets (a
// handful of elements) replaces reading hundreds of boxes at every arrow press. Controls that do
// not simply move with their scrollers (fixed or sticky, or inside a fixed, sticky or transformed
// element) are read from the page each time, as are the controls the caller names (the focused
// one and those focused lately, whose grow transition changes their box). Page thread only; the cache
// owns nothing but its maps and is emptied by its owner whenever the page changes.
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

function copy(box: Box): Box {
  return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
}

export class BoxCache {
  /** null: read from the page each time. */
  private readonly measured = new Map<Element, Measured | null>();
  /** The scrollers of everything inside an element (null: placed apart), by element. */
  private readonly chains = new Map<Element, readonly Scroller[] | null>();
  private readonly scrollers = new Map<Element, Scroller>();

  clear(): void {
    this.measured.clear();
    this.chains.clear();
    this.scrollers.clear();
  }

  /**
   * Records a candidate's box just read from the page (with its computed style, also just read).
   * Call only while the page is unchanged since the other boxes were recorded.
   */
  record(element: Element, box: Box, style: CSSStyleDeclaration): void {
    if (placedApart(style)) {
      this.measured.set(element, null);
      return;
    }
    const scrollers = element.parentElement ? this.chainOf(element.parentElement) : null;
    this.measured.set(element, scrollers ? { box: copy(box), scrollers } : null);
  }

  /**
   * The boxes of `list` as the page has them now. `live` elements, elements never recorded and
   * elements placed apart are read from the page.
   */
  boxes(list: readonly Element[], live: ReadonlySet<Element>): Box[] {
    const shifts = new Map<Scroller, { x: number; y: number }>();
    const shiftOf = (scroller: Scroller) => {
      let shift = shifts.get(scroller);
      if (!shift) {
        shift = { x: scroller.element.scrollLeft - scroller.left, y: scroller.element.scrollTop - scroller.top };
        shifts.set(scroller, shift);
      }
      return shift;
    };
    return list.map((element) => {
      const measured = live.has(element) ? null : this.measured.get(element);
      if (!measured) return element.getBoundingClientRect();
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
      else if (element !== root && scrolls(style)) chain = [...outer, this.scroller(element)];
      else chain = outer;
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
