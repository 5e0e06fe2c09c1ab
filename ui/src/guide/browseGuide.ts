// The programme guide on the browse screen: the "Grid" / "Guide" toggle and "↻ Refresh" tools,
// the guide as the TV Channels list view, catch-up plays from it and channel search by programme.
// Page thread only.
import type { BrowseScreen, ListView } from '../browse/BrowseScreen';
import { el } from '../browse/dom';
import { clearEpReturn } from '../browse/episodes';
import { refreshHearts } from '../browse/cards';
import { PROGRAMME_WINDOW_MS } from '../browse/searchLists';
import { registerTool } from '../browse/toolbarTools';
import { favKey } from '../library/favourites';
import { addHist } from '../library/history';
import { applicationHost } from '../player/hostPort';
import type { CatalogueItem } from '../provider/types';
import { settings } from '../store/store';
import { CatchupModule } from './catchup';
import { ChannelProgrammes, hasProviderTable } from './channelProgrammes';
import { readGuideMapBody } from './guideMapBody';
import { GUIDE_PAGE_SIZE, GuideView } from './GuideView';
import './m3uArchive';
import { playCatchup } from './playCatchup';
import type { Programme } from './programmes';
import { ServerOffset } from './serverOffset';
import { guideAddress, XmltvGuide } from './xmltvGuide';

export const VIEW_KEY = 'iptv_view';
const DONE_MARK_MS = 1_400;

export type GuideViewName = 'grid' | 'table';

export class BrowseGuide implements ListView {
  readonly xmltv: XmltvGuide;
  readonly programmes: ChannelProgrammes;
  readonly catchup: CatchupModule;
  readonly view: GuideView;
  /** The screen's own offset cache (`tsServerOffset`). */
  private readonly serverOffset: ServerOffset;
  private lastOpenList: readonly CatalogueItem[] | null = null;
  /** The view before a channel search switched to the guide. */
  private viewBeforeSearch: GuideViewName | null = null;
  private refreshing = false;

  constructor(private readonly screen: BrowseScreen) {
    const client = screen.loader.client;
    this.serverOffset = new ServerOffset(() => client.handshake());
    this.xmltv = new XmltvGuide({ store: settings, host: applicationHost, readBody: readGuideMapBody });
    this.programmes = new ChannelProgrammes(this.xmltv, client, () => this.serverOffset.get());
    this.catchup = new CatchupModule({ client, store: settings });
    this.view = new GuideView(this.xmltv, this.programmes, {
      playLive: (channel) => screen.play({ ...channel, _section: 'live' }, false),
      playCatchup: (channel, programme) => void this.playCatchup(channel, programme),
      favouriteChanged: (channel, favourite) => refreshHearts(screen.layout.grid, favKey(channel), favourite),
      held: () => screen.grid.held,
    });
    screen.layout.scroller.after(this.view.element);
    screen.listViews.push(this);
    screen.searcher.programmes = {
      ready: () => this.xmltv.load().then(() => undefined),
      upcoming: (channel, nowMs) => this.upcomingTitles(channel, nowMs),
      searched: () => this.searchShown(),
      emptied: () => this.searchEmptied(),
    };
  }

  /** `tsServerOffset`: the provider's offset from UTC in seconds. */
  tsServerOffset(): Promise<number> {
    return this.serverOffset.get();
  }

  get viewName(): GuideViewName {
    return !withoutGuide(this.screen) && settings.get(VIEW_KEY) === 'table' ? 'table' : 'grid';
  }

  claims(screen: BrowseScreen): boolean {
    return screen.section === 'live' && this.viewName === 'table';
  }

  show(items: readonly CatalogueItem[]): void {
    // A category's items shown anew read the guide again.
    if (this.screen.openList !== this.lastOpenList) {
      this.lastOpenList = this.screen.openList;
      this.programmes.clear();
    }
    this.view.show(items);
  }

  hide(): void {
    this.view.hide();
  }

  /** Sets the view and draws the shown list in it. */
  setView(name: GuideViewName): void {
    settings.set(VIEW_KEY, name);
    this.screen.tools.update();
    if (this.screen.section === 'live') this.screen.render(this.screen.shownList);
  }

  private upcomingTitles(channel: CatalogueItem, nowMs: number): string[] {
    const programmes = this.xmltv.find(channel);
    if (!programmes) return [];
    const titles: string[] = [];
    for (const programme of programmes)
      if (programme.stop_ts > nowMs && programme.start_ts - nowMs < PROGRAMME_WINDOW_MS) titles.push(programme.title);
    return titles;
  }

  private searchShown(): void {
    if (this.viewName !== 'grid' || withoutGuide(this.screen)) return;
    this.viewBeforeSearch ??= 'grid';
    settings.set(VIEW_KEY, 'table');
    this.screen.tools.update();
  }

  private searchEmptied(): void {
    if (this.viewBeforeSearch === null) return;
    settings.set(VIEW_KEY, this.viewBeforeSearch);
    this.viewBeforeSearch = null;
    this.screen.tools.update();
  }

  private async playCatchup(channel: CatalogueItem, programme: Programme): Promise<void> {
    await playCatchup(channel, programme, {
      catchup: this.catchup,
      store: settings,
      playLive: (live) => this.screen.play({ ...live, _section: 'live' }, false),
      beforePlay: (played) => {
        clearEpReturn();
        addHist(played, 'live');
      },
      goToPlayer: () => this.screen.goToPlayer(),
    });
  }

  /** `refreshEpgCat`: fresh provider tables for the shown channels. Answers whether it ran. */
  async refresh(): Promise<boolean> {
    if (this.screen.section !== 'live' || this.refreshing) return false;
    this.refreshing = true;
    try {
      const channels = this.screen.shownList.filter(hasProviderTable);
      for (const channel of channels) this.programmes.force(channel);
      const first = channels.slice(0, GUIDE_PAGE_SIZE);
      if (this.view.visible) {
        await Promise.all(first.map((channel) => this.programmes.programmes(channel)));
        if (this.claims(this.screen)) this.view.show(this.screen.shownList);
      } else {
        void Promise.all(first.map((channel) => this.programmes.programmes(channel)));
      }
      return true;
    } finally {
      this.refreshing = false;
    }
  }

  get isRefreshing(): boolean {
    return this.refreshing;
  }
}

/** An M3U playlist has a guide only when its record or its header names one. */
function withoutGuide(screen: BrowseScreen): boolean {
  return screen.isM3U && guideAddress(settings) === '';
}

const guides = new WeakMap<BrowseScreen, BrowseGuide>();

/** The guide of a screen, made on first use. */
export function guideOf(screen: BrowseScreen): BrowseGuide {
  let guide = guides.get(screen);
  if (!guide) {
    guide = new BrowseGuide(screen);
    guides.set(screen, guide);
  }
  return guide;
}

registerTool({
  id: 'guide-view',
  order: 5,
  create: (screen) => {
    const toggle = el('div', 'view-toggle');
    for (const [name, label, hint] of [
      ['grid', '⊞', 'Grid'],
      ['table', '≡', 'Guide'],
    ] as const) {
      const button = el('button', 'filter-button view-button', { type: 'button', textContent: `${label} ${hint}` });
      button.dataset.view = name;
      button.addEventListener('click', () => guideOf(screen).setView(name));
      toggle.append(button);
    }
    return toggle;
  },
  update: (screen, toggle) => {
    toggle.hidden = screen.section !== 'live' || withoutGuide(screen);
    const current = guideOf(screen).viewName;
    for (const button of toggle.querySelectorAll<HTMLElement>('.view-button'))
      button.classList.toggle('active', button.dataset.view === current);
  },
});

registerTool({
  id: 'guide-refresh',
  order: 35,
  create: (screen) => {
    const button = el('button', 'tool-button refresh-button', {
      type: 'button',
      textContent: '↻ Refresh',
      title: 'Refresh guide / EPG data (force a fresh fetch)',
    });
    button.addEventListener('click', () => {
      const guide = guideOf(screen);
      if (guide.isRefreshing) return;
      button.classList.add('spinning');
      void guide.refresh().then(
        (ran) => {
          button.classList.remove('spinning');
          if (!ran) return;
          button.classList.add('done');
          setTimeout(() => button.classList.remove('done'), DONE_MARK_MS);
        },
        () => button.classList.remove('spinning'),
      );
    });
    return button;
  },
  update: (screen, button) => {
    button.hidden = screen.section !== 'live' || screen.isM3U;
  },
});
