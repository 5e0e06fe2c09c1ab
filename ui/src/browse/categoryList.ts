// The sidebar's category list: "All" first, counts, the name filter, Ctrl/Shift selection,
// dragging one category or a selected group, and the remote's one-step moves whose order is
// stored 350 ms after the last step.
import { idText, type CategoryRecord } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';
import {
  filterCategories,
  manualOrderKey,
  moveGroup,
  rangeSelection,
  stepCategory,
  toggleSelection,
  type Selection,
} from './categoryOrder';
import { el } from './dom';

export const STEP_STORE_DELAY_MS = 350;
export const ALL_ID = 'all';

export interface CategoryListEvents {
  open(categoryId: string): void;
}

export class CategoryList {
  private section = '';
  private categories: CategoryRecord[] = [];
  private openId = '';
  private counts = new Map<string, number>();
  private showCounts = false;
  private filterText = '';
  private selection: Selection = { selected: new Set(), anchor: null };
  private pendingStore: ReturnType<typeof setTimeout> | null = null;
  private dragging: { id: string; target: string | null } | null = null;

  constructor(
    private readonly list: HTMLElement,
    private readonly events: CategoryListEvents,
    private readonly store: KeyValueStore = settings,
  ) {
    document.addEventListener('pointermove', (event) => this.dragMove(event));
    document.addEventListener('pointerup', (event) => this.dragEnd(event));
  }

  /** Shows a plain list of fixed entries (the Favourites filter) without "All" or counts. */
  showFixed(entries: ReadonlyArray<{ id: string; label: string }>, openId: string): void {
    this.flush();
    this.section = '';
    this.categories = entries.map((entry) => ({ category_id: entry.id, category_name: entry.label }));
    this.openId = openId;
    this.showCounts = false;
    this.clearSelection();
    this.draw();
  }

  /** Shows a provider section's ordered categories with "All" first. */
  showSection(section: string, ordered: CategoryRecord[], openId: string, counts: Map<string, number>): void {
    if (section !== this.section) this.flush();
    this.section = section;
    this.categories = ordered;
    this.openId = openId;
    this.counts = counts;
    this.showCounts = true;
    this.draw();
  }

  clear(): void {
    this.flush();
    this.section = '';
    this.categories = [];
    this.list.replaceChildren();
  }

  get orderedIds(): string[] {
    return this.categories.map((category) => idText(category.category_id));
  }

  setOpen(id: string): void {
    this.openId = id;
    for (const entry of this.list.querySelectorAll<HTMLElement>('.cat-entry')) {
      entry.classList.toggle('active', entry.dataset.id === id);
    }
  }

  setCounts(counts: Map<string, number>): void {
    this.counts = counts;
    if (!this.showCounts) return;
    for (const entry of this.list.querySelectorAll<HTMLElement>('.cat-entry')) {
      const count = entry.querySelector('.cat-count');
      const known = entry.dataset.id === ALL_ID ? undefined : counts.get(entry.dataset.id ?? '');
      if (count) count.textContent = known === undefined ? '' : `(${known})`;
    }
  }

  setFilter(text: string): void {
    this.filterText = text;
    this.draw();
  }

  clearSelection(): void {
    this.selection = { selected: new Set(), anchor: null };
    for (const entry of this.list.querySelectorAll('.cat-entry.selected')) entry.classList.remove('selected');
  }

  /**
   * Moves a category one step (remote control); refused beyond either end and for "All". Only that
   * entry moves on screen, keeping its focus and marks; the order is stored a moment later.
   */
  step(id: string, direction: -1 | 1): boolean {
    if (this.section === '' || id === ALL_ID) return false;
    const moved = stepCategory(this.orderedIds, id, direction);
    if (!moved) return false;
    const byId = new Map(this.categories.map((category) => [idText(category.category_id), category]));
    this.categories = moved.map((each) => byId.get(each)!);
    const entry = this.list.querySelector<HTMLElement>(`.cat-entry[data-id="${CSS.escape(id)}"]`);
    const neighbour = direction < 0 ? entry?.previousElementSibling : entry?.nextElementSibling?.nextElementSibling;
    if (entry && neighbour !== undefined && !(neighbour as HTMLElement | null)?.classList.contains('cat-all')) {
      const focused = document.activeElement === entry;
      this.list.insertBefore(entry, neighbour ?? null);
      if (focused) entry.focus();
    }
    if (this.pendingStore !== null) clearTimeout(this.pendingStore);
    this.pendingStore = setTimeout(() => this.flush(), STEP_STORE_DELAY_MS);
    return true;
  }

  /** Writes a pending stepped order now (reorder mode ends, section switch, page left). */
  flush(): void {
    if (this.pendingStore === null) return;
    clearTimeout(this.pendingStore);
    this.pendingStore = null;
    if (this.section !== '') this.store.setJson(manualOrderKey(this.section), this.orderedIds);
  }

  private draw(): void {
    const fragment = document.createDocumentFragment();
    if (this.showCounts) fragment.append(this.entry(ALL_ID, 'All', 'cat-all'));
    for (const category of filterCategories(this.categories, this.filterText)) {
      fragment.append(this.entry(idText(category.category_id), String(category.category_name ?? ''), ''));
    }
    this.list.replaceChildren(fragment);
  }

  private entry(id: string, name: string, extraClass: string): HTMLElement {
    const entry = el('div', `cat-entry ${extraClass}`.trim(), { tabIndex: 0, title: name });
    entry.dataset.id = id;
    entry.classList.toggle('active', id === this.openId);
    entry.classList.toggle('selected', this.selection.selected.has(id));
    entry.append(el('span', 'cat-name', { textContent: name }));
    if (this.showCounts) {
      const count = id === ALL_ID ? undefined : this.counts.get(id);
      entry.append(el('span', 'cat-count', { textContent: count === undefined ? '' : `(${count})` }));
      if (id !== ALL_ID) {
        const handle = el('span', 'cat-handle', {
          textContent: '⋮⋮',
          title: 'Drag to reorder (a selected group moves together)',
        });
        handle.addEventListener('pointerdown', (event) => {
          event.preventDefault();
          event.stopPropagation();
          this.dragging = { id, target: null };
          entry.classList.add('dragging');
        });
        entry.append(handle);
      }
    }
    entry.addEventListener('click', (event) => this.clicked(id, event));
    entry.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && event.target === entry) this.clicked(id, event);
    });
    return entry;
  }

  private clicked(id: string, event: MouseEvent | KeyboardEvent): void {
    if (this.showCounts && id !== ALL_ID && (event.ctrlKey || event.metaKey)) {
      this.selection = toggleSelection(this.selection, id);
      this.markSelection();
      return;
    }
    if (this.showCounts && id !== ALL_ID && event.shiftKey) {
      this.selection = rangeSelection(this.selection, this.orderedIds, id, this.openId);
      this.markSelection();
      return;
    }
    this.clearSelection();
    this.events.open(id);
  }

  private markSelection(): void {
    for (const entry of this.list.querySelectorAll<HTMLElement>('.cat-entry')) {
      entry.classList.toggle('selected', this.selection.selected.has(entry.dataset.id ?? ''));
    }
  }

  private entryAt(x: number, y: number): HTMLElement | null {
    const hit = document.elementFromPoint(x, y);
    const entry = hit?.closest<HTMLElement>('.cat-entry');
    return entry && this.list.contains(entry) && !entry.classList.contains('cat-all') ? entry : null;
  }

  private dragMove(event: PointerEvent): void {
    if (!this.dragging) return;
    const entry = this.entryAt(event.clientX, event.clientY);
    const target = entry && entry.dataset.id !== this.dragging.id ? (entry.dataset.id ?? null) : null;
    if (target === this.dragging.target) return;
    this.dragging.target = target;
    for (const each of this.list.querySelectorAll<HTMLElement>('.cat-entry')) {
      each.classList.toggle('drop-target', each.dataset.id === target);
    }
  }

  private dragEnd(event: PointerEvent): void {
    if (!this.dragging) return;
    const { id } = this.dragging;
    this.dragging = null;
    for (const each of this.list.querySelectorAll('.dragging, .drop-target'))
      each.classList.remove('dragging', 'drop-target');
    const entry = this.entryAt(event.clientX, event.clientY);
    const target = entry?.dataset.id;
    if (!target || target === id) return;
    this.moveOnto(id, target);
  }

  /** Moves a category (with its selected group) before another and stores the order at once. */
  moveOnto(dragged: string, target: string): void {
    const moved = moveGroup(this.orderedIds, dragged, target, this.selection.selected);
    if (!moved) return;
    const byId = new Map(this.categories.map((category) => [idText(category.category_id), category]));
    this.categories = moved.map((id) => byId.get(id)!);
    this.store.setJson(manualOrderKey(this.section), moved);
    this.draw();
  }
}
