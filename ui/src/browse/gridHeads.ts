// Blocks a feature puts at the head of the grid on a fresh render (rows above the first page of
// cards), as a table the features add to. A head lives inside the grid element, so every fresh
// render, section switch and clear takes it away with the cards. Page thread only.
import type { CatalogueItem } from '../provider/types';
import { OrderedTable, type TableEntry } from '../tables/OrderedTable';
import type { BrowseScreen } from './BrowseScreen';

export interface GridHead extends TableEntry {
  /**
   * After the first page of `shown` is in the grid: the head's elements to put before the cards,
   * or null when it does not apply to this list.
   */
  draw(screen: BrowseScreen, shown: readonly CatalogueItem[]): HTMLElement[] | null;
}

const HEAD_TABLE = new OrderedTable<GridHead>();

export function registerGridHead(head: GridHead): void {
  HEAD_TABLE.add(head);
}

/** Puts the registered heads that apply before the grid's cards, in table order. */
export function drawGridHeads(screen: BrowseScreen, grid: HTMLElement, shown: readonly CatalogueItem[]): void {
  const elements: HTMLElement[] = [];
  for (const head of HEAD_TABLE.list()) elements.push(...(head.draw(screen, shown) ?? []));
  if (elements.length > 0) grid.prepend(...elements);
}
