// The engine against a page whose boxes are placed by hand: zones, traps, coalescing of held
// arrows, the OK hold, reorder mode, Back, and a screen that changes under the focus.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FocusEngine, HOLD_MS, type FrameClock } from '../../src/focus/FocusEngine';
import type { FocusHooks } from '../../src/focus/hooks';

type Rect = [left: number, top: number, width: number, height: number];
const boxes = new WeakMap<Element, Rect>();
const realRect = HTMLElement.prototype.getBoundingClientRect;

function place(element: Element, rect: Rect): void {
  boxes.set(element, rect);
}

/** Frames and timers that advance only when the test says so. */
class ManualClock implements FrameClock {
  private frames: Array<() => void> = [];
  private timers = new Map<number, { at: number; run: () => void }>();
  private nextId = 1;
  time = 0;
  frame(callback: () => void): void {
    this.frames.push(callback);
  }
  setTimer(callback: () => void, delayMs: number): unknown {
    const id = this.nextId++;
    this.timers.set(id, { at: this.time + delayMs, run: callback });
    return id;
  }
  clearTimer(timer: unknown): void {
    this.timers.delete(timer as number);
  }
  now(): number {
    return this.time;
  }
  nextFrame(): void {
    const due = this.frames;
    this.frames = [];
    for (const callback of due) callback();
  }
  advance(ms: number): void {
    this.time += ms;
    // Timers set by due timers run too when they are due by then.
    for (let due = this.dueTimer(); due; due = this.dueTimer()) {
      this.timers.delete(due[0]);
      due[1].run();
    }
  }
  private dueTimer(): [number, { at: number; run: () => void }] | undefined {
    return [...this.timers].find(([, timer]) => timer.at <= this.time);
  }
}

let clock: ManualClock;
let engine: FocusEngine;
const hooks = window as unknown as FocusHooks;

function key(type: 'keydown' | 'keyup', name: string, repeat = false): KeyboardEvent {
  const event = new KeyboardEvent(type, { key: name, bubbles: true, cancelable: true, repeat });
  (document.activeElement ?? document.body).dispatchEvent(event);
  return event;
}

/** One arrow press and the frame that runs it, then the frame of the engine's screen check. */
async function press(name: string): Promise<void> {
  key('keydown', name);
  key('keyup', name);
  clock.nextFrame();
  await Promise.resolve();
  clock.nextFrame();
}

const focused = () => engine.current?.id ?? engine.current?.className;

function element(tag: string, id: string, rect: Rect, parent: Element, className = ''): HTMLElement {
  const node = document.createElement(tag);
  node.id = id;
  if (className) node.className = className;
  if (tag === 'div' && !className.includes('card') && !className.includes('cat-entry')) node.tabIndex = 0;
  node.textContent = id;
  place(node, rect);
  parent.append(node);
  return node;
}

/**
 * Sidebar with two section buttons and three categories; a toolbar with a search field and a
 * button; a grid of 2 rows × 3 cards.
 */
function browseLike(): void {
  const sidebar = document.createElement('aside');
  sidebar.className = 'sidebar';
  const toolbar = document.createElement('header');
  toolbar.className = 'toolbar';
  const grid = document.createElement('div');
  grid.className = 'grid';
  document.body.append(sidebar, toolbar, grid);
  element('button', 'live', [0, 0, 200, 40], sidebar, 'section-button');
  element('button', 'vod', [0, 50, 200, 40], sidebar, 'section-button active');
  const list = document.createElement('div');
  list.className = 'category-list';
  sidebar.append(list);
  for (const [index, id] of ['all', 'c1', 'c2'].entries()) {
    const entry = element('div', `cat-${id}`, [0, 120 + index * 40, 200, 36], list, 'cat-entry');
    entry.dataset.id = id;
    entry.tabIndex = 0;
  }
  const search = element('input', 'search', [250, 0, 300, 40], toolbar);
  (search as HTMLInputElement).type = 'search';
  element('button', 'settings', [600, 0, 100, 40], toolbar);
  for (let row = 0; row < 2; row++)
    for (let column = 0; column < 3; column++) {
      const card = element(
        'div',
        `card-${row}${column}`,
        [250 + column * 120, 100 + row * 160, 100, 150],
        grid,
        'card',
      );
      card.tabIndex = 0;
    }
}

beforeEach(() => {
  HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
    const [left, top, width, height] = boxes.get(this) ?? [0, 0, 0, 0];
    return { left, top, width, height, right: left + width, bottom: top + height, x: left, y: top } as DOMRect;
  };
  HTMLElement.prototype.scrollIntoView = () => undefined;
  document.body.replaceChildren();
  document.documentElement.className = '';
  clock = new ManualClock();
  engine = new FocusEngine({ clock, userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
  browseLike();
});

afterEach(() => {
  engine.dispose();
  HTMLElement.prototype.getBoundingClientRect = realRect;
  for (const name of Object.keys(hooks)) if (name.startsWith('__tv')) delete (hooks as Record<string, unknown>)[name];
});

describe('dormant until the first arrow', () => {
  it('leaves Enter alone while dormant; the first arrow turns the mode on and focuses the active section', async () => {
    expect(key('keydown', 'Enter').defaultPrevented).toBe(false);
    expect(document.documentElement.classList.contains('tv-mode')).toBe(false);
    await press('ArrowDown');
    expect(document.documentElement.classList.contains('tv-mode')).toBe(true);
    expect(focused()).toBe('vod');
  });
});

describe('zones', () => {
  it('Left from a grid row enters the sidebar on its last control; Right comes back to the content', async () => {
    engine.focusRequest('card-10');
    await press('ArrowLeft');
    await press('ArrowLeft');
    expect(focused()).toBe('vod');
    await press('ArrowUp');
    expect(focused()).toBe('live');
    await press('ArrowRight');
    expect(focused()).toMatch(/^card-/);
    engine.focusRequest('card-12');
    await press('ArrowLeft');
    await press('ArrowLeft');
    await press('ArrowLeft');
    expect(focused()).toBe('live');
  });

  it('Down never leaves the content at the bottom row; Up from the top row enters the top bar', async () => {
    engine.focusRequest('card-11');
    await press('ArrowDown');
    await press('ArrowDown');
    expect(focused()).toBe('card-11');
    await press('ArrowUp');
    await press('ArrowUp');
    expect(['search', 'settings']).toContain(focused());
  });

  it('a category is not remembered as the sidebar control, and focusing one expands the list', async () => {
    engine.focusRequest('vod');
    await press('ArrowDown');
    expect(focused()).toBe('cat-all');
    expect(document.documentElement.classList.contains('tv-cats-expanded')).toBe(true);
    await press('ArrowRight');
    expect(document.documentElement.classList.contains('tv-cats-expanded')).toBe(false);
    await press('ArrowLeft');
    expect(focused()).toBe('vod');
  });

  it('passing over the search field marks it without input focus; OK gives it focus', async () => {
    engine.focusRequest('card-00');
    await press('ArrowUp');
    expect(focused()).toBe('search');
    expect(document.activeElement?.id).not.toBe('search');
    key('keydown', 'Enter');
    key('keyup', 'Enter');
    expect(document.activeElement?.id).toBe('search');
  });
});

describe('traps', () => {
  it('an open panel takes the next arrow, keeps the focus inside, Back presses its Cancel and the focus returns', async () => {
    engine.focusRequest('card-01');
    const backdrop = document.createElement('div');
    backdrop.dataset.modal = '1';
    place(backdrop, [0, 0, 800, 600]);
    const option = element('button', 'option', [300, 200, 200, 40], backdrop);
    const cancel = element('button', 'cancel', [300, 250, 200, 40], backdrop, 'popup-cancel');
    cancel.addEventListener('click', () => backdrop.remove());
    document.body.append(backdrop);
    await press('ArrowRight');
    expect(focused()).toBe('option');
    await press('ArrowDown');
    await press('ArrowDown');
    await press('ArrowLeft');
    expect(focused()).toBe('cancel');
    expect(option.isConnected).toBe(true);
    key('keydown', 'Backspace');
    await Promise.resolve();
    clock.nextFrame();
    expect(backdrop.isConnected).toBe(false);
    expect(focused()).toBe('card-01');
  });

  it('a panel that handles Back itself gets it first; without a closing control it is sent an Escape', () => {
    const panel = document.createElement('div');
    panel.dataset.focusTrap = '';
    place(panel, [0, 0, 400, 400]);
    element('button', 'inside', [10, 10, 100, 40], panel);
    document.body.append(panel);
    engine.focusRequest('inside');
    const escapes = vi.fn();
    document.addEventListener('keydown', (event) => event.key === 'Escape' && escapes());
    engine.back();
    expect(escapes).toHaveBeenCalledTimes(1);
    panel.addEventListener('tvback', (event) => {
      event.preventDefault();
      panel.remove();
    });
    engine.back();
    expect(panel.isConnected).toBe(false);
    expect(escapes).toHaveBeenCalledTimes(1);
  });
});

describe('held arrows', () => {
  it('coalesces presses within a frame into one move in the latest direction', async () => {
    engine.focusRequest('card-00');
    for (let index = 0; index < 5; index++) key('keydown', 'ArrowRight', index > 0);
    key('keydown', 'ArrowDown', true);
    clock.nextFrame();
    expect(focused()).toBe('card-10');
    clock.nextFrame();
    expect(focused()).toBe('card-10');
  });
});

describe('OK', () => {
  it('a short press clicks; a 550 ms hold calls the hold hook once and swallows the click', () => {
    const card = document.getElementById('card-00')!;
    const clicks = vi.fn();
    card.addEventListener('click', clicks);
    const held = vi.fn(() => true);
    hooks.__tvLongPress = held;
    engine.focusRequest(card);
    key('keydown', 'Enter');
    clock.advance(HOLD_MS - 1);
    key('keyup', 'Enter');
    expect(clicks).toHaveBeenCalledTimes(1);
    expect(held).not.toHaveBeenCalled();
    key('keydown', 'Enter');
    clock.advance(300);
    key('keydown', 'Enter', true);
    clock.advance(250);
    key('keydown', 'Enter', true);
    key('keyup', 'Enter');
    expect(held).toHaveBeenCalledTimes(1);
    expect(held).toHaveBeenCalledWith(card);
    expect(clicks).toHaveBeenCalledTimes(1);
  });

  it('holding OK on a category enters reorder mode: Up/Down move it, OK stores the order once', async () => {
    const moves: string[] = [];
    const commit = vi.fn();
    hooks.__tvMoveCat = (id, direction) => {
      moves.push(`${id} ${direction}`);
      return document.querySelector(`[data-id="${id}"]`);
    };
    hooks.__tvCommitCatOrder = commit;
    engine.focusRequest('cat-c1');
    key('keydown', 'Enter');
    clock.advance(HOLD_MS);
    key('keyup', 'Enter');
    expect(engine.reorderId).toBe('c1');
    expect(document.getElementById('cat-c1')!.classList.contains('tv-reorder')).toBe(true);
    await press('ArrowDown');
    await press('ArrowUp');
    expect(commit).not.toHaveBeenCalled();
    key('keydown', 'Enter');
    key('keyup', 'Enter');
    expect(moves).toEqual(['c1 down', 'c1 up']);
    expect(commit).toHaveBeenCalledTimes(1);
    expect(engine.reorderId).toBeNull();
    expect(document.querySelector('.tv-reorder')).toBeNull();
  });

  it('a failing hold hook is ignored', () => {
    hooks.__tvLongPress = () => {
      throw new Error('broken');
    };
    engine.focusRequest('card-00');
    key('keydown', 'Enter');
    expect(() => clock.advance(HOLD_MS)).not.toThrow();
  });
});

describe('a screen that changes under the focus', () => {
  it('a removed card hands the focus to the card now in its place, never a detached one', async () => {
    engine.focusRequest('card-01');
    const removed = document.getElementById('card-01')!;
    const next = document.getElementById('card-02')!;
    removed.remove();
    place(next, [370, 100, 100, 150]);
    await Promise.resolve();
    clock.nextFrame();
    expect(engine.current).toBe(next);
    expect(engine.current?.isConnected).toBe(true);
  });

  it('Back empties a filled search box first, then goes from the content to the active section button', async () => {
    place(document.querySelector('.toolbar')!, [240, 0, 600, 50]);
    const search = document.getElementById('search') as HTMLInputElement;
    const searched: string[] = [];
    search.addEventListener('input', () => searched.push(search.value));
    engine.focusRequest('card-12');
    search.value = 'news';
    key('keydown', 'Backspace');
    expect(searched).toEqual(['']);
    expect(focused()).toBe('card-12');
    key('keydown', 'Backspace');
    expect(focused()).toBe('vod');
    expect(engine.back()).toBe(true);
    expect(focused()).toBe('vod');
  });
});

describe('kept candidate boxes', () => {
  /** Places the cards of `browseLike` by their index in the grid (row × 3 + column). */
  function placeCards(at: (index: number) => Rect): void {
    for (let row = 0; row < 2; row++)
      for (let column = 0; column < 3; column++)
        place(document.getElementById(`card-${row}${column}`)!, at(row * 3 + column));
  }

  it('follow a scrolled container between presses of a held key', async () => {
    const grid = document.querySelector<HTMLElement>('.grid')!;
    grid.style.overflowY = 'auto';
    let scrolledPx = 0;
    Object.defineProperty(grid, 'scrollTop', { get: () => scrolledPx });
    engine.focusRequest('card-00');
    await press('ArrowDown');
    await press('ArrowRight');
    expect(focused()).toBe('card-11');
    // The grid scrolls its first row up by 160 px: the cards move without any change to the page.
    scrolledPx = 160;
    placeCards((index) => [250 + (index % 3) * 120, 100 + Math.floor(index / 3) * 160 - 160, 100, 150]);
    await press('ArrowUp');
    expect(focused()).toBe('card-01');
  });

  it('are dropped when the cards are laid out anew under the focus (a class change, or cards replaced)', async () => {
    const grid = document.querySelector<HTMLElement>('.grid')!;
    engine.focusRequest('card-00');
    await press('ArrowRight');
    expect(focused()).toBe('card-01');
    // The grid turns into a list in the same task as the next move: one card a line.
    grid.classList.add('list-view');
    placeCards((index) => [250, 100 + index * 160, 100, 150]);
    engine.runMove('down');
    expect(focused()).toBe('card-02');
    // A search re-renders the list under the held key: new cards where the old ones were.
    const fresh = [0, 1, 2].map((index) => {
      const card = document.createElement('div');
      card.className = 'card';
      card.tabIndex = 0;
      card.id = `new-${index}`;
      place(card, [250, 100 + index * 160, 100, 150]);
      return card;
    });
    grid.replaceChildren(...fresh);
    await press('ArrowUp');
    expect(engine.current?.isConnected).toBe(true);
    await press('ArrowDown');
    await press('ArrowDown');
    expect(focused()).toBe('new-2');
  });

  it('are collected as the key goes down, and a change made before the frame of the move still counts', () => {
    engine.focusRequest('card-00');
    key('keydown', 'ArrowDown');
    // The card below is hidden between the key and the frame that moves.
    document.getElementById('card-10')!.hidden = true;
    clock.nextFrame();
    expect(focused()).toBe('card-11');
  });

  it('controls added inside a row that contains its layout are found; a row that changed its box renews the rest', async () => {
    const rows = document.createElement('div');
    document.body.append(rows);
    const row = (top: number) => {
      const node = document.createElement('div');
      node.style.contain = 'layout';
      place(node, [240, top, 600, 50]);
      rows.append(node);
      return node;
    };
    const first = row(500);
    const second = row(560);
    element('button', 'p1', [250, 505, 100, 40], first);
    engine.focusRequest('p1');
    await press('ArrowDown');
    expect(focused()).toBe('p1');
    // The second row fills in: nothing outside it moved.
    element('button', 'q', [250, 565, 100, 40], second);
    const r = element('button', 'r', [490, 565, 100, 40], second);
    await press('ArrowDown');
    expect(focused()).toBe('q');
    await press('ArrowUp');
    // The first row grows and pushes the second one down: r is no longer the nearest to the right.
    place(first, [240, 500, 600, 150]);
    place(second, [240, 660, 600, 50]);
    place(document.getElementById('q')!, [250, 665, 100, 40]);
    place(r, [490, 665, 100, 40]);
    element('button', 'p3', [490, 600, 100, 40], first);
    await press('ArrowRight');
    expect(focused()).toBe('p3');
  });

  it('cards appended where nothing contains the layout are found, and an append that moved the earlier cards renews their boxes', async () => {
    const grid = document.querySelector<HTMLElement>('.grid')!;
    const card = (id: string, rect: Rect) => element('div', id, rect, grid, 'card');
    engine.focusRequest('card-00');
    await press('ArrowRight');
    expect(focused()).toBe('card-01');
    // A page of cards appended below the others.
    for (let column = 0; column < 3; column++) card(`new-${column}`, [250 + column * 120, 420, 100, 150]);
    await press('ArrowDown');
    await press('ArrowDown');
    expect(focused()).toBe('new-1');
    engine.focusRequest('card-01');
    // The next card appended narrows the grid to two columns (a scroll bar showed): the kept
    // boxes would put card-11 below card-01.
    const cards = [...grid.children];
    card('late', [0, 0, 100, 150]);
    for (const [index, each] of [...cards, grid.lastElementChild!].entries())
      place(each, [250 + (index % 2) * 120, 100 + Math.floor(index / 2) * 160, 100, 150]);
    await press('ArrowDown');
    expect(focused()).toBe('card-10');
  });

  it('under a held key an old list serves past its lifetime while a fresh one is collected between frames', async () => {
    const late = document.getElementById('card-02')!;
    place(late, [0, 0, 0, 0]);
    engine.focusRequest('card-00');
    await press('ArrowRight');
    expect(focused()).toBe('card-01');
    // card-02 is laid out without any change the page reports (an image arriving, say).
    place(late, [490, 100, 100, 150]);
    for (let pressed = 0; pressed < 6; pressed++) {
      clock.time += 100;
      await press('ArrowDown');
      await press('ArrowUp');
    }
    expect(focused()).toBe('card-01');
    // The steps of collecting run between frames; the next press takes the fresh list.
    clock.advance(0);
    await press('ArrowRight');
    expect(focused()).toBe('card-02');
  });
});

describe('rows that lay their content out only near the view', () => {
  /**
   * A guide below the browse page: a column of 18 channels and 18 rows of programmes of uneven
   * widths, each row laid out only near the view (content-visibility: auto), 60 px apart, so rows
   * from the 9th on lie below the 768 px window. One far programme is not displayed, another
   * disabled, a third never a stop.
   */
  function guideLike(): void {
    const channels = document.createElement('div');
    const rows = document.createElement('div');
    document.body.append(channels, rows);
    for (let index = 0; index < 18; index++) {
      const top = 300 + index * 60;
      element('button', `ch-${index}`, [240, top, 200, 56], channels);
      const row = document.createElement('div');
      row.style.setProperty('content-visibility', 'auto');
      place(row, [460, top, 2000, 56]);
      rows.append(row);
      let left = 460 - ((index * 37) % 150);
      for (let column = 0; left < 1400; column++) {
        const width = 120 + ((index * 53 + column * 71) % 210);
        element('button', `p-${index}-${column}`, [left, top + 4, width - 4, 48], row);
        left += width;
      }
    }
    document.getElementById('p-14-1')!.style.display = 'none';
    (document.getElementById('p-16-0') as HTMLButtonElement).disabled = true;
    document.getElementById('p-15-1')!.dataset.focusSkip = '';
  }

  /**
   * guideLike with rows wide enough to hold every programme (measuring one row leaves the others
   * deferred), and a record of every control whose box is read.
   */
  function spiedGuide(): { programmesOf(rows: number[]): Element[]; measured: Set<Element>; restore(): void } {
    guideLike();
    for (let index = 0; index < 18; index++)
      place(document.getElementById(`p-${index}-0`)!.parentElement!, [0, 300 + index * 60, 2600, 56]);
    const measured = new Set<Element>();
    const placed = HTMLElement.prototype.getBoundingClientRect;
    HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
      measured.add(this);
      return placed.call(this);
    };
    return {
      programmesOf: (rows) =>
        [...document.querySelectorAll('[id^="p-"]')].filter((control) =>
          rows.includes(Number(control.id.split('-')[1])),
        ),
      measured,
      restore: () => (HTMLElement.prototype.getBoundingClientRect = placed),
    };
  }

  /**
   * Where one move in each direction goes from the channels and the first programmes of the
   * guide, the candidates collected anew from each of them.
   */
  function walk(): string[] {
    const moves: string[] = [];
    for (const start of document.querySelectorAll<HTMLElement>('[id^="ch-"], [id$="-0"], [id$="-2"]')) {
      window.dispatchEvent(new Event('resize'));
      for (const direction of ['up', 'down', 'left', 'right'] as const) {
        if (!engine.focusRequest(start)) continue;
        engine.runMove(direction);
        moves.push(`${start.id} ${direction} ${focused()}`);
      }
    }
    return moves;
  }

  it('go unmeasured while far out of the window, and every move lands where measuring them all would', () => {
    guideLike();
    const measured = new Set<Element>();
    const placed = HTMLElement.prototype.getBoundingClientRect;
    HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
      measured.add(this);
      return placed.call(this);
    };
    const farProgrammes = [...document.querySelectorAll('[id^="p-"]')].filter(
      (control) => Number(control.id.split('-')[1]) >= 9,
    );
    engine.focusRequest('ch-0');
    for (let index = 0; index < 12; index++) engine.runMove('down');
    expect(focused()).toBe('ch-12');
    engine.focusRequest('p-2-0');
    for (let index = 0; index < 3; index++) engine.runMove('right');
    expect(focused()).toBe('p-2-3');
    expect(farProgrammes.filter((control) => measured.has(control))).toEqual([]);

    const deferred = walk();
    engine.dispose();
    const height = window.innerHeight;
    // A window tall enough for the whole guide: every control is measured as it is collected.
    Object.defineProperty(window, 'innerHeight', { value: 100_000, configurable: true });
    try {
      engine = new FocusEngine({ clock, userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' });
      expect(walk()).toEqual(deferred);
    } finally {
      Object.defineProperty(window, 'innerHeight', { value: height, configurable: true });
    }
    // The walk went into the far rows, and past the programmes that are not candidates.
    expect(deferred).toContain('ch-14 right p-14-0');
    expect(deferred).toContain('p-14-2 left p-14-0');
    expect(deferred).toContain('ch-16 right p-16-1');
    expect(deferred).toContain('p-15-2 left p-15-0');
  });

  it('under a held key are measured between frames by the fresh list, not by a later press', async () => {
    guideLike();
    const row = [...document.querySelectorAll('[id^="p-12-"]')];
    engine.focusRequest('ch-12');
    await press('ArrowRight');
    expect(focused()).toBe('p-12-0');
    // The key is held past the list's lifetime: a fresh list is collected in steps meanwhile.
    for (let pressed = 0; pressed < 7; pressed++) {
      clock.time += 100;
      engine.focusRequest('ch-12');
      await press('ArrowRight');
    }
    clock.advance(0);
    const measured = new Set<Element>();
    const placed = HTMLElement.prototype.getBoundingClientRect;
    HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
      measured.add(this);
      return placed.call(this);
    };
    engine.focusRequest('ch-12');
    measured.clear();
    await press('ArrowRight');
    expect(focused()).toBe('p-12-0');
    // Only the focused programme, read from the page as every control focused lately is.
    expect(row.filter((control) => measured.has(control)).map((control) => control.id)).toEqual(['p-12-0']);
  });

  it('under a held key are measured by the fresh list only where a search needed them, even while it is collected', async () => {
    const { programmesOf, measured, restore } = spiedGuide();
    try {
      let passed = '';
      for (let pressed = 0; pressed < 6; pressed++) {
        if (pressed > 0) clock.time += 100;
        engine.focusRequest('p-7-0');
        await press('ArrowDown');
        passed = focused()!;
      }
      expect(passed).toMatch(/^p-8-/);
      // Past the list's lifetime: a fresh list starts collecting, and before its steps run a
      // search of the kept list needs another far row.
      clock.time += 100;
      engine.focusRequest('p-9-0');
      await press('ArrowDown');
      const target = focused()!;
      expect(target).toMatch(/^p-10-/);
      measured.clear();
      clock.advance(0);
      expect(programmesOf([12, 13, 14, 15, 16, 17]).filter((control) => measured.has(control))).toEqual([]);
      clock.time += 100;
      engine.focusRequest('p-9-0');
      measured.clear();
      await press('ArrowDown');
      expect(focused()).toBe(target);
      // The fresh list serves with both rows measured: only the programmes focused lately are
      // read, as every such control is.
      expect(
        programmesOf([8, 10])
          .filter((control) => measured.has(control))
          .map((control) => control.id),
      ).toEqual([passed, target]);
    } finally {
      restore();
    }
  });

  it('a search at the end of a row that would measure far rows past a frame is cut short, and the press lands frames later where measuring them all would', async () => {
    // One programme a row, but a second one in far rows 14 and 15: from the end of row 1, Right
    // has nothing in view and reaches row 14; a move made twice would go on to row 15.
    const rows = document.createElement('div');
    document.body.append(rows);
    for (let index = 0; index < 18; index++) {
      const top = 300 + index * 60;
      const row = document.createElement('div');
      row.style.setProperty('content-visibility', 'auto');
      place(row, [0, top, 2600, 56]);
      rows.append(row);
      element('button', `p-${index}-0`, [460, top + 4, 796, 48], row);
      if (index === 14) element('button', 'p-14-1', [1300, top + 4, 296, 48], row);
      if (index === 15) element('button', 'p-15-1', [1900, top + 4, 296, 48], row);
    }
    // Each far programme takes 3 ms to lay out and measure.
    const placed = HTMLElement.prototype.getBoundingClientRect;
    HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
      if (/^p-(9|1\d)-/.test(this.id)) clock.time += 3;
      return placed.call(this);
    };
    try {
      engine.focusRequest('p-1-0');
      key('keydown', 'ArrowRight');
      key('keyup', 'ArrowRight');
      clock.nextFrame();
      expect(focused()).toBe('p-1-0');
      let frames = 1;
      for (; frames < 20 && focused() === 'p-1-0'; frames++) clock.nextFrame();
      expect(focused()).toBe('p-14-1');
      expect(frames).toBeGreaterThan(2);
      for (let more = 0; more < 5; more++) clock.nextFrame();
      clock.advance(0);
      clock.nextFrame();
      expect(focused()).toBe('p-14-1');
    } finally {
      HTMLElement.prototype.getBoundingClientRect = placed;
    }
  });

  it('under a held Left or Right key are measured between frames, as a search at the end of a row needs them all', async () => {
    const { programmesOf, measured, restore } = spiedGuide();
    try {
      // Those that can never be candidates are turned away unread.
      const far = programmesOf([8, 9, 10, 11, 12, 13, 14, 15, 16, 17]).filter(
        (control) => !control.matches('[data-focus-skip], :disabled'),
      );
      engine.focusRequest('p-2-0');
      await press('ArrowDown');
      measured.clear();
      clock.advance(0);
      expect(far.filter((control) => measured.has(control))).toEqual([]);
      await press('ArrowRight');
      clock.advance(0);
      expect(far.filter((control) => !measured.has(control))).toEqual([]);
    } finally {
      restore();
    }
  });
});
