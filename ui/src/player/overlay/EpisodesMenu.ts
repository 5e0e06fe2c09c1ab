// The Episodes menu of a series (seasons, episodes, autoplay and auto-skip boxes) and the
// next-episode button. Switching plays the chosen episode in place from its beginning.
import type { EpisodeRecord, SeriesInfo } from '../../provider/types';
import { idText } from '../../provider/types';
import type { KeyValueStore } from '../../store/store';
import {
  episodeSwitch,
  nextEpisode,
  numberText,
  orderSeasons,
  seasonIndexOf,
  type EpisodeSwitch,
  type Season,
} from '../episodes';
import { button, element } from './dom';
import { menuItem, type PopupMenus } from './PopupMenus';

export interface EpisodesMenuOptions {
  store: KeyValueStore;
  menus: PopupMenus;
  seriesId: string;
  seriesInfo(seriesId: string): Promise<SeriesInfo>;
  /** The address and id that play now. */
  current(): { url: string; id: string };
  /** Plays the episode in place. */
  switchTo(next: EpisodeSwitch): void;
  /** Nothing comes after this episode. */
  noNextEpisode(): void;
}

export class EpisodesMenu {
  readonly button = button('pctl-button pctl-episodes', '📽 Episodes');
  readonly nextButton = button('pctl-icon pctl-next', '⏭', 'Next episode');
  private readonly menu = element('div', 'pctl-menu-episodes');
  private seasons: Season[] | null = null;
  private loading: Promise<Season[] | null> | null = null;
  private shownSeason = 0;
  private choosingSeason = false;

  constructor(private readonly options: EpisodesMenuOptions) {
    options.menus.register(this.button, this.menu);
    this.menu.addEventListener('menuopen', () => void this.onOpen());
    this.nextButton.addEventListener('click', (event) => {
      event.stopPropagation();
      void this.playNext();
    });
  }

  /** After a switch the series is fetched again at the next opening. */
  markStale(): void {
    this.seasons = null;
  }

  async playNext(): Promise<void> {
    const seasons = await this.load();
    const episode = seasons ? nextEpisode(seasons, this.options.current().id) : null;
    if (episode) this.switchTo(episode);
    else this.options.noNextEpisode();
  }

  private load(): Promise<Season[] | null> {
    if (this.seasons) return Promise.resolve(this.seasons);
    if (!this.loading) {
      this.loading = this.options
        .seriesInfo(this.options.seriesId)
        .then((info) => {
          this.seasons = orderSeasons(info);
          return this.seasons;
        })
        .catch(() => null)
        .finally(() => {
          this.loading = null;
        });
    }
    return this.loading;
  }

  private async onOpen(): Promise<void> {
    this.choosingSeason = false;
    const hadSeasons = this.seasons !== null;
    this.render();
    const seasons = await this.load();
    if (!seasons) return;
    if (!hadSeasons) this.shownSeason = seasonIndexOf(seasons, this.options.current().id);
    if (this.options.menus.isOpen(this.menu)) this.render();
  }

  private switchTo(episode: EpisodeRecord): void {
    this.options.switchTo(episodeSwitch(this.options.current().url, episode));
  }

  private render(): void {
    const { store } = this.options;
    const rows: HTMLElement[] = [
      tickBox('Autoplay next episode', store.get('iptv_autoplay_next') !== '0', (on) =>
        store.set('iptv_autoplay_next', on ? '1' : '0'),
      ),
      tickBox('Auto-skip intro & outro', store.get('iptv_autoskip') === '1', (on) =>
        store.set('iptv_autoskip', on ? '1' : '0'),
      ),
    ];
    const seasons = this.seasons;
    if (seasons && seasons.length === 0) rows.push(element('div', 'pctl-menu-note', 'No episodes'));
    else if (seasons && this.choosingSeason) rows.push(...this.seasonChooser(seasons));
    else if (seasons) rows.push(this.seasonBar(seasons), ...this.episodeRows(seasons));
    this.menu.replaceChildren(...rows);
    if (seasons && this.choosingSeason) {
      this.menu.querySelector<HTMLElement>('.ticked')?.scrollIntoView?.({ block: 'center' });
    }
  }

  private seasonBar(seasons: Season[]): HTMLElement {
    const bar = element('div', 'pctl-season-bar');
    const previous = button('pctl-season-step', '‹ Prev', 'Previous season');
    const next = button('pctl-season-step', 'Next ›', 'Next season');
    const current = button('pctl-season-pick', `Season ${seasons[this.shownSeason]?.key ?? ''} ▾`, 'Choose season');
    previous.disabled = this.shownSeason <= 0;
    next.disabled = this.shownSeason >= seasons.length - 1;
    previous.addEventListener('click', () => this.showSeason(this.shownSeason - 1));
    next.addEventListener('click', () => this.showSeason(this.shownSeason + 1));
    current.addEventListener('click', () => {
      this.choosingSeason = true;
      this.render();
    });
    bar.append(previous, current, next);
    return bar;
  }

  private showSeason(index: number): void {
    if (!this.seasons || index < 0 || index >= this.seasons.length) return;
    this.shownSeason = index;
    this.choosingSeason = false;
    this.render();
  }

  private seasonChooser(seasons: Season[]): HTMLElement[] {
    return [
      element('div', 'pctl-menu-heading', 'Select season'),
      ...seasons.map((season, index) =>
        menuItem({
          label: `Season ${season.key}`,
          ticked: index === this.shownSeason,
          choose: () => this.showSeason(index),
        }),
      ),
    ];
  }

  private episodeRows(seasons: Season[]): HTMLElement[] {
    const currentId = this.options.current().id;
    const season = seasons[this.shownSeason];
    if (!season) return [];
    return season.episodes.map((episode) => {
      const id = idText(episode.id);
      const number = numberText(episode.episode_num);
      const watched = this.options.store.get(`w_${id}`) === '1' ? '✅ ' : '';
      const prefix = number ? `E${number} · ` : '';
      const title = (typeof episode.title === 'string' && episode.title) || `Episode ${number}`;
      return menuItem({
        label: `${watched}${prefix}${title}`,
        ticked: id === currentId,
        choose: () => {
          if (id === currentId) this.options.menus.closeAll();
          else this.switchTo(episode);
        },
      });
    });
  }
}

function tickBox(label: string, checked: boolean, change: (on: boolean) => void): HTMLElement {
  const row = element('label', 'pctl-menu-toggle');
  const box = element('input');
  box.type = 'checkbox';
  box.checked = checked;
  box.addEventListener('change', () => change(box.checked));
  row.append(box, element('span', '', label));
  return row;
}
