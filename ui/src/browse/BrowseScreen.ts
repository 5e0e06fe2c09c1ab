// The browse screen: sections, categories, the grid, search, playing and coming back. Runs on the
// page's thread; every asynchronous step re-checks that the viewer is still on the list that
// started it (`listGeneration` counts list changes) before it draws anything.
import {
  favKey,
  favouritesList,
  isFav,
  readFavourites,
  sectionOf,
  togFav,
  FAVOURITE_FILTERS,
} from '../library/favourites';
import { addHist, deleteHistoryCard, historyView, readHistory, type HistoryFilter } from '../library/history';
import { lastIncompleteEp, lastWatchedEp } from '../library/progress';
import { isDirectAddress, ownPlayableAddress, storedCredentials } from '../provider/addresses';
import { CatalogueLoader } from '../provider/catalogue';
import { MAX_M3U_ENTRIES } from '../provider/m3u';
import { ensureM3U, forgetM3U, m3uUnavailable } from '../provider/m3uSource';
import { regionTokens, sortCatalogue } from '../provider/sorting';
import { idText, type CatalogueItem, type CatalogueSection, type CategoryRecord } from '../provider/types';
import { ALL_CATEGORIES, XtreamClient } from '../provider/xtream';
import { session, settings } from '../store/store';
import { buildCard, displayName, itemOfCard, refreshHearts } from './cards';
import { CategoryList } from './categoryList';
import { countByCategory, orderCategories, readManualOrder } from './categoryOrder';
import { EpisodePanel, clearEpReturn, takeEpReturn } from './episodes';
import { Grid } from './grid';
import { drawGridHeads } from './gridHeads';
import type { Layout } from './layout';
import { writeDirectRequest, writeLiveRequest, writeMovieRequest } from './playRequest';
import { seedCatalogue } from '../metadata/tmdb';
import { applicationHost } from '../player/hostPort';
import { preloadPlayback } from '../player/preload';
import { closePopup, showPopup } from './popup';
import './coreTools';
import { SectionSearch } from './sectionSearch';
import { MountedTools } from './toolbarTools';
import { isProviderSection, sectionInfo, type SectionName } from './sections';

/** Category marker before the category list has loaded. */
const FIRST_CATEGORY = '\u0000first';
const PREFETCH_DELAY_MS = 500;
const LOAD_FAILED = '⚠️ Could not load — check your connection or provider.';
// Digits grouped by hand ("2,000,000"): a number format would make the engine read megabytes of
// its locale data as the page starts, for this one line.
const MAX_ENTRIES_TEXT = String(MAX_M3U_ENTRIES).replace(/\B(?=(?:\d{3})+$)/g, ',');
const PLAYLIST_CUT = `This playlist lists more than ${MAX_ENTRIES_TEXT} channels; only the first ${MAX_ENTRIES_TEXT} are shown.`;

export type SourceType = 'xtream' | 'm3u';

/** Narrows what the viewer may see (a kids profile); without one everything shows. */
export interface ContentFilter {
  /** The categories shown of a section, from its ordered list. */
  categories(section: CatalogueSection, ordered: readonly CategoryRecord[]): readonly CategoryRecord[];
  /** The items shown of a list drawn in `section`. */
  items(list: readonly CatalogueItem[], section: SectionName): readonly CatalogueItem[];
  /** Whether a show's episode list may open. */
  allowsShow(show: CatalogueItem): boolean;
}

/** A view that draws the shown list instead of the grid when it claims the open section. */
export interface ListView {
  claims(screen: BrowseScreen): boolean;
  show(items: readonly CatalogueItem[]): void;
  hide(): void;
}

export class BrowseScreen {
  section: SectionName = 'live';
  categoryId = FIRST_CATEGORY;
  /** Items of the open category or view, before search. */
  openList: CatalogueItem[] = [];
  historyFilter: HistoryFilter = 'all';
  readonly loader: CatalogueLoader;
  readonly grid: Grid;
  readonly categories: CategoryList;
  readonly episodes: EpisodePanel;
  /** Counts list changes: an asynchronous step draws only while it is unchanged. */
  listGeneration = 0;
  private readonly counts = new Map<string, Map<string, number>>();
  readonly categoryRecords = new Map<string, CategoryRecord[]>();
  private readonly prefetching = new Set<string>();
  private readonly wholeRequests = new Map<string, Promise<CatalogueItem[]>>();
  readonly searcher: SectionSearch;
  readonly tools: MountedTools;
  /** Alternatives to the grid (the programme guide); the first that claims the section draws. */
  readonly listViews: ListView[] = [];
  /** The list drawn last (the open list, or search results). */
  shownList: readonly CatalogueItem[] = [];
  contentFilter: ContentFilter | null = null;

  constructor(
    readonly layout: Layout,
    readonly source: SourceType,
  ) {
    const client = new XtreamClient();
    this.loader = new CatalogueLoader(client);
    this.grid = new Grid(layout.scroller, layout.grid, layout.count);
    this.categories = new CategoryList(layout.categoryList, { open: (id) => this.openCategory(id) });
    this.episodes = new EpisodePanel({
      client,
      goToPlayer: () => this.goToPlayer(),
      favouriteChanged: (key, favourite) => this.favouriteChanged(key, favourite),
      holdShow: (show) => this.offerFavourite(show, null),
      allowsShow: (show) => this.contentFilter?.allowsShow(show) ?? true,
    });
    this.searcher = new SectionSearch(this);
    this.tools = new MountedTools(this, layout.toolbar, layout.search);
  }

  get isM3U(): boolean {
    return this.source === 'm3u';
  }

  showLoading(visible: boolean): void {
    this.layout.loading.hidden = !visible;
  }

  private showMessage(text: string | null, retry?: () => void): void {
    const box = this.layout.message;
    box.replaceChildren();
    box.hidden = text === null;
    if (text === null) return;
    box.append(text);
    if (retry) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'retry-button';
      button.textContent = '↺ Retry';
      button.addEventListener('click', retry);
      box.append(document.createElement('br'), button);
    }
  }

  /** Switches section; `byUser` when chosen from the sidebar. */
  switchSection(section: SectionName, category: string | null = null, byUser = false): void {
    if (byUser) {
      clearEpReturn();
      this.categories.flush();
    }
    closePopup();
    this.section = section;
    this.listGeneration++;
    const stored = settings.get(`nav_cat_${section}`);
    if (category !== null) this.categoryId = category;
    else if (section === 'favourites')
      this.categoryId = FAVOURITE_FILTERS.some((entry) => entry.id === stored) ? stored! : 'all';
    else if (section === 'history') this.categoryId = 'all';
    else this.categoryId = stored && stored !== ALL_CATEGORIES ? stored : FIRST_CATEGORY;
    this.grid.clear();
    // Nothing of the previous section may be searched or played while the new list loads or after it fails.
    this.openList = [];
    this.hideListViews();
    this.layout.scroller.scrollTop = 0;
    this.showMessage(null);
    settings.set('nav_section', section);
    if (this.categoryId !== FIRST_CATEGORY) settings.set(`nav_cat_${section}`, this.categoryId);
    if ((section === 'vod' || section === 'series') && !this.isM3U) this.schedulePrefetch(section);

    this.layout.title.textContent = sectionInfo(section).title;
    for (const [name, button] of this.layout.sectionButtons) button.classList.toggle('active', name === section);
    this.layout.search.value = session.get(`nav_q_${section}`) ?? '';
    this.layout.categoryFilter.value = '';
    this.categories.setFilter('');
    this.updateTools();

    if (this.isM3U && (section === 'vod' || section === 'series')) {
      this.categories.clear();
      m3uUnavailable(this.layout.message, sectionInfo(section).title, {
        hideLoading: () => this.showLoading(false),
        stopLoadingMore: () => this.grid.stop(),
        clearItemCount: () => this.grid.stop('clearCount'),
      });
      this.layout.message.hidden = false;
      return;
    }
    const open = sectionInfo(section).open;
    if (open) {
      open(this);
      return;
    }
    if (section === 'favourites') {
      this.categories.showFixed(FAVOURITE_FILTERS, this.categoryId);
      this.showFavourites();
      this.readySteps();
      return;
    }
    if (section === 'history') {
      this.historyFilter = 'all';
      this.categories.clear();
      this.tools.update();
      this.showHistory();
      this.readySteps();
      return;
    }
    if (isProviderSection(section)) void this.loadProviderSection(section, this.listGeneration);
  }

  private updateTools(): void {
    this.tools.update();
    const provider = isProviderSection(this.section);
    this.layout.regionButton.hidden = this.section !== 'live';
    this.layout.resetButton.disabled = !provider;
  }

  private async loadProviderSection(section: CatalogueSection, generation: number): Promise<void> {
    const category = this.categoryId === FIRST_CATEGORY ? null : this.categoryId;
    this.showLoading(category === null || !this.hasCachedList(section, category));
    const categories = await this.fetchCategories(section);
    if (generation !== this.listGeneration) return;
    this.showCategories(section, categories);
    await this.loadItems(section, this.categoryId, generation);
    if (generation === this.listGeneration) this.readySteps();
  }

  private hasCachedList(section: CatalogueSection, category: string): boolean {
    return this.isM3U ? false : this.loader.hasCachedItems(section, category);
  }

  private async fetchCategories(section: CatalogueSection): Promise<CategoryRecord[]> {
    if (this.isM3U) {
      try {
        const playlist = await ensureM3U();
        // The header may name a guide: the guide's tools show once the playlist is read.
        this.tools.update();
        const counts = new Map<string, number>();
        for (const [id, items] of Object.entries(playlist.items)) counts.set(id, items.length);
        this.counts.set(section, counts);
        return playlist.cats;
      } catch {
        return [];
      }
    }
    const result = await this.loader.loadCategories(section);
    if (result.source === 'failed' && this.categoryId === FIRST_CATEGORY) {
      // Without categories the remembered one still loads; with none remembered, the whole section.
      this.categoryId = ALL_CATEGORIES;
      settings.set(`nav_cat_${section}`, ALL_CATEGORIES);
    }
    return result.categories;
  }

  /** Orders and draws the category list; resolves "first category". */
  private showCategories(section: CatalogueSection, categories: CategoryRecord[]): void {
    this.categoryRecords.set(section, categories);
    let ordered = orderCategories(categories, readManualOrder(section), regionTokens());
    if (this.contentFilter) {
      const shown = this.contentFilter.categories(section, ordered);
      // A remembered category that is no longer shown gives way to the first one shown.
      if (shown !== ordered && !shown.some((category) => idText(category.category_id) === this.categoryId))
        this.categoryId = FIRST_CATEGORY;
      ordered = [...shown];
    }
    if (this.categoryId === FIRST_CATEGORY) {
      this.categoryId = ordered.length > 0 ? idText(ordered[0]!.category_id) : ALL_CATEGORIES;
      settings.set(`nav_cat_${section}`, this.categoryId);
    }
    this.categories.showSection(section, ordered, this.categoryId, this.countsOf(section));
  }

  private countsOf(section: string): Map<string, number> {
    let counts = this.counts.get(section);
    if (!counts) {
      counts = new Map();
      this.counts.set(section, counts);
    }
    return counts;
  }

  /** Loads and shows one category's items (ALL_CATEGORIES: the whole section). */
  private async loadItems(section: CatalogueSection, categoryId: string, generation: number): Promise<void> {
    let items: CatalogueItem[];
    let cut = false;
    if (this.isM3U) {
      try {
        const playlist = await ensureM3U();
        items = categoryId === ALL_CATEGORIES ? playlist.all : (playlist.items[categoryId] ?? []);
        cut = playlist.truncated;
      } catch {
        items = [];
      }
    } else {
      try {
        items =
          categoryId === ALL_CATEGORIES
            ? await this.wholeSection(section)
            : await this.loader.loadItems(section, categoryId);
      } catch {
        if (generation !== this.listGeneration) return;
        this.showLoading(false);
        this.grid.clear();
        this.openList = [];
        this.showMessage(LOAD_FAILED, () => this.retry());
        return;
      }
    }
    if (generation !== this.listGeneration) return;
    const counts = this.countsOf(section);
    if (categoryId === ALL_CATEGORIES) {
      if (!this.isM3U) this.applyCounts(section, items);
    } else if (!counts.has(categoryId)) {
      counts.set(categoryId, items.length);
      this.categories.setCounts(counts);
    }
    this.showLoading(false);
    if (cut) this.showMessage(PLAYLIST_CUT);
    this.openList = items;
    this.render(items);
  }

  private applyCounts(section: string, items: readonly CatalogueItem[]): void {
    const counts = countByCategory(items);
    this.counts.set(section, counts);
    if (this.section === section) this.categories.setCounts(counts);
  }

  /** Opens a category of the open provider section (or a Favourites filter). */
  openCategory(categoryId: string): void {
    this.closeDrawer();
    this.listGeneration++;
    this.categoryId = categoryId;
    settings.set(`nav_cat_${this.section}`, categoryId);
    this.categories.setOpen(categoryId);
    this.openList = [];
    this.layout.scroller.scrollTop = 0;
    this.showMessage(null);
    if (this.section === 'favourites') {
      this.showFavourites();
      this.searcher.applyStored();
      return;
    }
    if (!isProviderSection(this.section)) return;
    const section = this.section;
    this.showLoading(!this.hasCachedList(section, categoryId));
    const generation = this.listGeneration;
    void this.loadItems(section, categoryId, generation).then(() => {
      if (generation === this.listGeneration) this.searcher.applyStored();
    });
  }

  /** "↺ Retry" and pull-down: drop this list's caches and load it again. */
  retry(): void {
    if (!isProviderSection(this.section)) {
      if (this.section === 'favourites') this.showFavourites();
      return;
    }
    if (this.isM3U) forgetM3U();
    else this.loader.forgetItems(this.section, this.categoryId);
    this.listGeneration++;
    this.showMessage(null);
    this.showLoading(true);
    void this.loadItems(this.section, this.categoryId, this.listGeneration);
  }

  private schedulePrefetch(section: 'vod' | 'series'): void {
    if (this.loader.memoryItems(section, ALL_CATEGORIES) || this.prefetching.has(section)) return;
    this.prefetching.add(section);
    setTimeout(() => {
      void this.wholeSection(section)
        .catch(() => undefined)
        .finally(() => this.prefetching.delete(section));
    }, PREFETCH_DELAY_MS);
  }

  /**
   * The whole section, sorted, from memory or fetched once. Kept in memory only: a whole section
   * never fits the settings store, and serialising it just to have the write refused costs more
   * than the fetch.
   */
  async wholeSection(section: CatalogueSection): Promise<CatalogueItem[]> {
    const held = this.loader.memoryItems(section, ALL_CATEGORIES);
    if (held) return held;
    if (this.isM3U) return (await ensureM3U()).all;
    let running = this.wholeRequests.get(section);
    if (!running) {
      running = this.loader.client
        .streams(section, ALL_CATEGORIES)
        .then((reply) => {
          const sorted = this.loader.hold(section, ALL_CATEGORIES, sortCatalogue(section, reply, regionTokens()));
          this.applyCounts(section, sorted);
          if (section === 'vod' || section === 'series') seedCatalogue(sorted, section);
          return sorted;
        })
        .finally(() => this.wholeRequests.delete(section));
      this.wholeRequests.set(section, running);
    }
    return running;
  }

  private showFavourites(): void {
    this.openList = favouritesList(this.categoryId);
    this.render(this.openList);
  }

  private showHistory(): void {
    this.openList = historyView(readHistory(), this.historyFilter);
    this.render(this.openList);
  }

  setHistoryFilter(filter: HistoryFilter): void {
    this.historyFilter = filter;
    this.tools.update();
    this.showHistory();
    this.searcher.applyStored();
  }

  private hideListViews(): void {
    for (const view of this.listViews) view.hide();
    this.layout.scroller.hidden = false;
  }

  /** A fresh render of the shown list from its first page. */
  render(list: readonly CatalogueItem[]): void {
    this.showLoading(false);
    const shown = this.visibleItems(list);
    this.shownList = shown;
    const claiming = this.listViews.find((view) => view.claims(this));
    if (claiming) {
      for (const view of this.listViews) if (view !== claiming) view.hide();
      this.grid.stop('clearCount');
      this.layout.scroller.hidden = true;
      claiming.show(shown);
      return;
    }
    this.hideListViews();
    const favouriteKeys = new Set(Object.keys(readFavourites()));
    const history = readHistory();
    const historyCards = this.section === 'history';
    this.grid.show(shown, (item) =>
      buildCard(item, {
        section: this.section,
        historyCards,
        favouriteKeys,
        history,
        onOpen: (chosen) => this.choose(chosen),
        onHeart: (chosen, card) => this.toggleFavourite(chosen, card),
        onDelete: (chosen, card) => this.deleteFromHistory(chosen, card),
      }),
    );
    drawGridHeads(this, this.layout.grid, shown);
  }

  /** The items of a list drawn in the open section that the viewer may see. */
  visibleItems(list: readonly CatalogueItem[]): readonly CatalogueItem[] {
    return this.contentFilter ? this.contentFilter.items(list, this.section) : list;
  }

  /** Ready steps: stored search, the pending episode list, the saved scroll offset. */
  readySteps(): void {
    this.searcher.applyStored();
    const show = takeEpReturn();
    if (show) this.episodes.openEp(show);
    const offset = session.get('nav_scroll_y');
    if (offset === null) return;
    const context = session.get('nav_scroll_ctx');
    session.remove('nav_scroll_y');
    session.remove('nav_scroll_ctx');
    if (context !== `${this.section}|${this.categoryId}`) return;
    this.restoreScroll(Number.parseFloat(offset) || 0);
  }

  /** Sets the list's offset on the next frame and the one after, without loading pages meanwhile. */
  restoreScroll(offsetPx: number): void {
    this.grid.held = true;
    const apply = () => {
      // Pages drawn before playback come back first, so the offset lands where it was.
      while (
        this.layout.scroller.scrollHeight - this.layout.scroller.clientHeight < offsetPx &&
        this.grid.pageCount * 50 < this.grid.shown.length
      ) {
        this.grid.appendPage();
      }
      this.layout.scroller.scrollTop = offsetPx;
    };
    requestAnimationFrame(() => {
      apply();
      requestAnimationFrame(() => {
        apply();
        this.grid.held = false;
        this.grid.check();
      });
    });
  }

  // ----- cards -----

  private toggleFavourite(item: CatalogueItem, card: HTMLElement | null): void {
    const favourite = togFav(item, this.section);
    this.favouriteChanged(favKey(item), favourite);
    if (this.section === 'favourites' && !favourite && card) this.grid.removeCard(card, item);
  }

  /** Sets the hearts of every card of the key on screen. */
  favouriteChanged(key: string, favourite: boolean): void {
    refreshHearts(this.layout.scroller, key, favourite);
  }

  /** The long-press question on a card (or the show of an episode row). */
  offerFavourite(item: CatalogueItem, card: HTMLElement | null): void {
    const title = displayName({ name: item.series_name as string | undefined }) || displayName(item) || 'this';
    const isFavourite = isFav(item);
    showPopup(isFavourite ? `Remove “${title}” from favourites?` : `Add “${title}” to favourites?`, [
      { label: isFavourite ? 'Remove favourite' : 'Add to favourites', run: () => this.toggleFavourite(item, card) },
    ]);
  }

  /** The long-press popup of a History card. */
  historyPopup(item: CatalogueItem, card: HTMLElement): void {
    const title = displayName({ name: item.series_name as string | undefined }) || displayName(item) || 'Item';
    const options = [
      { label: isFav(item) ? 'Remove favourite' : 'Favourite', run: () => this.toggleFavourite(item, card) },
    ];
    if (idText(item.series_id) !== '') {
      options.push({ label: 'Go to episode list', run: () => this.episodes.openEp({ ...item, _section: 'series' }) });
    }
    options.push({ label: 'Delete from history', run: () => this.deleteFromHistory(item, card) });
    showPopup(title, options);
  }

  private deleteFromHistory(item: CatalogueItem, card: HTMLElement): void {
    deleteHistoryCard(item);
    if (this.section === 'history') this.grid.removeCard(card, item);
  }

  /** Choosing a card. */
  choose(item: CatalogueItem): void {
    if (this.section === 'history') {
      if (item._section === 'series' && idText(item.series_id) !== '' && idText(item.stream_id) === '') {
        this.episodes.openEp(item);
        return;
      }
      this.play(item, true);
      return;
    }
    this.play(item, false);
  }

  /** Plays an item: direct address, channel, movie; a show opens its episode list. */
  play(item: CatalogueItem, fromHistory: boolean): void {
    // Items with an address of their own (M3U entries, rtmp or udp included) play from it.
    if (ownPlayableAddress(item) !== null) {
      if (!writeDirectRequest(item)) return;
      addHist(item, 'live');
      clearEpReturn();
      this.goToPlayer();
      return;
    }
    const section = sectionOf(item, this.section);
    if (section === 'series') {
      if (fromHistory && idText(item.stream_id) !== '') this.episodes.playEpDirect(item);
      else this.episodes.openEp(item);
      return;
    }
    if (section === 'live') {
      writeLiveRequest(item, storedCredentials());
      addHist(item, 'live');
    } else {
      writeMovieRequest(item, section, storedCredentials());
      addHist(item, section);
    }
    clearEpReturn();
    this.goToPlayer();
  }

  /** Start-page prompt of a sidebar section button (wired by the screen's start-up). */
  sectionHold: (section: SectionName) => void = () => undefined;

  /** Hold OK on a focused element (remote control) or a long press. Answers whether it acted. */
  longPress(target: Element): boolean {
    const sectionButton = target.closest<HTMLElement>('.section-button');
    if (sectionButton?.dataset.section) {
      this.sectionHold(sectionButton.dataset.section as SectionName);
      return true;
    }
    if (target.closest('.episode-row')) {
      this.episodes.holdRow();
      return true;
    }
    const card = target.closest<HTMLElement>('.card');
    const item = itemOfCard(card);
    if (!card || !item) return false;
    if (this.section === 'history') this.historyPopup(item, card);
    else this.offerFavourite(item, card);
    return true;
  }

  /**
   * The remote's Play key on a card: a show resumes its last unfinished episode, else its last
   * watched one, else starts its first; a channel plays live; anything else plays as a movie.
   */
  playShortcut(target: Element): boolean {
    const item = itemOfCard(target);
    if (!item) return false;
    const section = sectionOf(item, idText(item.series_id) !== '' ? 'series' : 'vod');
    if (section === 'series' && !isDirectAddress(item.url)) {
      const seriesId = idText(item.series_id);
      const history = readHistory();
      const episode = lastIncompleteEp(seriesId, history) ?? lastWatchedEp(seriesId, history);
      if (episode) this.episodes.playEpDirect(episode);
      else void this.episodes.playFirstEpisode(item);
      return true;
    }
    this.play({ ...item, _section: section === 'live' ? 'live' : item._section }, false);
    return true;
  }

  /** Saves where the list was and opens the player screen. */
  goToPlayer(): void {
    this.categories.flush();
    session.set('nav_scroll_y', String(Math.round(this.layout.scroller.scrollTop)));
    session.set('nav_scroll_ctx', `${this.section}|${this.categoryId}`);
    preloadPlayback(applicationHost, settings);
    window.location.replace('player');
  }

  /** Shows the open section again from its first page (new region tokens). */
  reshowSection(): void {
    this.loader.clearMemory();
    this.counts.clear();
    if (isProviderSection(this.section))
      this.switchSection(this.section, this.categoryId === FIRST_CATEGORY ? null : this.categoryId);
    else if (sectionInfo(this.section).open) this.switchSection(this.section);
  }

  /** "↻ Reset": the provider's (region) order again. */
  resetOrder(): void {
    if (!isProviderSection(this.section)) return;
    settings.remove(`catOrder_${this.section}`);
    this.categories.clearSelection();
    const records = this.categoryRecords.get(this.section) ?? this.loader.cachedCategories(this.section);
    if (records) this.showCategories(this.section, records);
    else
      void this.fetchCategories(this.section).then((list) =>
        this.showCategories(this.section as CatalogueSection, list),
      );
  }

  closeDrawer(): void {
    this.layout.root.classList.remove('drawer-open');
  }
}
