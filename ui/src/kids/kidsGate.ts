// What a kids profile may see on the browse screen: the allowed category sets per section, the
// live channel scan for general categories holding kids channels, the item test, and the order of
// the chosen languages. One gate per screen; page thread only. Every doubt hides: a set that is not
// built yet, a failed fetch, a profile without languages.
import { idText, type CatalogueItem, type CatalogueSection, type CategoryRecord } from '../provider/types';
import { ALL_CATEGORIES } from '../provider/xtream';
import { active, allowCategory, isKidChannel, langOk, langs, languageIndex, orderByLanguage } from './kidsFilter';

const SECTIONS: readonly CatalogueSection[] = ['live', 'vod', 'series'];

/** What the gate needs of the browse screen. */
export interface GateScreen {
  readonly isM3U: boolean;
  readonly section: string;
  loader: {
    cachedCategories(section: CatalogueSection): CategoryRecord[] | undefined;
    loadCategories(section: CatalogueSection): Promise<{ categories: CategoryRecord[]; source: string }>;
    memoryItems(section: CatalogueSection, categoryId: string): CatalogueItem[] | undefined;
  };
  wholeSection(section: CatalogueSection): Promise<CatalogueItem[]>;
}

/** The section an item belongs to: its own `_section`, else what its ids say, else `fallback`. */
export function itemSection(item: CatalogueItem, fallback: string): CatalogueSection {
  const own = item._section;
  if (own === 'live' || own === 'vod' || own === 'series') return own;
  if (fallback === 'live' || fallback === 'vod' || fallback === 'series') return fallback;
  if (idText(item.series_id) !== '') return 'series';
  return item.stream_type === 'movie' ? 'vod' : 'live';
}

/** Gate state in one text: a change means the sets must be built again. */
export function gateSignature(): string {
  return active() ? `kids:${langs().join(',')}` : 'open';
}

export class KidsGate {
  /** Pure kids categories per section; absent means "not built". */
  private readonly pure = new Map<CatalogueSection, Set<string>>();
  /** Language-matching general live categories that hold at least one kids channel. */
  private readonly mixed = new Set<string>();
  private readonly names = new Map<CatalogueSection, Map<string, string>>();
  private scanState: 'idle' | 'scanning' | 'done' = 'idle';
  private readonly byId = new WeakMap<readonly CatalogueItem[], Map<string, CatalogueItem>>();
  /** The gate state the sets were built for. */
  builtFor = gateSignature();

  constructor(private readonly screen: GateScreen) {}

  get active(): boolean {
    return active();
  }

  /** `kids ready`: a kids profile with at least one language. */
  get ready(): boolean {
    return active() && langs().length > 0;
  }

  /** Builds a section's allowed set from its category list. */
  buildSets(section: CatalogueSection, categories: readonly CategoryRecord[]): void {
    this.builtFor = gateSignature();
    if (!active()) {
      this.pure.delete(section);
      return;
    }
    const chosen = langs();
    const allowed = new Set<string>();
    if (chosen.length === 0) {
      this.mixed.clear();
      this.pure.set(section, allowed);
      return;
    }
    const names = new Map<string, string>();
    for (const category of categories) {
      const id = idText(category.category_id);
      names.set(id, String(category.category_name ?? ''));
      if (allowCategory(category.category_name)) allowed.add(id);
    }
    this.names.set(section, names);
    this.pure.set(section, allowed);
  }

  /** `category shown`: a pure kids category, or (live) a mixed one. */
  categoryShown(section: CatalogueSection, id: string): boolean {
    return (this.pure.get(section)?.has(id) ?? false) || (section === 'live' && this.mixed.has(id));
  }

  /** The category list a kids profile sees, in language order; the list itself otherwise. */
  categories(section: CatalogueSection, ordered: readonly CategoryRecord[]): readonly CategoryRecord[] {
    this.buildSets(section, ordered);
    if (!active()) return ordered;
    const chosen = langs();
    if (chosen.length === 0) return [];
    const shown = ordered.filter((category) => this.categoryShown(section, idText(category.category_id)));
    return orderByLanguage(shown, (category) => category.category_name, chosen);
  }

  /** The provider item behind a record that carries only its id (For You, history). */
  private providerItem(item: CatalogueItem, section: CatalogueSection): CatalogueItem | undefined {
    const list = this.screen.loader.memoryItems(section, ALL_CATEGORIES);
    if (!list) return undefined;
    let map = this.byId.get(list);
    if (!map) {
      map = new Map();
      for (const entry of list) map.set(idText(section === 'series' ? entry.series_id : entry.stream_id), entry);
      this.byId.set(list, map);
    }
    return map.get(idText(section === 'series' ? item.series_id : item.stream_id));
  }

  /** `item test`: may a kids profile see this item? Always true outside a kids profile. */
  allows(item: CatalogueItem, section: string = this.screen.section, chosen: readonly string[] = langs()): boolean {
    if (!active()) return true;
    if (chosen.length === 0) return false;
    const own = itemSection(item, section);
    let category = idText(item.category_id);
    if (category === '') category = idText(this.providerItem(item, own)?.category_id);
    if (own === 'live') {
      // The language gate holds for the channel too: a famous kids channel in another language stays hidden.
      if (!langOk(item.name, chosen)) return false;
      if (this.pure.get('live')?.has(category)) return true;
      return this.mixed.has(category) && isKidChannel(item.name);
    }
    return this.pure.get(own)?.has(category) ?? false;
  }

  /** The items a kids profile may see; in the order of their category's language when `order`. */
  items(list: readonly CatalogueItem[], section: string, order: boolean): readonly CatalogueItem[] {
    if (!active()) return list;
    const chosen = langs();
    if (chosen.length === 0) return [];
    const kept = list.filter((item) => this.allows(item, section, chosen));
    if (!order) return kept;
    const ranked = kept.map((item, position) => {
      const own = itemSection(item, section);
      const name = this.names.get(own)?.get(idText(item.category_id)) ?? item.name;
      return { item, position, rank: languageIndex(name, chosen) };
    });
    ranked.sort((left, right) => left.rank - right.rank || left.position - right.position);
    return ranked.map((entry) => entry.item);
  }

  /**
   * Initialise: the allowed sets of all three sections from the cached or fetched category lists
   * (playlists build theirs when their categories show). Never rejects.
   */
  async initialise(): Promise<void> {
    this.builtFor = gateSignature();
    if (!active()) {
      for (const section of SECTIONS) this.pure.delete(section);
      this.mixed.clear();
      return;
    }
    if (this.screen.isM3U) return;
    await Promise.all(
      SECTIONS.map(async (section) => {
        const cached = this.screen.loader.cachedCategories(section);
        if (cached) {
          this.buildSets(section, cached);
          return;
        }
        const result = await this.screen.loader.loadCategories(section);
        // A failed fetch leaves the set unbuilt: the section shows nothing.
        if (result.source !== 'failed') this.buildSets(section, result.categories);
      }),
    );
  }

  /**
   * Once per page: general live categories in a chosen language that hold kids channels become
   * "mixed" categories. Answers whether any was found. Never rejects.
   */
  async scanLive(categories: readonly CategoryRecord[]): Promise<boolean> {
    if (this.scanState !== 'idle' || !this.ready || this.screen.isM3U) return false;
    this.scanState = 'scanning';
    const chosen = langs();
    const marked = new Set<string>();
    for (const category of categories) {
      if (langOk(category.category_name, chosen)) marked.add(idText(category.category_id));
    }
    let channels: readonly CatalogueItem[];
    try {
      channels = this.screen.loader.memoryItems('live', ALL_CATEGORIES) ?? (await this.screen.wholeSection('live'));
    } catch {
      this.scanState = 'done';
      return false;
    }
    const pure = this.pure.get('live');
    for (const channel of channels) {
      const category = idText(channel.category_id);
      if (!marked.has(category) || pure?.has(category) || this.mixed.has(category)) continue;
      if (isKidChannel(channel.name) && langOk(channel.name, chosen)) this.mixed.add(category);
    }
    this.scanState = 'done';
    return this.mixed.size > 0;
  }
}
