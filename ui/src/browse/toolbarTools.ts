// The browse screen's toolbar tools: a table that features add their tool to. The screen builds
// every registered tool once when it starts and lets each one update itself after every section
// or filter change. The search field sits at SEARCH_FIELD_ORDER among them. Page thread only.
import { OrderedTable, type TableEntry } from '../tables/OrderedTable';
import type { BrowseScreen } from './BrowseScreen';

export const SEARCH_FIELD_ORDER = 40;

export interface ToolbarTool extends TableEntry {
  /** Builds the tool's element (and wires its events) once, when the screen starts. */
  create(screen: BrowseScreen): HTMLElement;
  /** After every section switch and filter change: show, hide or mark the element. */
  update?(screen: BrowseScreen, element: HTMLElement): void;
}

const TOOL_TABLE = new OrderedTable<ToolbarTool>();

/** Adds (or replaces) a toolbar tool; takes effect for screens started afterwards. */
export function registerTool(tool: ToolbarTool): void {
  TOOL_TABLE.add(tool);
}

/** The tools of one screen, built and placed around its search field. */
export class MountedTools {
  private readonly mounted: Array<{ tool: ToolbarTool; element: HTMLElement }> = [];

  constructor(
    private readonly screen: BrowseScreen,
    toolbar: HTMLElement,
    searchField: HTMLElement,
  ) {
    for (const tool of TOOL_TABLE.list()) {
      const element = tool.create(screen);
      element.dataset.tool = tool.id;
      if (tool.order < SEARCH_FIELD_ORDER) toolbar.insertBefore(element, searchField);
      else toolbar.append(element);
      this.mounted.push({ tool, element });
    }
  }

  update(): void {
    for (const { tool, element } of this.mounted) tool.update?.(this.screen, element);
  }

  element(id: string): HTMLElement | null {
    return this.mounted.find((entry) => entry.tool.id === id)?.element ?? null;
  }
}
