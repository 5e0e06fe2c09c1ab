// The billboard hero over the For You rails: the focused title's picture, meta line, genres and
// description. Updates are debounced (90 ms) for focus and pointer, and throttled (130 ms) while a
// rail is swiped or the content scrolls, so the picture cross-fade is not restarted every frame.
import { el, safeImageAddress } from '../browse/dom';
import { tmdbMetadata } from '../metadata/tmdb';
import { firstText } from '../library/favourites';
import type { CatalogueItem } from '../provider/types';

export const HERO_DEBOUNCE_MS = 90;
export const HERO_THROTTLE_MS = 130;

/** What a card hands the hero. */
export interface HeroPayload {
  title: string;
  year: number | null;
  cover: string;
  tmdb: string | null;
  source: CatalogueItem;
}

function numberOf(value: unknown): number {
  const parsed = typeof value === 'number' ? value : Number.parseFloat(typeof value === 'string' ? value : '');
  return Number.isFinite(parsed) ? parsed : Number.NaN;
}

/** The provider rating on 0–10; values outside the ranges (608, 55) count as 0. */
export function provRating(item: CatalogueItem): number {
  const fiveBased = numberOf(item.rating_5based);
  if (fiveBased > 0 && fiveBased <= 5) return fiveBased * 2;
  const rating = numberOf(item.rating);
  if (rating >= 0 && rating <= 10) return rating;
  return 0;
}

/** Five positions: the whole part of s/2 filled, plus one when its fraction is at least 0.5. */
export function heroStars(score: number): string {
  if (!(score > 0)) return '';
  const half = score / 2;
  const filled = Math.min(5, Math.floor(half) + (half - Math.floor(half) >= 0.5 ? 1 : 0));
  return '★'.repeat(filled) + '☆'.repeat(5 - filled);
}

export function heroQuality(name: string): string {
  const upper = name.toUpperCase();
  if (/\b(4K|UHD|2160P?)\b/.test(upper)) return '4K';
  if (/\b(FHD|1080P?|HD)\b/.test(upper)) return 'HD';
  return '';
}

export interface HeroView {
  description: string;
  picture: string;
  genres: string;
  score: number;
  year: string;
  seasons: string;
  quality: string;
}

/** The hero's content for a payload (cached TMDB data first, then the provider record). */
export function heroView(payload: HeroPayload): HeroView {
  const source = payload.source;
  const cached = payload.tmdb ? tmdbMetadata().cacheGet(payload.tmdb, 'tv') : null;
  const backdrop = Array.isArray(source.backdrop_path) ? source.backdrop_path[0] : source.backdrop_path;
  const seasonCount = numberOf(source.seasons_count);
  const seasons = Number.isFinite(seasonCount)
    ? seasonCount
    : Array.isArray(source.seasons)
      ? source.seasons.length
      : 0;
  const yearText =
    payload.year !== null ? String(payload.year) : firstText(source.releaseDate, source.release_date).slice(0, 4);
  return {
    description: firstText(cached?.plot, source.plot, source.description),
    picture: safeImageAddress(firstText(cached?.backdrop, backdrop, payload.cover, source.cover, source.stream_icon)),
    genres: cached && cached.genres.length > 0 ? cached.genres.join(' · ') : firstText(source.genre),
    score: provRating(source),
    year: yearText,
    seasons: seasons > 0 ? `${seasons} Season${seasons > 1 ? 's' : ''}` : '',
    quality: heroQuality(firstText(source.name, source.title, payload.title)),
  };
}

/** The hero panel of one render. Page thread only. */
export class Hero {
  readonly element: HTMLElement;
  private readonly layers: [HTMLImageElement, HTMLImageElement];
  private top = 0;
  private shownKey = '';
  private debounce: ReturnType<typeof setTimeout> | null = null;
  private queued: HeroPayload | null = null;
  private lastThrottled = 0;
  private trailing: ReturnType<typeof setTimeout> | null = null;
  private readonly title = el('h2', 'hero-title');
  private readonly meta = el('div', 'hero-meta');
  private readonly genres = el('div', 'hero-genres');
  private readonly description = el('p', 'hero-description');

  constructor(private readonly isShown: () => boolean) {
    const layer = () => {
      const image = el('img', 'hero-layer', { alt: '', referrerPolicy: 'no-referrer' });
      image.hidden = true;
      return image;
    };
    this.layers = [layer(), layer()];
    this.element = el('section', 'foryou-hero', {}, [
      el('div', 'hero-pictures', {}, this.layers),
      el('div', 'hero-shade'),
      el('div', 'hero-body', {}, [this.title, this.meta, this.genres, this.description]),
    ]);
  }

  /** Focus, pointer and remote-mark triggers: shown 90 ms after the last one. */
  queue(payload: HeroPayload): void {
    this.queued = payload;
    if (this.debounce !== null) clearTimeout(this.debounce);
    this.debounce = setTimeout(() => {
      this.debounce = null;
      if (this.queued) this.show(this.queued);
    }, HERO_DEBOUNCE_MS);
  }

  /** Swipe and scroll triggers: at most once per 130 ms, the first at once, the last delivered. */
  follow(pick: () => HeroPayload | null): void {
    const now = Date.now();
    if (this.trailing !== null) clearTimeout(this.trailing);
    const wait = this.lastThrottled + HERO_THROTTLE_MS - now;
    const run = () => {
      this.trailing = null;
      this.lastThrottled = Date.now();
      const payload = pick();
      if (payload) this.show(payload);
    };
    if (wait <= 0) run();
    else this.trailing = setTimeout(run, wait);
  }

  reset(): void {
    this.shownKey = '';
    this.title.textContent = '';
    this.meta.replaceChildren();
    this.genres.textContent = '';
    this.description.textContent = '';
    for (const layer of this.layers) layer.hidden = true;
  }

  show(payload: HeroPayload): void {
    if (!this.isShown()) return;
    const key = `${payload.tmdb ?? ''}|${payload.title}`;
    if (key === this.shownKey) return;
    this.shownKey = key;
    const view = heroView(payload);
    this.title.textContent = payload.title;
    const parts: HTMLElement[] = [];
    if (view.score > 0) {
      parts.push(el('span', 'hero-stars', { textContent: `${heroStars(view.score)} ${view.score.toFixed(1)}` }));
    }
    if (view.year) parts.push(el('span', 'hero-part', { textContent: view.year }));
    if (view.seasons) parts.push(el('span', 'hero-part', { textContent: view.seasons }));
    if (view.quality) parts.push(el('span', 'badge hero-quality', { textContent: view.quality }));
    this.meta.replaceChildren(...parts);
    this.genres.textContent = view.genres;
    this.description.textContent = view.description;
    this.swapPicture(view.picture);
  }

  private swapPicture(address: string): void {
    if (address === '') {
      for (const layer of this.layers) layer.hidden = true;
      return;
    }
    const visible = this.layers[this.top]!;
    if (!visible.hidden && visible.src === address) return;
    const next = this.layers[1 - this.top]!;
    const reveal = () => {
      next.hidden = false;
      next.classList.add('on-top');
      visible.classList.remove('on-top');
      this.top = 1 - this.top;
    };
    if (next.src === address && next.complete && next.naturalWidth > 0) {
      reveal();
      return;
    }
    next.onload = () => {
      next.onload = null;
      if (next.src === address) reveal();
    };
    next.onerror = () => {
      next.onerror = null;
      next.hidden = true;
    };
    next.src = address;
  }
}
