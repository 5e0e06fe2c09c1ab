// Search in the open section: the 250 ms pause, the whole-section list fetched once, the stored
// text and results that survive the trip to the player screen, and their restore.
import { ensureM3U } from '../provider/m3uSource';
import type { CatalogueItem, CatalogueSection } from '../provider/types';
import { ALL_CATEGORIES } from '../provider/xtream';
import { session } from '../store/store';
import type { BrowseScreen } from './BrowseScreen';
import {
  categoryNameMap,
  channelSearch,
  nameSearch,
  noProgrammeTitles,
  SEARCH_PAUSE_MS,
  STORED_RESULTS,
  type UpcomingTitles,
} from './searchLists';
import { isProviderSection } from './sections';

/** Channel search by programme: the guide that knows what channels show, when there is one. */
export interface ProgrammeSource {
  /** Resolves once the guide is loaded (never rejects). */
  ready(): Promise<void>;
  upcoming: UpcomingTitles;
  /** A non-empty channel search is about to show its results. */
  searched(): void;
  /** The channel search was emptied. */
  emptied(): void;
}

export class SectionSearch {
  private timer: ReturnType<typeof setTimeout> | null = null;
  programmes: ProgrammeSource | null = null;

  constructor(private readonly screen: BrowseScreen) {}

  /** Runs on every change of the search field. */
  search(text: string): void {
    const section = this.screen.section;
    if (text.trim() !== '') session.set(`nav_q_${section}`, text);
    else session.remove(`nav_q_${section}`);
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.screen.section === section) void this.run(text.toLowerCase().trim());
    }, SEARCH_PAUSE_MS);
  }

  private storeResults(query: string, results: readonly CatalogueItem[]): void {
    if (query === '') session.remove(`nav_qres_${this.screen.section}`);
    else session.setJson(`nav_qres_${this.screen.section}`, results.slice(0, STORED_RESULTS));
  }

  async run(query: string): Promise<void> {
    const section = this.screen.section;
    const generation = this.screen.listGeneration;
    const stillHere = () =>
      this.screen.section === section &&
      this.screen.listGeneration === generation &&
      this.screen.layout.search.value.toLowerCase().trim() === query;
    if (section === 'live') {
      if (query === '') {
        this.storeResults('', []);
        this.programmes?.emptied();
        this.screen.render(this.screen.openList);
        return;
      }
      const channels = await this.searchable(section, stillHere);
      if (!stillHere()) return;
      const programmes = this.programmes;
      if (programmes) {
        await programmes.ready();
        if (!stillHere()) return;
      }
      const categories = this.screen.categoryRecords.get('live') ?? [];
      const results = this.screen.visibleItems(
        channelSearch(channels, query, categoryNameMap(categories), programmes?.upcoming ?? noProgrammeTitles),
      );
      this.storeResults(query, results);
      programmes?.searched();
      this.screen.render(results);
      return;
    }
    let list: readonly CatalogueItem[] = this.screen.openList;
    if (query !== '' && isProviderSection(section)) list = await this.searchable(section, stillHere);
    if (!stillHere()) return;
    const results = this.screen.visibleItems(nameSearch(list, query));
    this.storeResults(query, results);
    this.screen.render(results);
  }

  /** The whole section for search (loading indicator while fetched); the open list on failure. */
  private async searchable(section: CatalogueSection, stillHere: () => boolean): Promise<readonly CatalogueItem[]> {
    if (this.screen.isM3U) {
      try {
        return (await ensureM3U()).all;
      } catch {
        return this.screen.openList;
      }
    }
    const held = this.screen.loader.memoryItems(section, ALL_CATEGORIES);
    if (held) return held;
    this.screen.showLoading(true);
    try {
      return await this.screen.wholeSection(section);
    } catch {
      return this.screen.openList;
    } finally {
      if (stillHere()) this.screen.showLoading(false);
    }
  }

  /** Restores a section's stored search: its results at once, else the search again. */
  applyStored(): void {
    const text = session.get(`nav_q_${this.screen.section}`);
    if (text === null || text.trim() === '') return;
    this.screen.layout.search.value = text;
    const stored = session.getArray<CatalogueItem>(`nav_qres_${this.screen.section}`);
    if (stored.length > 0) this.screen.render(stored);
    else void this.run(text.toLowerCase().trim());
  }
}
