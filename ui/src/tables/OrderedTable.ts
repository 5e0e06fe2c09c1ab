// A list that features add their entries to (sidebar sections, toolbar tools, overlay buttons,
// menu sections) instead of editing the screen that shows it. Entries keep ascending `order`;
// equal orders keep the order they were added in. Page thread only.

export interface TableEntry {
  /** Unique in its table; adding an entry with a known id replaces that entry. */
  id: string;
  /** Position: lower comes first. */
  order: number;
}

export class OrderedTable<T extends TableEntry> {
  private readonly entries: T[] = [];

  constructor(initial: readonly T[] = []) {
    for (const entry of initial) this.add(entry);
  }

  add(entry: T): void {
    this.remove(entry.id);
    const index = this.entries.findIndex((existing) => existing.order > entry.order);
    if (index < 0) this.entries.push(entry);
    else this.entries.splice(index, 0, entry);
  }

  remove(id: string): void {
    const index = this.entries.findIndex((existing) => existing.id === id);
    if (index >= 0) this.entries.splice(index, 1);
  }

  find(id: string): T | undefined {
    return this.entries.find((entry) => entry.id === id);
  }

  list(): readonly T[] {
    return this.entries;
  }
}
