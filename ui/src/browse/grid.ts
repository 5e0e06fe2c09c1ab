// The grid of cards: pages of 50 built into a detached fragment and appended in one step, the
// count line, and infinite loading (the next page when the end of the list is under 800 px away).
import type { CatalogueItem } from '../provider/types';
import { taskSoon } from './taskSoon';

export const PAGE_SIZE = 50;
export const LOAD_DISTANCE_PX = 800;

export type CardFactory = (item: CatalogueItem) => HTMLElement;

/**
 * Owns the grid element, the shown list and its page counter. Runs on the page's thread. The
 * hold (shared with the guide) stops loading while a scroll position is being restored.
 */
export class Grid {
  private items: readonly CatalogueItem[] = [];
  private pages = 0;
  private armed = false;
  private factory: CardFactory = () => document.createElement('div');
  held = false;

  constructor(
    readonly scroller: HTMLElement,
    readonly grid: HTMLElement,
    private readonly countLine: HTMLElement,
    private readonly emptyText = 'No items found.',
  ) {
    // A page of cards asked for by scrolling is built in a task of its own (see taskSoon).
    scroller.addEventListener(
      'scroll',
      taskSoon(() => this.check()),
      { passive: true },
    );
    window.addEventListener('resize', () => this.check());
  }

  get shown(): readonly CatalogueItem[] {
    return this.items;
  }

  get pageCount(): number {
    return this.pages;
  }

  /** A fresh render: clears the grid and shows the first page of `items`. */
  show(items: readonly CatalogueItem[], factory: CardFactory): void {
    this.items = items;
    this.factory = factory;
    this.pages = 0;
    this.armed = false;
    this.grid.replaceChildren();
    this.grid.hidden = false;
    this.setCount(items.length);
    if (items.length === 0) {
      this.grid.append(
        Object.assign(document.createElement('div'), { className: 'grid-empty', textContent: this.emptyText }),
      );
      return;
    }
    this.appendPage();
  }

  /** Stops infinite loading and clears the count line (explanations, errors). */
  stop(clearCount: 'keepCount' | 'clearCount' = 'keepCount'): void {
    this.armed = false;
    if (clearCount === 'clearCount') this.countLine.textContent = '';
  }

  clear(): void {
    this.items = [];
    this.pages = 0;
    this.armed = false;
    this.grid.replaceChildren();
    this.countLine.textContent = '';
  }

  setCount(count: number): void {
    this.countLine.textContent = `${count} ${count === 1 ? 'item' : 'items'}`;
  }

  /** Appends the next page and re-checks the distance to the end. */
  appendPage(): void {
    const start = this.pages * PAGE_SIZE;
    const end = Math.min(this.items.length, start + PAGE_SIZE);
    if (start >= end) {
      this.armed = false;
      return;
    }
    const fragment = document.createDocumentFragment();
    for (let index = start; index < end; index++) fragment.append(this.factory(this.items[index]!));
    this.grid.append(fragment);
    this.pages++;
    this.armed = end < this.items.length;
    if (this.armed) queueMicrotask(() => this.check());
  }

  /** Loads pages while armed, not held, visible and the end of the list is near. */
  check(): void {
    let guard = 0;
    while (this.armed && !this.held && guard++ < 1000) {
      const height = this.scroller.clientHeight;
      if (height <= 0) return;
      const remaining = this.scroller.scrollHeight - (this.scroller.scrollTop + height);
      if (remaining >= LOAD_DISTANCE_PX) return;
      const before = this.pages;
      this.appendPage();
      if (this.pages === before) return;
    }
  }

  /** Removes one card (a favourite removed in Favourites, a deleted History entry). */
  removeCard(card: HTMLElement, item: CatalogueItem): void {
    card.remove();
    const at = this.items.indexOf(item);
    if (at >= 0) {
      const rest = [...this.items];
      rest.splice(at, 1);
      this.items = rest;
      // Cards after the removed one shifted down by one within the pages already drawn.
      const drawn = Math.min(rest.length, this.pages * PAGE_SIZE);
      if (drawn > 0 && at < drawn && this.pages * PAGE_SIZE <= rest.length) {
        this.grid.append(this.factory(rest[this.pages * PAGE_SIZE - 1]!));
      }
    }
    this.setCount(this.items.length);
    if (this.items.length === 0) this.show([], this.factory);
  }
}
