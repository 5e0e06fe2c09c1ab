// The For You section: personal recommendations for one media type at a time (TV shows by the
// recommendation engine under a billboard hero, films by OMDb genres), with the new-episodes and
// recently-added rails under either. Registers its section, its toolbar toggle and its settings
// entries when this module loads. Page thread only.
import { currentSync } from '../sync/pageSync';
import './foryou.css';
import type { BrowseScreen } from '../browse/BrowseScreen';
import { el } from '../browse/dom';
import { showPopup } from '../browse/popup';
import { registerSection } from '../browse/sections';
import { registerSettingsEntry } from '../browse/settingsMenu';
import { registerTool } from '../browse/toolbarTools';
import { m3uUnavailable } from '../provider/m3uSource';
import { SIGNAL_KEY } from '../library/history';
import { settings } from '../store/store';
import type { ForYouType, RenderContext } from './context';
import { drawExtraRails, forgetRecentlyAdded } from './extraRails';
import { filmPaging, renderFilms } from './filmPath';
import { showEntryForm } from './entryForm';
import { Hero } from './hero';
import { LANGUAGE_OPTIONS, MAINSTREAM_LANGUAGES, openLangPicker } from './picker';
import { cardAtRailCentre, cardForScroll, payloadOfCard, refreshRailHearts } from './rails';
import { engineMemory } from '../recs/memory';
import { LANG_PREFS_KEY, LANG_PROMPT_KEY, readLangPrefs, renderSeries } from './seriesPath';

declare module '../browse/sections' {
  interface SectionNames {
    foryou: true;
  }
}

export const FORYOU_TYPE_KEY = 'foryou_type';
const SWIPE_MEMORY_MS = 700;

export function forYouType(): ForYouType {
  return settings.get(FORYOU_TYPE_KEY) === 'vod' ? 'vod' : 'series';
}

/** The For You view of one browse screen. */
export class ForYou {
  readonly root: HTMLElement;
  private generation = 0;
  private readonly hero: Hero;

  constructor(private readonly screen: BrowseScreen) {
    this.hero = new Hero(() => this.screen.section === 'foryou');
    this.root = el('div', 'foryou', { hidden: true });
    screen.layout.scroller.append(this.root);
    screen.layout.scroller.addEventListener(
      'scroll',
      () => {
        if (this.screen.section !== 'foryou') return;
        const scroller = this.screen.layout.scroller;
        if (scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 800) filmPaging.get(this.screen)?.();
        if (!this.hero.element.hidden && !document.body.classList.contains('tv-mode')) {
          this.hero.follow(
            () => payloadOfCard(cardForScroll(this.root, this.hero.element.getBoundingClientRect().bottom)) ?? null,
          );
        }
      },
      { passive: true },
    );
    let lastTouch: { x: number; y: number; at: number } | null = null;
    this.root.addEventListener(
      'touchmove',
      (event) => {
        const touch = event.touches[0];
        if (touch) lastTouch = { x: touch.clientX, y: touch.clientY, at: Date.now() };
      },
      { passive: true },
    );
    this.root.addEventListener(
      'scroll',
      (event) => {
        const track =
          event.target instanceof HTMLElement && event.target.classList.contains('rail-track') ? event.target : null;
        if (!track) return;
        this.hero.follow(() => {
          const recent = lastTouch && Date.now() - lastTouch.at <= SWIPE_MEMORY_MS ? lastTouch : null;
          const under = recent ? document.elementFromPoint(recent.x, recent.y) : null;
          return payloadOfCard(under) ?? payloadOfCard(cardAtRailCentre(track)) ?? null;
        });
      },
      { passive: true, capture: true },
    );
    // The remote's focus mark (spatial navigation) lands on cards as focus; pointer and focus are
    // wired per card.
  }

  /** Leaves no trace of a render when another section opens. */
  hide(): void {
    this.generation++;
    this.root.hidden = true;
    this.root.replaceChildren();
    filmPaging.delete(this.screen);
  }

  /** Render For You for the stored type. */
  render(): void {
    const generation = ++this.generation;
    const screen = this.screen;
    const type = forYouType();
    screen.categories.clear();
    screen.grid.clear();
    screen.showLoading(false);
    filmPaging.delete(screen);
    this.root.hidden = false;
    const main = el('div', 'foryou-main');
    const extras = el('div', 'foryou-extras');
    this.hero.reset();
    this.hero.element.hidden = true;
    this.root.replaceChildren(this.hero.element, main, extras);
    const context: RenderContext = {
      screen,
      type,
      hero: this.hero,
      main,
      extras,
      stale: () => generation !== this.generation || screen.section !== 'foryou' || forYouType() !== type,
      queueHero: (payload) => this.hero.queue(payload),
    };
    if (screen.isM3U) {
      this.root.hidden = true;
      m3uUnavailable(screen.layout.message, 'For You', {
        hideLoading: () => screen.showLoading(false),
        stopLoadingMore: () => screen.grid.stop(),
        clearItemCount: () => screen.grid.stop('clearCount'),
      });
      screen.layout.message.hidden = false;
      return;
    }
    const message = (icon: string, title: string, text: string): HTMLElement => {
      const box = el('div', 'foryou-message', {}, [
        el('div', 'foryou-message-icon', { textContent: icon }),
        el('h2', 'foryou-message-title', { textContent: title }),
        el('p', 'foryou-message-text', { textContent: text }),
      ]);
      this.hero.element.hidden = true;
      main.replaceChildren(box);
      return box;
    };
    const line = (text: string) => main.replaceChildren(el('div', 'foryou-line', { textContent: text }));
    const drawExtras = () => {
      if (!context.stale()) drawExtraRails(context);
    };
    if (type === 'series') {
      void renderSeries(context, {
        message: (icon, title, text) => {
          message(icon, title, text);
          drawExtras();
        },
        line,
        drawExtras,
        openFirstRunPrompt: () => this.languagePicker('prompt'),
      });
    } else {
      void renderFilms(context, {
        message,
        line,
        drawExtras,
        openEntryForm: (box) =>
          showEntryForm(box, type, {
            catalogue: () => screen.wholeSection('vod'),
            rerender: () => this.render(),
          }),
      }).catch(() => {
        if (!context.stale())
          message('⭐', 'Recommendations unavailable', 'Could not load recommendations right now. Try again shortly.');
      });
    }
  }

  /** `setForYou`: stores the type, moves the toggle highlight, renders. */
  setForYou(type: ForYouType): void {
    settings.set(FORYOU_TYPE_KEY, type);
    this.screen.tools.update();
    this.render();
  }

  /** The recommendation-language picker: the first-run prompt or settings mode. */
  languagePicker(mode: 'prompt' | 'settings'): void {
    let initial = readLangPrefs() ?? [];
    if (initial.length === 0) {
      if (mode === 'prompt') {
        const primary = (navigator.language || '').split('-')[0]!.toLowerCase();
        initial = [LANGUAGE_OPTIONS.some((option) => option.code === primary) ? primary : 'en'];
      } else {
        const niche = engineMemory.profile?.nicheWatched ?? new Map<string, number>();
        initial = [
          ...MAINSTREAM_LANGUAGES,
          ...LANGUAGE_OPTIONS.map((option) => option.code).filter((code) => (niche.get(code) ?? 0) >= 1),
        ];
      }
    }
    if (initial.length === 0) initial = ['en'];
    const prompt = mode === 'prompt';
    openLangPicker({
      title: prompt ? 'Which languages do you want recommendations in?' : 'Recommendation languages',
      sub: prompt
        ? 'Tap the languages you enjoy watching. You can change this anytime via ⚙ Langs.'
        : 'Only content in these languages will appear in your For You rows.',
      initial,
      showSkip: prompt,
      onSave: (codes) => {
        settings.set(LANG_PREFS_KEY, JSON.stringify(codes.length > 0 ? codes : null));
        settings.set(LANG_PROMPT_KEY, '1');
        if (this.screen.section === 'foryou') this.render();
      },
      onSkip: () => settings.set(LANG_PROMPT_KEY, '1'),
      onDismiss: () => {
        if (prompt) settings.set(LANG_PROMPT_KEY, '1');
      },
    });
  }

  /** "Clear recommendations": the signal and the film-side keys go; the rest stays. */
  clearRecommendations(): void {
    settings.lsSet(SIGNAL_KEY, '[]');
    settings.remove('foryou_recd');
    settings.remove('foryou_disliked');
    for (const prefix of ['foryou_pool_', 'foryou_off_', 'foryou_seeds_']) settings.removeWithPrefix(prefix);
    engineMemory.index = null;
    engineMemory.profile = null;
    forgetRecentlyAdded();
    if (this.screen.section === 'foryou') this.render();
    // The cleared signal reaches the profile's cloud copy now, not at the next tick.
    void currentSync()?.pushNow();
  }

  favouriteChanged(key: string, favourite: boolean): void {
    refreshRailHearts(this.root, key, favourite);
  }
}

const views = new WeakMap<BrowseScreen, ForYou>();

export function forYouOf(screen: BrowseScreen): ForYou {
  let view = views.get(screen);
  if (!view) {
    view = new ForYou(screen);
    views.set(screen, view);
  }
  return view;
}

registerSection({
  id: 'foryou',
  order: 0,
  icon: '⭐',
  label: 'For You',
  title: 'For You',
  startsWhenNoneRemembered: true,
  open: (screen) => forYouOf(screen).render(),
});

registerTool({
  id: 'foryou-type',
  order: 5,
  create: (screen) => {
    const shows = el('button', 'filter-button foryou-type-button', { type: 'button', textContent: '📁 TV Shows' });
    const films = el('button', 'filter-button foryou-type-button', { type: 'button', textContent: '🎬 Movies' });
    shows.dataset.type = 'series';
    films.dataset.type = 'vod';
    shows.addEventListener('click', () => forYouOf(screen).setForYou('series'));
    films.addEventListener('click', () => forYouOf(screen).setForYou('vod'));
    return el('div', 'foryou-toggle', {}, [shows, films]);
  },
  update: (screen, toggle) => {
    const shown = screen.section === 'foryou';
    toggle.hidden = !shown;
    // The search box has no meaning over recommendations.
    screen.layout.search.hidden = shown;
    if (!shown) forYouOf(screen).hide();
    for (const button of toggle.querySelectorAll<HTMLElement>('.foryou-type-button'))
      button.classList.toggle('active', button.dataset.type === forYouType());
  },
});

registerSettingsEntry({
  id: 'recommendation-languages',
  order: 10,
  label: '🌐 Languages',
  run: (screen) => forYouOf(screen).languagePicker('settings'),
});

registerSettingsEntry({
  id: 'clear-recommendations',
  order: 20,
  label: '🗑️ Clear recommendations',
  run: (screen) =>
    showPopup('Clear all recommendations? This can’t be undone.', [
      { label: '🗑️ Yes, clear recommendations', run: () => forYouOf(screen).clearRecommendations() },
    ]),
});
