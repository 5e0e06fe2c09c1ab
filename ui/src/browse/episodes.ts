// The episode list of a show: a panel over the screen with the hero, the show's heart, the season
// picker and one row per episode; and the ways an episode plays (from the list, from History, the
// first episode). Playing from the list marks the list to reopen after the player closes.
import { favKey, isFav, togFav } from '../library/favourites';
import { addHist, type HistoryEntry } from '../library/history';
import {
  isFinished,
  knownDuration,
  progressPercent,
  resumePosition,
  timeLabel,
  RESUME_MIN_SECONDS,
} from '../library/progress';
import { storedCredentials } from '../provider/addresses';
import { idText, type CatalogueItem, type EpisodeRecord, type SeriesInfo } from '../provider/types';
import type { XtreamClient } from '../provider/xtream';
import { session, settings } from '../store/store';
import { firstText } from '../library/favourites';
import { el, lazyImage } from './dom';
import { heartText } from './cards';
import { writeEpisodeRequest } from './playRequest';
import { omdb, omdbClient } from '../metadata/omdb';
import { tmdbMetadata } from '../metadata/tmdb';
import type { TitleGroup } from '../recs/catalogIndex';
import { engineMemory } from '../recs/memory';
import {
  type HeroExtras,
  episodeTitle,
  episodesOf,
  firstEpisode,
  firstSeason,
  heroText,
  seasonKeys,
  seasonMemoryKey,
  updateShowFinished,
} from './series';

export const RETURN_SHOW_KEY = 'nav_ep_series';
export const RETURN_PENDING_KEY = 'nav_reopen_ep';

/** A season and an episode to start on and highlight (the new-episodes row of recommendations). */
export interface EpisodeFocus {
  season: string;
  episodeId: string;
}

export interface EpisodeHost {
  client: XtreamClient;
  /** Saves the list's scroll offset and opens the player screen. */
  goToPlayer(): void;
  /** A show's favourite changed from the hero. */
  favouriteChanged(key: string, favourite: boolean): void;
  /** Long press on an episode row: offer to favourite the show. */
  holdShow(show: CatalogueItem): void;
  /** Whether the viewer may open this show (a kids profile); every show when absent. */
  allowsShow?(show: CatalogueItem): boolean;
}

function showStub(show: CatalogueItem): CatalogueItem {
  return {
    series_id: show.series_id,
    series_name: firstText(show.series_name, show.name),
    name: firstText(show.name, show.series_name),
    cover: firstText(show.cover, show.stream_icon),
    stream_icon: firstText(show.stream_icon, show.cover),
    _section: 'series',
  };
}

export function setEpReturn(show: CatalogueItem): void {
  session.setJson(RETURN_SHOW_KEY, showStub(show));
  session.set(RETURN_PENDING_KEY, '1');
}

export function clearEpReturn(): void {
  session.remove(RETURN_PENDING_KEY);
}

/** One-shot: the show whose list is to reopen now, when a return is pending. */
export function takeEpReturn(): CatalogueItem | null {
  if (session.get(RETURN_PENDING_KEY) !== '1') return null;
  session.remove(RETURN_PENDING_KEY);
  const show = session.getObject<CatalogueItem>(RETURN_SHOW_KEY);
  return idText(show.series_id) !== '' ? show : null;
}

const LANGUAGE_SWITCH_DELAY_MS = 60;

interface LanguageVersions {
  tmdb: string | null;
  group: TitleGroup | null;
  /** The version to open instead, when the viewer chose another language for this show. */
  redirect: CatalogueItem | null;
}

/** The show's title group in the last catalogue index, and the redirect its language choice asks. */
function languageVersions(show: CatalogueItem): LanguageVersions {
  const index = engineMemory.index;
  const seriesId = idText(show.series_id);
  const tmdb = index?.bySeriesId.get(seriesId)?.tmdb ?? (idText(show._tmdb) || null);
  const group = index && tmdb ? (index.groups.get(tmdb) ?? null) : null;
  if (!group || !tmdb || show._langRedirected === true) return { tmdb, group, redirect: null };
  const language = settings.get(`langpref_${tmdb}`);
  const variant = language ? group.variants.find((entry) => entry.langCode === language) : undefined;
  const redirect =
    variant && variant.series_id !== seriesId
      ? { ...show, series_id: variant.series_id, _tmdb: tmdb, _langRedirected: true }
      : null;
  return { tmdb, group, redirect };
}

export class EpisodePanel {
  private show: CatalogueItem | null = null;
  private focus: EpisodeFocus | null = null;
  private backdrop: HTMLElement | null = null;
  private request = 0;

  constructor(private readonly host: EpisodeHost) {}

  get isOpen(): boolean {
    return this.backdrop !== null;
  }

  get openShow(): CatalogueItem | null {
    return this.show;
  }

  /** `openEp`: opens the list for a show. Opening never records anything in the history. */
  openEp(show: CatalogueItem, focus: EpisodeFocus | null = null): void {
    if (!this.allows(show)) return;
    const versions = languageVersions(show);
    if (versions.redirect && this.allows(versions.redirect)) {
      this.openEp(versions.redirect, focus);
      return;
    }
    this.close();
    this.show = show;
    this.focus = focus;
    const seriesId = idText(show.series_id);
    const heart = el('button', 'hero-heart', {
      type: 'button',
      title: 'Favourite this show',
      textContent: heartText(isFav({ series_id: seriesId })),
    });
    heart.addEventListener('click', () => this.favouriteShow(heart));
    const hero = el('div', 'hero');
    const episodesArea = el('div', 'episode-area', {}, [el('div', 'episode-loading', { textContent: 'Loading...' })]);
    const close = el('button', 'panel-close', { type: 'button', textContent: '✕ Close' });
    close.addEventListener('click', () => this.close());
    const languages = this.languageRow(show, versions);
    const panel = el('div', 'episode-panel', { role: 'dialog' }, [close, hero, heart, languages, episodesArea]);
    const backdrop = el('div', 'panel-backdrop', {}, [panel]);
    backdrop.dataset.modal = '1';
    backdrop.addEventListener('click', (event) => {
      if (event.target === backdrop) this.close();
    });
    document.body.append(backdrop);
    this.backdrop = backdrop;
    const tmdb = versions.tmdb ? tmdbMetadata().cacheGet(versions.tmdb, 'tv') : null;
    this.drawHero(hero, show, null, { tmdb });
    close.focus();

    const request = ++this.request;
    this.host.client.seriesInfo(seriesId).then(
      (info) => {
        if (request !== this.request || !this.isOpen) return;
        this.drawHero(hero, show, info, { tmdb });
        updateShowFinished(seriesId, info);
        this.drawSeasons(episodesArea, info);
        if (omdbClient().key() === '') return;
        void omdb(firstText(show.series_name, show.name)).then((record) => {
          if (record && request === this.request && this.isOpen)
            this.drawHero(hero, show, info, { tmdb, omdb: record });
        });
      },
      () => {
        if (request !== this.request || !this.isOpen) return;
        episodesArea.replaceChildren(el('div', 'episode-error', { textContent: 'Could not load.' }));
      },
    );
  }

  private allows(show: CatalogueItem): boolean {
    return this.host.allowsShow?.({ ...show, _section: 'series' }) ?? true;
  }

  close(): void {
    this.request++;
    this.backdrop?.remove();
    this.backdrop = null;
  }

  private favouriteShow(heart: HTMLElement): void {
    if (!this.show) return;
    const favourite = togFav(this.show, 'series');
    heart.textContent = heartText(favourite);
    this.host.favouriteChanged(favKey(this.show), favourite);
  }

  /** "Language:" and one button per language version, when the show has several. */
  private languageRow(show: CatalogueItem, versions: LanguageVersions): HTMLElement | null {
    if (!versions.group || !versions.tmdb) return null;
    const variants = versions.group.variants.filter((variant) => this.allows({ series_id: variant.series_id }));
    if (variants.length < 2) return null;
    const tmdb = versions.tmdb;
    const open = idText(show.series_id);
    const buttons = variants.map((variant) => {
      const button = el('button', 'language-button', { type: 'button', textContent: variant.label });
      button.classList.toggle('active', variant.series_id === open);
      button.addEventListener('click', () => {
        settings.set(`langpref_${tmdb}`, variant.langCode);
        if (variant.series_id === open) return;
        this.close();
        setTimeout(
          () => this.openEp({ ...show, series_id: variant.series_id, _tmdb: tmdb, _langRedirected: true }),
          LANGUAGE_SWITCH_DELAY_MS,
        );
      });
      return button;
    });
    return el('div', 'language-row', {}, [el('span', 'language-label', { textContent: 'Language:' }), ...buttons]);
  }

  private drawHero(hero: HTMLElement, show: CatalogueItem, info: SeriesInfo | null, extras: HeroExtras = {}): void {
    const text = heroText(show, info, extras);
    const picture = el('div', text.ambient ? 'hero-image ambient' : 'hero-image');
    const image = lazyImage(text.image, 'hero-img');
    if (image) {
      image.addEventListener('error', () => (picture.hidden = true), { once: true });
      picture.append(image);
    }
    const meta = el('div', 'hero-meta');
    if (text.score !== null)
      meta.append(el('span', 'hero-stars', { textContent: `${text.stars} ${text.score.toFixed(1)}` }));
    for (const part of [text.year, text.seasons]) if (part) meta.append(el('span', 'hero-part', { textContent: part }));
    if (text.quality) meta.append(el('span', 'badge hero-quality', { textContent: text.quality }));
    hero.replaceChildren(
      picture,
      el('div', 'hero-text', {}, [
        el('h2', 'hero-title', { textContent: text.title }),
        meta,
        text.plot ? el('p', 'hero-plot', { textContent: text.plot }) : null,
        text.genres ? el('div', 'hero-genres', { textContent: text.genres }) : null,
      ]),
    );
  }

  private drawSeasons(area: HTMLElement, info: SeriesInfo): void {
    const seriesId = idText(this.show?.series_id);
    const keys = seasonKeys(info);
    const rows = el('div', 'episode-rows');
    const header = el('div', 'season-header');
    area.replaceChildren(header, rows);
    if (keys.length === 0) {
      this.drawEpisodes(rows, episodesOf(info, '1'));
      return;
    }
    let season = firstSeason(keys, this.focus?.season ?? null, settings.get(seasonMemoryKey(seriesId)));
    if (keys.length === 1) {
      header.append(el('span', 'season-label', { textContent: `Season ${season}` }));
    } else {
      const picker = el('button', 'season-picker', { type: 'button', textContent: `Season ${season}  ▾` });
      const menu = el('div', 'season-menu', { hidden: true });
      for (const key of keys) {
        const choice = el('button', 'season-choice', { type: 'button', textContent: `Season ${key}` });
        choice.addEventListener('click', () => {
          season = key;
          settings.set(seasonMemoryKey(seriesId), key);
          picker.textContent = `Season ${key}  ▾`;
          this.drawEpisodes(rows, episodesOf(info, key));
          menu.hidden = true;
          picker.focus();
        });
        menu.append(choice);
      }
      picker.addEventListener('click', () => (menu.hidden = !menu.hidden));
      header.append(picker, menu);
    }
    this.drawEpisodes(rows, episodesOf(info, season));
  }

  private drawEpisodes(rows: HTMLElement, episodes: EpisodeRecord[]): void {
    if (episodes.length === 0) {
      rows.replaceChildren(el('div', 'episode-empty', { textContent: 'No episodes found.' }));
      return;
    }
    const fragment = document.createDocumentFragment();
    let focused: HTMLElement | null = null;
    for (const episode of episodes) {
      const row = this.episodeRow(episode);
      if (this.focus && idText(episode.id) === this.focus.episodeId) {
        row.classList.add('focused');
        focused = row;
      }
      fragment.append(row);
    }
    rows.replaceChildren(fragment);
    if (focused) {
      const target = focused;
      setTimeout(() => target.scrollIntoView({ block: 'center' }), 80);
      this.focus = null;
    }
  }

  private episodeRow(episode: EpisodeRecord): HTMLElement {
    const id = idText(episode.id);
    const title = episodeTitle(episode);
    const extension = firstText(episode.container_extension, episode.info?.container_extension) || 'mkv';
    const finished = isFinished(id);
    const position = resumePosition(id);
    const thumb = el('div', 'episode-thumb', {}, [el('span', 'episode-placeholder', { textContent: '▶' })]);
    const image = lazyImage(episode.info?.movie_image, 'episode-img');
    if (image) {
      thumb.replaceChildren(image);
      image.addEventListener(
        'error',
        () => thumb.replaceChildren(el('span', 'episode-placeholder', { textContent: '▶' })),
        {
          once: true,
        },
      );
    }
    if (!finished && position > RESUME_MIN_SECONDS) {
      const percent = progressPercent(position, knownDuration(id));
      if (percent !== null) {
        const bar = el('div', 'card-progress', {}, [el('div', 'card-progress-fill')]);
        (bar.firstElementChild as HTMLElement).style.width = `${percent}%`;
        thumb.append(bar);
      }
    }
    const label = finished ? '✓ Watched' : position > RESUME_MIN_SECONDS ? `▶ Resume ${timeLabel(position)}` : '▶ Play';
    const button = el('button', finished ? 'episode-button watched' : 'episode-button', {
      type: 'button',
      textContent: label,
    });
    const row = el('div', 'episode-row', { tabIndex: 0 }, [
      el('span', 'episode-num', { textContent: idText(episode.episode_num) }),
      thumb,
      el('div', 'episode-text', {}, [
        el('div', 'episode-title', { textContent: title }),
        firstText(episode.info?.plot)
          ? el('div', 'episode-plot', { textContent: firstText(episode.info?.plot) })
          : null,
        firstText(episode.info?.duration)
          ? el('div', 'episode-duration', { textContent: firstText(episode.info?.duration) })
          : null,
      ]),
      button,
    ]);
    row.dataset.episodeId = id;
    const play = (event: Event) => {
      event.stopPropagation();
      this.playEp(id, extension, title, idText(this.show?.series_id));
    };
    button.addEventListener('click', play);
    row.addEventListener('click', play);
    row.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && event.target === row) play(event);
    });
    return row;
  }

  /** `playEp`: plays an episode of the open show and marks the list to reopen afterwards. */
  playEp(episodeId: string, extension: string, title: string, seriesId: string): void {
    const show = this.show ?? { series_id: seriesId };
    const cover = firstText(show.cover, show.stream_icon);
    const entry: CatalogueItem = {
      stream_id: episodeId,
      name: title,
      series_name: firstText(show.series_name, show.name),
      series_id: seriesId,
      _ext: extension || 'mkv',
      _cover: cover,
      stream_icon: cover,
    };
    if (show._genre !== undefined) entry._genre = show._genre;
    addHist(entry, 'series');
    writeEpisodeRequest({ episodeId, extension: extension || 'mkv', title, seriesId }, storedCredentials());
    setEpReturn(show);
    this.close();
    this.host.goToPlayer();
  }

  /** `playEpDirect`: plays an episode from its history entry; the list does not reopen afterwards. */
  playEpDirect(entry: HistoryEntry): void {
    const extension = firstText(entry._ext, entry.container_extension) || 'mkv';
    addHist(entry, 'series');
    writeEpisodeRequest({
      episodeId: idText(entry.stream_id),
      extension,
      title: firstText(entry.name, entry.title),
      seriesId: idText(entry.series_id),
    });
    clearEpReturn();
    this.host.goToPlayer();
  }

  /** `playFirstEpisode`: the first episode of the first real season; the list on failure. */
  async playFirstEpisode(show: CatalogueItem): Promise<void> {
    let info: SeriesInfo;
    try {
      info = await this.host.client.seriesInfo(idText(show.series_id));
    } catch {
      this.openEp(show);
      return;
    }
    const episode = firstEpisode(info);
    if (!episode) {
      this.openEp(show);
      return;
    }
    this.show = show;
    const extension = firstText(episode.container_extension, episode.info?.container_extension) || 'mkv';
    this.playEp(idText(episode.id), extension, episodeTitle(episode), idText(show.series_id));
  }

  /** Hold OK on an episode row: offer to favourite the open show. */
  holdRow(): void {
    if (this.show) this.host.holdShow(this.show);
  }
}
