// The order of a section's categories: the viewer's manual order first, then the rest by region
// tokens; moving a dragged group; stepping one entry with the remote; range selection.
import { regionSort } from '../provider/sorting';
import { idText, type CategoryRecord } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';

export function manualOrderKey(section: string): string {
  return `catOrder_${section}`;
}

/** The stored manual order of a section (ids as text); [] when none. */
export function readManualOrder(section: string, store: KeyValueStore = settings): string[] {
  return store
    .getArray<unknown>(manualOrderKey(section))
    .map(idText)
    .filter((id) => id !== '');
}

/**
 * Categories as the sidebar lists them: those named in the manual order (unknown ids skipped),
 * then every other category in region order by name.
 */
export function orderCategories(
  categories: readonly CategoryRecord[],
  manualOrder: readonly string[],
  tokens: readonly string[],
): CategoryRecord[] {
  if (manualOrder.length === 0) return [...regionSort(categories, 'category_name', tokens)];
  const byId = new Map<string, CategoryRecord>();
  for (const category of categories) {
    const id = idText(category.category_id);
    if (!byId.has(id)) byId.set(id, category);
  }
  const placed = new Set<string>();
  const ordered: CategoryRecord[] = [];
  for (const id of manualOrder) {
    const category = byId.get(id);
    if (category && !placed.has(id)) {
      placed.add(id);
      ordered.push(category);
    }
  }
  const rest = categories.filter((category) => !placed.has(idText(category.category_id)));
  return ordered.concat(regionSort(rest, 'category_name', tokens));
}

/**
 * Moves `dragged` (with the whole selection when it is selected) just before `target`, keeping
 * the group's relative order; the end when the target is gone. Null when nothing moves (the
 * target belongs to the group).
 */
export function moveGroup(
  ids: readonly string[],
  dragged: string,
  target: string,
  selection: ReadonlySet<string>,
): string[] | null {
  const group = selection.has(dragged) ? new Set(selection) : new Set([dragged]);
  if (group.has(target)) return null;
  const moving = ids.filter((id) => group.has(id));
  const rest = ids.filter((id) => !group.has(id));
  const at = rest.indexOf(target);
  if (at < 0) return rest.concat(moving);
  return [...rest.slice(0, at), ...moving, ...rest.slice(at)];
}

/** Swaps the entry with its neighbour one step up (-1) or down (+1); null beyond either end. */
export function stepCategory(ids: readonly string[], id: string, direction: -1 | 1): string[] | null {
  const at = ids.indexOf(id);
  const to = at + direction;
  if (at < 0 || to < 0 || to >= ids.length) return null;
  const moved = [...ids];
  moved[at] = ids[to]!;
  moved[to] = id;
  return moved;
}

export interface Selection {
  selected: Set<string>;
  anchor: string | null;
}

/** Ctrl-click: toggle the entry and make it the anchor. */
export function toggleSelection(selection: Selection, id: string): Selection {
  const selected = new Set(selection.selected);
  if (selected.has(id)) selected.delete(id);
  else selected.add(id);
  return { selected, anchor: id };
}

/**
 * Shift-click: adds everything between the anchor (else the open category) and the clicked entry;
 * with neither in the list, only the clicked entry is selected and becomes the anchor.
 */
export function rangeSelection(
  selection: Selection,
  ids: readonly string[],
  clicked: string,
  openCategory: string,
): Selection {
  let anchor: string | null = null;
  if (selection.anchor !== null && ids.includes(selection.anchor)) anchor = selection.anchor;
  else if (ids.includes(openCategory)) anchor = openCategory;
  if (anchor === null) return { selected: new Set([clicked]), anchor: clicked };
  const from = ids.indexOf(anchor);
  const to = ids.indexOf(clicked);
  if (to < 0) return selection;
  const selected = new Set(selection.selected);
  for (let index = Math.min(from, to); index <= Math.max(from, to); index++) selected.add(ids[index]!);
  return { selected, anchor };
}

/** Categories whose name contains the text, letter case ignored; all for an empty text. */
export function filterCategories(categories: readonly CategoryRecord[], text: string): CategoryRecord[] {
  const wanted = text.toLowerCase();
  if (wanted === '') return [...categories];
  return categories.filter((category) =>
    String(category.category_name ?? '')
      .toLowerCase()
      .includes(wanted),
  );
}

/** Items per category id. */
export function countByCategory(items: readonly { category_id?: unknown }[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const item of items) {
    const id = idText(item.category_id);
    counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  return counts;
}
