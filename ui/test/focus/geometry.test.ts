import { describe, expect, it } from 'vitest';
import {
  adjacentRowStart,
  anchorFor,
  firstBox,
  inDirection,
  lowestScore,
  nearest,
  railStep,
  score,
  type Anchor,
  type Box,
  type Direction,
} from '../../src/focus/geometry';

const box = (left: number, top: number, width = 100, height = 100): Box => ({
  left,
  top,
  right: left + width,
  bottom: top + height,
});
const free: Anchor = { x: null, y: null };

describe('direction and nearest', () => {
  // A 3 × 3 grid of 100 px cards with 20 px gaps; the centre card is at (120, 120).
  const grid = [0, 120, 240].flatMap((top) => [0, 120, 240].map((left) => box(left, top)));
  const centre = grid[4]!;
  it.each<[Direction, number]>([
    ['left', 3],
    ['right', 5],
    ['up', 1],
    ['down', 7],
  ])('from the centre of a grid, %s goes to card %i', (direction, expected) => {
    expect(nearest(centre, grid, direction, free)).toBe(expected);
  });

  it.each<[string, Box, Box, Direction, boolean]>([
    ['touching boxes count (4 px slack)', box(0, 0), box(97, 0), 'right', true],
    [
      'a box overlapping by more than the slack but whose centre is further counts',
      box(0, 0),
      box(50, 0),
      'right',
      true,
    ],
    [
      'a box that starts left of the current one does not count for Right',
      box(100, 0),
      box(90, 0, 200),
      'right',
      false,
    ],
    ['a box entirely above counts for Up', box(0, 200), box(0, 0), 'up', true],
    ['the same box never counts', box(0, 0), box(0, 0), 'left', false],
  ])('%s', (_name, from, to, direction, expected) => {
    expect(inDirection(from, to, direction)).toBe(expected);
  });

  it('prefers an overlapping box over a nearer one off to the side, and the earlier one on equal scores', () => {
    const from = box(0, 0);
    // Below: one straight down but far, one diagonal and near.
    const straight = box(0, 300);
    const diagonal = box(150, 120);
    expect(nearest(from, [diagonal, straight], 'down', free)).toBe(1);
    const twinA = box(120, 0);
    const twinB = box(120, 0);
    expect(nearest(from, [twinA, twinB], 'right', free)).toBe(0);
  });

  it('finds nothing at an edge', () => {
    expect(nearest(grid[0]!, grid, 'left', free)).toBe(-1);
    expect(nearest(grid[8]!, grid, 'down', free)).toBe(-1);
  });
});

describe('lowest score of a region', () => {
  /** A small deterministic generator, so a failing case can be replayed. */
  function generator(seed: number): () => number {
    let state = seed;
    return () => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state / 2147483648;
    };
  }

  it('is never above the score of a box of 4 px or more inside the region, from anywhere, anchored or not', () => {
    const random = generator(7);
    const directions: Direction[] = ['left', 'right', 'up', 'down'];
    let counted = 0;
    for (let round = 0; round < 4000; round++) {
      const from = box(random() * 800, random() * 800, 4 + random() * 200, 4 + random() * 200);
      const bound = box(random() * 800, random() * 800, random() * 400, random() * 400);
      const anchor: Anchor = random() < 0.5 ? free : { x: random() * 800, y: random() * 800 };
      if (bound.right - bound.left < 4 || bound.bottom - bound.top < 4) continue;
      // A box anywhere inside, and the smallest ones at the corners and nearest to the anchors,
      // where the score comes closest to the lowest one.
      const place = (x: number, y: number, size = 4) =>
        box(
          Math.min(Math.max(x, bound.left), bound.right - size),
          Math.min(Math.max(y, bound.top), bound.bottom - size),
          size,
          size,
        );
      const inside = [
        place(bound.left + random() * (bound.right - bound.left), bound.top + random() * (bound.bottom - bound.top)),
        place(bound.left, bound.top),
        place(bound.right, bound.bottom),
        place(bound.left, bound.bottom),
        place(bound.right, bound.top),
        place((anchor.x ?? (from.left + from.right) / 2) - 2, (anchor.y ?? (from.top + from.bottom) / 2) - 2),
        place((from.left + from.right) / 2 - 2, (from.top + from.bottom) / 2 - 2),
      ];
      for (const direction of directions)
        for (const candidate of inside) {
          const value = score(from, candidate, direction, anchor);
          if (value === null) continue;
          counted++;
          expect(value).toBeGreaterThanOrEqual(lowestScore(from, bound, direction, anchor));
        }
    }
    // The cases reached boxes that count, not only ones out of the way.
    expect(counted).toBeGreaterThan(2000);
  });

  it.each<[string, Box, Direction, number]>([
    ['a row wholly above for Down: nothing can count', box(-500, -200, 2000, 56), 'down', Infinity],
    ['a region too small for any control', box(0, 500, 3, 100), 'down', Infinity],
    ['a row below sharing the column: its distance only', box(-500, 300, 2000, 56), 'down', 300 + 2 - 50],
    [
      'a row below beside the column: its distance and six times the sideways one',
      box(200, 300, 2000, 56),
      'down',
      252 + 6 * 152,
    ],
  ])('%s', (_name, bound, direction, expected) => {
    expect(lowestScore(box(0, 0), bound, direction, free)).toBeCloseTo(expected, 6);
  });
});

describe('anchor lock', () => {
  it('keeps a run of Down presses in its column through rows of different widths', () => {
    // Row 1: narrow cards; row 2: wide cards offset so the nearest by centre would drift right
    // (from centre 240 the card at 290 is nearer than the one at 170); row 3: narrow cards again.
    const rows = [
      [box(0, 0, 100), box(120, 0, 100), box(240, 0, 100)],
      [box(140, 120, 200), box(360, 120, 200)],
      [box(0, 240, 100), box(120, 240, 100), box(240, 240, 100)],
    ];
    let current = rows[0]![1]!; // centre x 170
    let anchor: Anchor = free;
    for (const row of rows.slice(1)) {
      anchor = anchorFor(anchor, current, 'down');
      current = row[nearest(current, row, 'down', anchor)]!;
    }
    expect(anchor.x).toBe(170);
    expect(current).toBe(rows[2]![1]);
  });

  it('a horizontal move clears the vertical anchor and locks its own row', () => {
    const down = anchorFor(free, box(0, 0), 'down');
    expect(down).toEqual({ x: 50, y: null });
    expect(anchorFor(down, box(0, 120), 'down')).toEqual({ x: 50, y: null });
    expect(anchorFor(down, box(0, 120), 'right')).toEqual({ x: null, y: 170 });
  });
});

describe('first control', () => {
  it.each<[string, Box[], number]>([
    ['the top-most wins', [box(0, 50), box(300, 0)], 1],
    ['tops within 8 px count as one line: the left-most wins', [box(300, 0), box(0, 6)], 1],
    ['more than 8 px higher wins even further right', [box(0, 20), box(300, 0)], 1],
    ['nothing to choose', [], -1],
  ])('%s', (_name, boxes, expected) => {
    expect(firstBox(boxes)).toBe(expected);
  });
});

describe('rails', () => {
  const rail = [box(0, 0), box(120, 0), box(240, 0)];
  it.each<[string, number, 'left' | 'right', number]>([
    ['Right moves along the rail', 0, 'right', 1],
    ['Right from the last card wraps to the first', 2, 'right', 0],
    ['Left from the first card wraps to the right-most', 0, 'left', 2],
  ])('%s', (_name, from, direction, expected) => {
    expect(railStep(rail[from]!, rail, direction, free)).toBe(expected);
  });

  it('a rail of one card keeps the focus', () => {
    const only = box(0, 0);
    expect(railStep(only, [only], 'right', free)).toBe(-1);
  });

  it('Up and Down go to the left-most card of the adjacent row, cards within 14 px of its edge', () => {
    const current = box(500, 300);
    const cards = [
      current,
      box(700, 100), // row above (bottom 200)
      box(40, 110), // same row above, 10 px lower
      box(0, 0, 100, 60), // a higher row (bottom 60)
      box(300, 520), // row below (top 520)
      box(100, 540), // 20 px lower: a different row
    ];
    expect(adjacentRowStart(current, cards, 'up')).toBe(2);
    expect(adjacentRowStart(current, cards, 'down')).toBe(4);
    expect(adjacentRowStart(current, [current], 'down')).toBe(-1);
  });
});
