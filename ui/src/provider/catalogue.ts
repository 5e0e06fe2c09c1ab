// Catalogue loading with its two caches: a memory cache for the life of the page (what makes
// moving between categories instant) and the one-hour `pc_` entries of the settings store (best
// effort: whole sections rarely fit). Replies are cached under the section and category that
// asked for them, whatever the viewer opened meanwhile; deciding whether to draw a reply is the
// screen's business.
import { settings, type KeyValueStore } from '../store/store';
import { regionTokens, sortCatalogue } from './sorting';
import { ALL_CATEGORIES, XtreamClient, type CallOptions } from './xtream';
import type { CatalogueItem, CatalogueSection, CategoryRecord } from './types';

/** Settings-store cache names (each stored as `pc_<name>`). */
export function categoriesCacheName(section: CatalogueSection): string {
  return `cats_${section}`;
}

export function itemsCacheName(section: CatalogueSection, categoryId: string): string {
  return `${section}_${categoryId}_v2`;
}

export interface CategoriesResult {
  categories: CategoryRecord[];
  /** Where the list came from; 'failed' means the provider call failed and nothing was cached. */
  source: 'cache' | 'provider' | 'failed';
  /** Settles when the background refresh of a cached list has finished (or failed). */
  refreshed: Promise<void>;
}

/**
 * Loads categories and items of one provider for one page. Runs on the page's thread; owns its
 * memory cache; shares requests for the same list that are under way.
 */
export class CatalogueLoader {
  private readonly memory = new Map<string, CatalogueItem[]>();
  private readonly pending = new Map<string, Promise<CatalogueItem[]>>();

  constructor(
    readonly client: XtreamClient = new XtreamClient(),
    private readonly store: KeyValueStore = settings,
    private readonly tokens: () => string[] = () => regionTokens(store),
  ) {}

  /** The cached category list of a section when it holds at least one category. */
  cachedCategories(section: CatalogueSection): CategoryRecord[] | undefined {
    const cached = this.store.pcGet<unknown>(categoriesCacheName(section));
    return Array.isArray(cached) && cached.length > 0 ? (cached as CategoryRecord[]) : undefined;
  }

  /**
   * Categories from the cache at once (refreshed in the background for next time), else from the
   * provider. An empty reply is shown but never cached. Never rejects.
   */
  async loadCategories(section: CatalogueSection, options: CallOptions = {}): Promise<CategoriesResult> {
    const cached = this.cachedCategories(section);
    if (cached) {
      const refreshed = this.client
        .categories(section, options)
        .then((reply) => {
          if (reply.length > 0) this.store.pcSet(categoriesCacheName(section), reply);
        })
        .catch(() => undefined);
      return { categories: cached, source: 'cache', refreshed };
    }
    try {
      const reply = await this.client.categories(section, options);
      if (reply.length > 0) this.store.pcSet(categoriesCacheName(section), reply);
      return { categories: reply, source: 'provider', refreshed: Promise.resolve() };
    } catch {
      return { categories: [], source: 'failed', refreshed: Promise.resolve() };
    }
  }

  /** The sorted list when the memory cache holds it. */
  memoryItems(section: CatalogueSection, categoryId: string): CatalogueItem[] | undefined {
    return this.memory.get(memoryKey(section, categoryId));
  }

  /** True when the list can be shown without a provider call (so no loading indicator). */
  hasCachedItems(section: CatalogueSection, categoryId: string): boolean {
    return this.memory.has(memoryKey(section, categoryId)) || this.storedItems(section, categoryId) !== undefined;
  }

  /**
   * Items of a category (ALL_CATEGORIES for the whole section), sorted for display: memory cache,
   * else the settings-store cache, else the provider (whose reply is cached unsorted). Rejects with
   * a ProviderError when the provider call fails.
   */
  loadItems(section: CatalogueSection, categoryId: string, options: CallOptions = {}): Promise<CatalogueItem[]> {
    const key = memoryKey(section, categoryId);
    const held = this.memory.get(key);
    if (held) return Promise.resolve(held);
    const stored = this.storedItems(section, categoryId);
    if (stored) return Promise.resolve(this.hold(section, categoryId, sortCatalogue(section, stored, this.tokens())));
    const running = this.pending.get(key);
    if (running) return running;
    const request = this.client
      .streams(section, categoryId, options)
      .then((reply) => {
        this.store.pcSet(itemsCacheName(section, categoryId), reply);
        return this.hold(section, categoryId, sortCatalogue(section, reply, this.tokens()));
      })
      .finally(() => this.pending.delete(key));
    this.pending.set(key, request);
    return request;
  }

  /** Keeps an already sorted list (e.g. a whole section fetched in the background). */
  hold(section: CatalogueSection, categoryId: string, sortedItems: CatalogueItem[]): CatalogueItem[] {
    this.memory.set(memoryKey(section, categoryId), sortedItems);
    return sortedItems;
  }

  /** Drops both caches of one list, as "Retry" does. */
  forgetItems(section: CatalogueSection, categoryId: string): void {
    this.memory.delete(memoryKey(section, categoryId));
    this.store.remove(`pc_${itemsCacheName(section, categoryId)}`);
  }

  /** Empties the memory cache (new region tokens change every order). */
  clearMemory(): void {
    this.memory.clear();
  }

  private storedItems(section: CatalogueSection, categoryId: string): CatalogueItem[] | undefined {
    const cached = this.store.pcGet<unknown>(itemsCacheName(section, categoryId));
    return Array.isArray(cached) && cached.length > 0 ? (cached as CatalogueItem[]) : undefined;
  }
}

export { ALL_CATEGORIES };

function memoryKey(section: CatalogueSection, categoryId: string): string {
  return `${section}_${categoryId}`;
}
