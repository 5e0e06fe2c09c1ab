// The entries of the toolbar's "⚙️ Settings" popup: a table features add their entry to.
// Page thread only.
import { OrderedTable, type TableEntry } from '../tables/OrderedTable';
import type { BrowseScreen } from './BrowseScreen';

export interface SettingsEntry extends TableEntry {
  label: string;
  /** Shown only when this answers true (always when absent). */
  visible?(screen: BrowseScreen): boolean;
  run(screen: BrowseScreen): void;
}

const ENTRIES = new OrderedTable<SettingsEntry>();

export function registerSettingsEntry(entry: SettingsEntry): void {
  ENTRIES.add(entry);
}

export function settingsEntries(screen: BrowseScreen): SettingsEntry[] {
  return ENTRIES.list().filter((entry) => entry.visible?.(screen) ?? true);
}
