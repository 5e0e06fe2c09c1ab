// Collecting the candidates of some regions of the page again, into a list kept in page order,
// after elements were added or removed inside them. Page thread only.
import type { BoxCache } from './BoxCache';
import { collectStop, farContentFinder, stopsIn } from './candidates';

/**
 * `list` with the candidates inside `regions` (none inside another) collected again, in page
 * order; `fresh` hears of each region's new candidates.
 */
export function recollect(
  scope: Element,
  list: readonly HTMLElement[],
  regions: readonly Element[],
  boxes: BoxCache,
  fresh: (found: HTMLElement[]) => void = () => undefined,
): HTMLElement[] {
  const inside = insideAny(regions);
  let kept = list.filter((element) => element.isConnected && scope.contains(element) && !inside(element));
  // Only called while no floating layer covers anything.
  const layers: DOMRect[] = [];
  const farAround = farContentFinder(boxes);
  boxes.forgetInside(inside);
  for (const region of regions) {
    const found = stopsIn(region).filter((element) => collectStop(element, layers, boxes, farAround));
    if (found.length === 0) continue;
    fresh(found);
    const at = firstAfter(kept, region);
    kept = [...kept.slice(0, at), ...found, ...kept.slice(at)];
  }
  return kept;
}

/**
 * Whether a node lies inside one of `regions` (or is one), each ancestor looked at once for all
 * the nodes asked about: a page of rows appended is many regions over hundreds of candidates.
 */
export function insideAny(regions: readonly Element[]): (node: Node) => boolean {
  const known = new Map<Node, boolean>(regions.map((region) => [region, true]));
  const inside = (node: Node): boolean => {
    let found = known.get(node);
    if (found === undefined) {
      found = node.parentNode !== null && inside(node.parentNode);
      known.set(node, found);
    }
    return found;
  };
  return inside;
}

/** The regions that lie inside no other one, in the order given, each once. */
export function outermostOf(regions: readonly Element[]): Element[] {
  const all = new Set(regions);
  return [...all].filter((region) => {
    for (let outer = region.parentElement; outer; outer = outer.parentElement) if (all.has(outer)) return false;
    return true;
  });
}

/** The index of the first element of `list` (in page order) that comes after `region`'s whole subtree. */
function firstAfter(list: readonly Element[], region: Element): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    const relation = region.compareDocumentPosition(list[middle]!);
    if (relation & Node.DOCUMENT_POSITION_FOLLOWING && !(relation & Node.DOCUMENT_POSITION_CONTAINED_BY)) high = middle;
    else low = middle + 1;
  }
  return low;
}
