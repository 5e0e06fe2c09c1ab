// Pure geometry of remote-control focus movement: which box lies in a direction, how near it is,
// which box starts a screen, and the rail rules (rows of horizontally scrolling cards). Boxes are
// viewport coordinates in CSS pixels. No DOM access here, so every rule is testable from tables.

export type Direction = 'left' | 'right' | 'up' | 'down';

export interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** The locked cross coordinates of a run of moves: x for Up/Down runs, y for Left/Right runs. */
export interface Anchor {
  x: number | null;
  y: number | null;
}

/** Slack for boxes that touch or overlap by a border. */
const EDGE_SLACK_PX = 4;
/** Minimum overlap at each side for two boxes to share a row or a column. */
const OVERLAP_PX = 2;
const OVERLAP_WEIGHT = 0.2;
const APART_WEIGHT = 6;
/** Controls smaller than this on a side are never candidates. */
export const MIN_BOX_PX = 4;
/** Tops within this distance count as one line when choosing the first control. */
const SAME_LINE_PX = 8;
/** Cards within this distance of a row edge belong to that row. */
const ROW_EDGE_PX = 14;

export function centreX(box: Box): number {
  return (box.left + box.right) / 2;
}

export function centreY(box: Box): number {
  return (box.top + box.bottom) / 2;
}

export function isVertical(direction: Direction): boolean {
  return direction === 'up' || direction === 'down';
}

/** Sets the anchors before a move: the run's cross coordinate is kept until the run turns. */
export function anchorFor(anchor: Anchor, current: Box, direction: Direction): Anchor {
  if (isVertical(direction)) return { x: anchor.x ?? centreX(current), y: null };
  return { x: null, y: anchor.y ?? centreY(current) };
}

/** Whether `r` lies in `direction` from `c`. */
export function inDirection(c: Box, r: Box, direction: Direction): boolean {
  return lies(c, r, centreX(r) - centreX(c), centreY(r) - centreY(c), direction);
}

/** inDirection, given the distances between the centres (`r`'s less `c`'s). */
function lies(c: Box, r: Box, dx: number, dy: number, direction: Direction): boolean {
  switch (direction) {
    case 'right':
      return r.left >= c.right - EDGE_SLACK_PX || (dx > EDGE_SLACK_PX && r.left > c.left + EDGE_SLACK_PX);
    case 'left':
      return r.right <= c.left + EDGE_SLACK_PX || (dx < -EDGE_SLACK_PX && r.right < c.right - EDGE_SLACK_PX);
    case 'down':
      return r.top >= c.bottom - EDGE_SLACK_PX || (dy > EDGE_SLACK_PX && r.top > c.top + EDGE_SLACK_PX);
    case 'up':
      return r.bottom <= c.top + EDGE_SLACK_PX || (dy < -EDGE_SLACK_PX && r.bottom < c.bottom - EDGE_SLACK_PX);
  }
}

/** Same row: the vertical extents overlap by more than 2 px at each side. */
export function sameRow(c: Box, r: Box): boolean {
  return r.bottom > c.top + OVERLAP_PX && r.top < c.bottom - OVERLAP_PX;
}

/** Same column: the horizontal extents overlap by more than 2 px at each side. */
export function sameColumn(c: Box, r: Box): boolean {
  return r.right > c.left + OVERLAP_PX && r.left < c.right - OVERLAP_PX;
}

/** The score of `r` as the next control in `direction` (lower is nearer), or null when it does not count. */
export function score(c: Box, r: Box, direction: Direction, anchor: Anchor): number | null {
  const x = centreX(c);
  const y = centreY(c);
  return scoreFrom(c, x, y, anchor.x ?? x, anchor.y ?? y, r, direction);
}

/**
 * score, given `c`'s centre and the anchors (falling back to that centre): worked out once for
 * every box of a search.
 */
function scoreFrom(
  c: Box,
  x: number,
  y: number,
  anchorX: number,
  anchorY: number,
  r: Box,
  direction: Direction,
): number | null {
  const rx = (r.left + r.right) / 2;
  const ry = (r.top + r.bottom) / 2;
  const dx = rx - x;
  const dy = ry - y;
  if (!lies(c, r, dx, dy, direction)) return null;
  let primary: number;
  let cross: number;
  let overlaps: boolean;
  if (isVertical(direction)) {
    primary = direction === 'down' ? dy : -dy;
    cross = Math.abs(rx - anchorX);
    overlaps = sameColumn(c, r);
  } else {
    primary = direction === 'right' ? dx : -dx;
    cross = Math.abs(ry - anchorY);
    overlaps = sameRow(c, r);
  }
  if (!(primary > 0)) return null;
  return primary + cross * (overlaps ? OVERLAP_WEIGHT : APART_WEIGHT);
}

/** Index of the nearest box in `direction`, or -1; equal scores go to the earlier box. */
export function nearest(current: Box, boxes: readonly Box[], direction: Direction, anchor: Anchor): number {
  return nearestScored(current, boxes, direction, anchor).index;
}

/**
 * nearest, with the winning score (Infinity without one). Missing boxes (null) are passed over:
 * their controls are not measured yet.
 */
export function nearestScored(
  current: Box,
  boxes: ReadonlyArray<Box | null>,
  direction: Direction,
  anchor: Anchor,
): { index: number; score: number } {
  const x = centreX(current);
  const y = centreY(current);
  const anchorX = anchor.x ?? x;
  const anchorY = anchor.y ?? y;
  let best = -1;
  let bestScore = Infinity;
  for (let index = 0; index < boxes.length; index++) {
    const box = boxes[index];
    if (!box) continue;
    const value = scoreFrom(current, x, y, anchorX, anchorY, box, direction);
    if (value !== null && value < bestScore) {
      best = index;
      bestScore = value;
    }
  }
  return { index: best, score: bestScore };
}

/** How far a value lies outside the range [low, high] (0 inside; also 0 for an empty range). */
function outside(value: number, low: number, high: number): number {
  return Math.max(0, low - value, value - high);
}

/**
 * The lowest score any box of at least MIN_BOX_PX a side lying inside `bound` could have as the
 * next control in `direction` from `current` (Infinity when none could count): a search can pass
 * over the controls inside a region whose lowest score is above the best one found.
 */
export function lowestScore(current: Box, bound: Box, direction: Direction, anchor: Anchor): number {
  const half = MIN_BOX_PX / 2;
  if (bound.right - bound.left < MIN_BOX_PX || bound.bottom - bound.top < MIN_BOX_PX) return Infinity;
  // The centres a box inside the bound can have.
  const lowX = bound.left + half;
  const highX = bound.right - half;
  const lowY = bound.top + half;
  const highY = bound.bottom - half;
  const x = centreX(current);
  const y = centreY(current);
  let primary: number;
  let cross: number;
  let overlaps: boolean;
  if (isVertical(direction)) {
    primary = direction === 'down' ? highY - y : y - lowY;
    if (!(primary > 0)) return Infinity;
    primary = Math.max(0, direction === 'down' ? lowY - y : y - highY);
    cross = outside(anchor.x ?? x, lowX, highX);
    overlaps = sameColumn(current, bound);
  } else {
    primary = direction === 'right' ? highX - x : x - lowX;
    if (!(primary > 0)) return Infinity;
    primary = Math.max(0, direction === 'right' ? lowX - x : x - highX);
    cross = outside(anchor.y ?? y, lowY, highY);
    overlaps = sameRow(current, bound);
  }
  // A box inside shares a row or a column with the current one only if the bound does.
  return primary + cross * (overlaps ? OVERLAP_WEIGHT : APART_WEIGHT);
}

/** Index of the top-most, left-most box (tops within 8 px count as one line), or -1. */
export function firstBox(boxes: readonly Box[]): number {
  let best = -1;
  for (let index = 0; index < boxes.length; index++) {
    const box = boxes[index]!;
    if (best < 0) {
      best = index;
      continue;
    }
    const held = boxes[best]!;
    if (box.top < held.top - SAME_LINE_PX || (Math.abs(box.top - held.top) <= SAME_LINE_PX && box.left < held.left))
      best = index;
  }
  return best;
}

/** Index of the box whose centre is nearest to `point` (straight-line distance), or -1. */
export function closestTo(point: { x: number; y: number }, boxes: readonly Box[]): number {
  let best = -1;
  let bestDistance = Infinity;
  for (let index = 0; index < boxes.length; index++) {
    const box = boxes[index]!;
    const distance = Math.hypot(centreX(box) - point.x, centreY(box) - point.y);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

/**
 * Left/Right inside one rail: the nearest card of the row in that direction, wrapping at the ends
 * (Left from the first card goes to the right-most, Right from the last to the left-most). Answers
 * an index of `row`, or -1 for a row of one card.
 */
export function railStep(current: Box, row: readonly Box[], direction: 'left' | 'right', anchor: Anchor): number {
  const others = row.filter((box) => box !== current);
  if (others.length === 0) return -1;
  const found = nearest(current, row, direction, anchor);
  if (found >= 0) return found;
  let wrap = -1;
  for (let index = 0; index < row.length; index++) {
    const box = row[index]!;
    if (box === current) continue;
    if (wrap < 0 || (direction === 'left' ? box.right > row[wrap]!.right : box.left < row[wrap]!.left)) wrap = index;
  }
  return wrap;
}

/**
 * Up/Down between card rows: the adjacent row is defined by the nearest row edge among cards
 * entirely above (or below) the current one; its cards are those within 14 px of that edge, and
 * the left-most of them is the answer (an index of `cards`), or -1 without a row there.
 */
export function adjacentRowStart(current: Box, cards: readonly Box[], direction: 'up' | 'down'): number {
  let edge: number | null = null;
  for (const box of cards) {
    if (box === current) continue;
    if (direction === 'up' && box.bottom <= current.top + EDGE_SLACK_PX) edge = Math.max(edge ?? -Infinity, box.bottom);
    if (direction === 'down' && box.top >= current.bottom - EDGE_SLACK_PX) edge = Math.min(edge ?? Infinity, box.top);
  }
  if (edge === null) return -1;
  let best = -1;
  for (let index = 0; index < cards.length; index++) {
    const box = cards[index]!;
    if (box === current) continue;
    const inRow =
      direction === 'up'
        ? box.bottom <= current.top + EDGE_SLACK_PX && Math.abs(box.bottom - edge) <= ROW_EDGE_PX
        : box.top >= current.bottom - EDGE_SLACK_PX && Math.abs(box.top - edge) <= ROW_EDGE_PX;
    if (inRow && (best < 0 || box.left < cards[best]!.left)) best = index;
  }
  return best;
}
