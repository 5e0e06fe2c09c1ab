// One card per catalogue item: image with a placeholder, title, extension, rating and catch-up
// badges, progress ("▶ Resume …" or "✓ Watched"), the heart, and on History cards a "✕".
import { LOGO_BOX_CLASS, LOGO_IMAGE_CLASS, artworkShape } from '../artwork/artwork';
import { favKey, sectionOf } from '../library/favourites';
import type { HistoryEntry } from '../library/history';
import { cardFinished, progressPercent, resumeMeta, timeLabel } from '../library/progress';
import type { CatalogueItem } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';
import { el, lazyImage } from './dom';
import { hasArchive } from './playRequest';

export interface CardContext {
  /** The open section (the section of items without `_section`). */
  section: string;
  historyCards: boolean;
  /** Favourite keys, read once per page of cards. */
  favouriteKeys: ReadonlySet<string>;
  /** The history, read once per page of cards (resume data of shows). */
  history: readonly HistoryEntry[];
  store?: KeyValueStore;
  onOpen(item: CatalogueItem, card: HTMLElement): void;
  onHeart(item: CatalogueItem, card: HTMLElement): void;
  onDelete?(item: CatalogueItem, card: HTMLElement): void;
  onHold?(item: CatalogueItem, card: HTMLElement): void;
}

const itemsOfCards = new WeakMap<Element, CatalogueItem>();

/** The item a card element (or anything inside it) stands for. */
export function itemOfCard(element: Element | null): CatalogueItem | undefined {
  const card = element?.closest('.card');
  return card ? itemsOfCards.get(card) : undefined;
}

export function displayName(item: CatalogueItem): string {
  for (const value of [item.name, item.title, item.series_name]) {
    if (typeof value === 'string' && value !== '') return value;
  }
  return '';
}

function imageOf(item: CatalogueItem): unknown {
  const backdrop = Array.isArray(item.backdrop_path) ? item.backdrop_path[0] : item.backdrop_path;
  for (const value of [item.stream_icon, item.cover, item._cover, backdrop]) {
    if (typeof value === 'string' && value !== '') return value;
  }
  return '';
}

/** "IMDB: <r>" with one decimal, from `rating` else `rating_5based`; "" when empty or "N/A". */
export function ratingBadge(item: CatalogueItem): string {
  for (const value of [item.rating, item.rating_5based]) {
    if (value === undefined || value === null || value === '' || value === 'N/A') continue;
    const number = Number.parseFloat(String(value));
    if (Number.isFinite(number)) return `IMDB: ${number.toFixed(1)}`;
  }
  return '';
}

export function heartText(favourite: boolean): string {
  return favourite ? '❤️' : '🤍';
}

export function buildCard(item: CatalogueItem, context: CardContext): HTMLElement {
  const store = context.store ?? settings;
  // Channels get a wide tile showing the whole logo; films and shows a poster the picture fills.
  const logo = artworkShape(item, context.section) === 'logo';
  const card = el('div', logo ? 'card card-channel' : 'card', { tabIndex: 0 });
  itemsOfCards.set(card, item);
  const title = displayName(item);
  const picture = el('div', logo ? `card-image ${LOGO_BOX_CLASS}` : 'card-image', {}, [
    el('span', 'card-placeholder', { textContent: title.slice(0, 1) }),
  ]);
  const image = lazyImage(imageOf(item), logo ? `card-img ${LOGO_IMAGE_CLASS}` : 'card-img');
  // A logo goes before the placeholder, which its style then hides: a transparent logo must not
  // show the letter through it. A failed image removes itself and the letter shows again.
  if (image) picture.prepend(image);
  card.append(picture);

  const badges = el('div', 'card-badges');
  const rating = ratingBadge(item);
  if (rating) badges.append(el('span', 'badge badge-rating', { textContent: rating }));
  const section = sectionOf(item, context.section);
  if (section === 'live' && hasArchive(item)) {
    badges.append(
      el('span', 'badge badge-catchup', { textContent: '🕙', title: 'Catch-up available — rewind up to 2h' }),
    );
  }
  if (badges.childElementCount > 0) card.append(badges);

  const body = el('div', 'card-body', {}, [el('div', 'card-title', { textContent: title, title })]);
  if (typeof item.container_extension === 'string' && item.container_extension !== '') {
    body.append(el('div', 'card-ext', { textContent: item.container_extension.toUpperCase() }));
  }
  if (cardFinished(item, store)) {
    body.append(el('div', 'card-watched', { textContent: '✓ Watched' }));
  } else {
    const resume = resumeMeta(item, context.section, store, context.history);
    if (resume) {
      const percent = progressPercent(resume.positionSeconds, resume.durationSeconds);
      if (percent !== null) {
        const bar = el('div', 'card-progress', {}, [el('div', 'card-progress-fill')]);
        (bar.firstElementChild as HTMLElement).style.width = `${percent}%`;
        picture.append(bar);
      }
      body.append(el('div', 'card-resume', { textContent: `▶ Resume ${timeLabel(resume.positionSeconds)}` }));
    }
  }
  card.append(body);

  const key = favKey(item);
  if (key !== '') {
    const heart = el('button', 'card-heart', {
      type: 'button',
      textContent: heartText(context.favouriteKeys.has(key)),
    });
    heart.addEventListener('click', (event) => {
      event.stopPropagation();
      context.onHeart(item, card);
    });
    card.append(heart);
  }
  if (context.historyCards && context.onDelete) {
    const remove = el('button', 'card-delete', { type: 'button', textContent: '✕', title: 'Delete from history' });
    remove.addEventListener('click', (event) => {
      event.stopPropagation();
      context.onDelete?.(item, card);
    });
    card.append(remove);
  }
  card.addEventListener('click', () => context.onOpen(item, card));
  card.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target === card) context.onOpen(item, card);
  });
  return card;
}

/** Sets the heart of every card of the same favourite key on screen. */
export function refreshHearts(root: ParentNode, key: string, favourite: boolean): void {
  for (const card of root.querySelectorAll('.card')) {
    const item = itemsOfCards.get(card);
    if (!item || favKey(item) !== key) continue;
    const heart = card.querySelector('.card-heart');
    if (heart) heart.textContent = heartText(favourite);
  }
}
