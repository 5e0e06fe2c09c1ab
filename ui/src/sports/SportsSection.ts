// The Sports section: a landing page of live sport built from the provider's live channels — a
// hero of something on now, the viewer's favourite sport channels, one rail per sport in the
// order of the viewer's interests and watching, and a catch-all rail. Registers its section, its
// "↻ Refresh" tool and its settings entry when this module loads. Page thread only.
import './sports.css';
import type { BrowseScreen } from '../browse/BrowseScreen';
import { heartText } from '../browse/cards';
import { categoryNameMap } from '../browse/searchLists';
import { el, lazyImage } from '../browse/dom';
import { wireHold } from '../browse/popup';
import { registerSection } from '../browse/sections';
import { registerSettingsEntry } from '../browse/settingsMenu';
import { registerTool } from '../browse/toolbarTools';
import { guideOf } from '../guide/browseGuide';
import { progNow, timeOfDay } from '../guide/programmes';
import { favKey, readFavourites, togFav } from '../library/favourites';
import { readHistory } from '../library/history';
import { pickerIsOpen } from '../foryou/picker';
import { regionTokens } from '../provider/sorting';
import type { CatalogueItem } from '../provider/types';
import { ALL_CATEGORIES } from '../provider/xtream';
import { settings } from '../store/store';
import { openSportsPrompt, readSportsPrefs, SPORTS_PROMPT_KEY } from './sportsPrompt';
import { buildSportsIndex, groupOf, planSports, type SportsRail } from './sportsIndex';
import { sportLabel } from './sportTable';

declare module '../browse/sections' {
  interface SectionNames {
    sports: true;
  }
}

export const CHANNELS_TIMEOUT_MS = 15_000;
export const PROMPT_DELAY_MS = 700;
const TV_FOCUS_DELAY_MS = 60;
/** Cards this close to the visible area (in CSS pixels) read what is on now. */
const ON_NOW_MARGIN_PX = 150;

const LOADING = '⚽ Loading Sports…';
const LOAD_FAILED = 'Couldn’t load channels — check your connection and reopen Sports.';
const NO_SPORT = 'No sport channels were found on this line.';

function withTimeout<T>(promise: Promise<T>, timeoutMs: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('timed out')), timeoutMs);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

function channelName(channel: CatalogueItem): string {
  return typeof channel.name === 'string' && channel.name !== '' ? channel.name : 'Channel';
}

/** The Sports view of one browse screen. */
export class SportsView {
  readonly root: HTMLElement;
  private generation = 0;
  private observer: IntersectionObserver | null = null;
  private readonly onNowFill = new WeakMap<Element, () => void>();

  constructor(private readonly screen: BrowseScreen) {
    this.root = el('div', 'sports', { hidden: true });
    screen.layout.scroller.append(this.root);
  }

  private get shown(): boolean {
    return this.screen.section === 'sports';
  }

  /** Leaves no trace of a render when another section opens. */
  hide(): void {
    this.generation++;
    this.observer?.disconnect();
    this.observer = null;
    this.root.hidden = true;
    this.root.replaceChildren();
  }

  private line(text: string): void {
    this.root.replaceChildren(el('div', 'sports-line', { textContent: text }));
  }

  /** Render Sports: entering the section, interests saved, a heart toggled, Refresh. */
  async render(): Promise<void> {
    const generation = ++this.generation;
    const screen = this.screen;
    const stale = () => generation !== this.generation || !this.shown;
    screen.categories.clear();
    screen.grid.clear();
    screen.showLoading(false);
    this.root.hidden = false;
    let channels = screen.isM3U ? undefined : screen.loader.memoryItems('live', ALL_CATEGORIES);
    if (!channels) {
      this.line(LOADING);
      try {
        channels = await withTimeout(screen.wholeSection('live'), CHANNELS_TIMEOUT_MS);
      } catch {
        if (!stale()) this.line(LOAD_FAILED);
        return;
      }
      if (stale()) return;
    }
    const guide = guideOf(screen);
    void guide.xmltv.load().catch(() => undefined);

    const records = screen.categoryRecords.get('live') ?? screen.loader.cachedCategories('live') ?? [];
    const names = categoryNameMap(records);
    const visible = screen.visibleItems(channels);
    const index = buildSportsIndex(visible, names);
    if (index.length === 0) {
      this.line(NO_SPORT);
      this.considerPrompt(generation);
      return;
    }
    const favourites = readFavourites();
    const plan = planSports({
      index,
      isFavourite: (channel) => favKey(channel) in favourites,
      interests: readSportsPrefs(),
      history: readHistory(),
      regions: regionTokens(),
      categoryNames: names,
    });

    this.observer?.disconnect();
    this.observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          this.observer?.unobserve(entry.target);
          this.onNowFill.get(entry.target)?.();
        }
      },
      { root: screen.layout.scroller, rootMargin: `${ON_NOW_MARGIN_PX}px` },
    );
    const parts: HTMLElement[] = [];
    if (plan.hero) parts.push(this.hero(plan.hero, names));
    if (plan.favourites.count > 0)
      parts.push(this.rail('❤️ Your favourites', plan.favourites, favourites, names, 'sports-favourites'));
    for (const rail of plan.rails) parts.push(this.rail(sportLabel(rail.code), rail, favourites, names));
    if (plan.more.count > 0) parts.push(this.rail('🏟️ More sport', plan.more, favourites, names, 'sports-more'));
    this.root.replaceChildren(...parts);
    this.considerPrompt(generation);
    if (document.body.classList.contains('tv-mode')) {
      setTimeout(() => {
        if (stale() || pickerIsOpen()) return;
        this.root.querySelector<HTMLElement>('.sports-hero, .sports-card')?.focus();
      }, TV_FOCUS_DELAY_MS);
    }
  }

  private considerPrompt(generation: number): void {
    if (settings.get(SPORTS_PROMPT_KEY) !== null || readSportsPrefs().length > 0) return;
    setTimeout(() => {
      if (generation !== this.generation || !this.shown || settings.get(SPORTS_PROMPT_KEY) !== null) return;
      this.openPrompt();
    }, PROMPT_DELAY_MS);
  }

  /** The interest prompt; a save draws Sports again when it is shown. */
  openPrompt(): void {
    openSportsPrompt(() => {
      if (this.shown) void this.render();
    });
  }

  private play(channel: CatalogueItem): void {
    this.screen.play({ ...channel, _section: 'live' }, false);
  }

  private hero(channel: CatalogueItem, names: ReadonlyMap<string, string>): HTMLElement {
    const name = channelName(channel);
    const title = el('div', 'sports-hero-title', { textContent: name });
    const time = el('div', 'sports-hero-time');
    const backdrop = lazyImage(channel.stream_icon, 'sports-hero-backdrop');
    const logo = lazyImage(channel.stream_icon, 'sports-hero-logo');
    const hero = el('div', 'sports-hero', { tabIndex: 0, role: 'button' }, [
      backdrop,
      el('div', 'sports-hero-shade'),
      logo,
      el('div', 'sports-hero-text', {}, [
        el('span', 'badge sports-live', { textContent: 'Live' }),
        el('div', 'sports-hero-name', { textContent: name }),
        title,
        time,
      ]),
    ]);
    hero.addEventListener('click', () => this.play(channel));
    hero.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && event.target === hero) this.play(channel);
    });
    const generation = this.generation;
    void guideOf(this.screen)
      .programmes.programmes(channel)
      .then((programmes) => {
        if (generation !== this.generation) return;
        const now = progNow(programmes, Date.now());
        if (!now) {
          time.textContent = groupOf(channel, names);
          return;
        }
        title.textContent = now.title || 'On now';
        time.textContent = `${timeOfDay(now.start_ts)} – ${timeOfDay(now.stop_ts)}`;
      });
    return hero;
  }

  private rail(
    title: string,
    rail: SportsRail,
    favourites: Record<string, unknown>,
    names: ReadonlyMap<string, string>,
    className = '',
  ): HTMLElement {
    const track = el('div', 'sports-track');
    for (const channel of rail.channels) track.append(this.card(channel, favKey(channel) in favourites, names));
    const section = el('section', `sports-rail ${className}`.trim(), {}, [
      el('div', 'sports-rail-head', {}, [
        el('h2', 'sports-rail-title', { textContent: title }),
        el('span', 'sports-rail-count', { textContent: `${rail.count} channels` }),
      ]),
      track,
    ]);
    section.dataset.sport = rail.code;
    return section;
  }

  private card(channel: CatalogueItem, favourite: boolean, names: ReadonlyMap<string, string>): HTMLElement {
    const picture = el('div', 'sports-card-picture');
    const logo = lazyImage(channel.stream_icon, 'sports-card-logo');
    const placeholder = el('span', 'sports-card-placeholder', { textContent: '📺', hidden: logo !== null });
    if (logo) {
      logo.addEventListener('error', () => (placeholder.hidden = false), { once: true });
      picture.append(logo);
    }
    const onAir = el('span', 'badge sports-on-air', { textContent: 'On now', hidden: true });
    const heart = el('button', 'sports-heart', { type: 'button', tabIndex: -1, textContent: heartText(favourite) });
    heart.addEventListener('click', (event) => {
      event.stopPropagation();
      const now = togFav({ ...channel, _section: 'live' }, 'live');
      this.screen.favouriteChanged(favKey(channel), now);
      void this.render();
    });
    picture.append(placeholder, onAir, heart);
    const onNow = el('div', 'sports-card-now', { textContent: '…' });
    const card = el('div', 'sports-card', { tabIndex: 0 }, [
      picture,
      el('div', 'sports-card-name', { textContent: channelName(channel), title: channelName(channel) }),
      onNow,
    ]);
    card.addEventListener('click', () => this.play(channel));
    card.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && event.target === card) this.play(channel);
    });
    wireHold(card, () => this.screen.offerFavourite({ ...channel, _section: 'live' }, null));
    const generation = this.generation;
    this.onNowFill.set(card, () => {
      void guideOf(this.screen)
        .programmes.programmes(channel)
        .then((programmes) => {
          if (generation !== this.generation) return;
          const now = progNow(programmes, Date.now());
          if (now) {
            onNow.textContent = now.title || 'On now';
            onAir.hidden = false;
            card.classList.add('on-air');
          } else {
            onNow.textContent = groupOf(channel, names);
          }
        });
    });
    this.observer?.observe(card);
    return card;
  }
}

const views = new WeakMap<BrowseScreen, SportsView>();

export function sportsOf(screen: BrowseScreen): SportsView {
  let view = views.get(screen);
  if (!view) {
    view = new SportsView(screen);
    views.set(screen, view);
  }
  return view;
}

registerSection({
  id: 'sports',
  order: 55,
  icon: '⚽',
  label: 'Sports',
  title: 'Sports',
  badge: 'BETA',
  open: (screen) => void sportsOf(screen).render(),
});

registerTool({
  id: 'sports-refresh',
  order: 36,
  create: (screen) => {
    const button = el('button', 'tool-button sports-refresh-button', {
      type: 'button',
      textContent: '↻ Refresh',
      title: 'Refresh what is on now',
    });
    button.addEventListener('click', () => {
      const guide = guideOf(screen);
      guide.xmltv.forget();
      guide.programmes.clear();
      void sportsOf(screen).render();
    });
    return button;
  },
  update: (screen, button) => {
    const shown = screen.section === 'sports';
    button.hidden = !shown;
    if (shown) screen.layout.search.hidden = true;
    else sportsOf(screen).hide();
  },
});

registerSettingsEntry({
  id: 'sports-interests',
  order: 15,
  label: '⚽ Sports interests',
  run: (screen) => sportsOf(screen).openPrompt(),
});
