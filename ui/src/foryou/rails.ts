// For You rails: a heading over a horizontally scrolling row of poster cards. Each card carries
// its hero payload; focus, pointer and the remote's mark queue it on the hero.
import { el, lazyImage } from '../browse/dom';
import { heartText } from '../browse/cards';
import type { HeroPayload } from './hero';

export interface RailCard {
  caption: string;
  sub?: string;
  picture: string;
  /** The favourite key of the card's item; no heart when absent. */
  favouriteKey?: string;
  isFavourite?: boolean;
  payload: HeroPayload;
  open(): void;
  toggleFavourite?(): boolean;
}

const payloads = new WeakMap<Element, HeroPayload>();
const cardActions = new WeakMap<Element, RailCard>();

export function payloadOfCard(element: Element | null): HeroPayload | undefined {
  const card = element?.closest('.rail-card');
  return card ? payloads.get(card) : undefined;
}

export function railCardOf(element: Element | null): RailCard | undefined {
  const card = element?.closest('.rail-card');
  return card ? cardActions.get(card) : undefined;
}

export function buildRailCard(entry: RailCard, onPayload: (payload: HeroPayload) => void): HTMLElement {
  const poster = el('div', 'rail-poster');
  const image = lazyImage(entry.picture, 'rail-img');
  if (image) poster.append(image);
  const card = el('div', 'rail-card', { tabIndex: 0 }, [
    poster,
    el('div', 'rail-caption', { textContent: entry.caption, title: entry.caption }),
    entry.sub ? el('div', 'rail-sub', { textContent: entry.sub }) : null,
  ]);
  if (entry.favouriteKey && entry.toggleFavourite) {
    const heart = el('button', 'rail-heart', {
      type: 'button',
      tabIndex: -1,
      textContent: heartText(entry.isFavourite === true),
    });
    heart.dataset.favKey = entry.favouriteKey;
    heart.addEventListener('click', (event) => {
      event.stopPropagation();
      heart.textContent = heartText(entry.toggleFavourite!());
    });
    poster.append(heart);
  }
  payloads.set(card, entry.payload);
  cardActions.set(card, entry);
  card.addEventListener('click', () => entry.open());
  card.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target === card) entry.open();
  });
  card.addEventListener('pointerenter', () => onPayload(entry.payload));
  card.addEventListener('focus', () => onPayload(entry.payload));
  return card;
}

export function buildRail(label: string, cards: HTMLElement[], className = ''): HTMLElement {
  const track = el('div', 'rail-track', {}, cards);
  return el('section', `rail ${className}`.trim(), {}, [el('h3', 'rail-heading', { textContent: label }), track]);
}

/** Sets every heart of the same favourite key inside `root`. */
export function refreshRailHearts(root: ParentNode, key: string, favourite: boolean): void {
  for (const heart of root.querySelectorAll<HTMLElement>('.rail-heart')) {
    if (heart.dataset.favKey === key) heart.textContent = heartText(favourite);
  }
}

/**
 * The card at a rail's centre (the point held 4 units inside its left edge moves with the
 * scroll): the card containing it, else the card whose centre is nearest.
 */
export function cardAtRailCentre(track: HTMLElement): HTMLElement | null {
  const box = track.getBoundingClientRect();
  const x = box.left + box.width / 2;
  let nearest: HTMLElement | null = null;
  let distance = Infinity;
  for (const card of track.querySelectorAll<HTMLElement>('.rail-card')) {
    const rect = card.getBoundingClientRect();
    if (x >= rect.left && x <= rect.right) return card;
    const gap = Math.abs(rect.left + rect.width / 2 - x);
    if (gap < distance) {
      distance = gap;
      nearest = card;
    }
  }
  return nearest;
}

/** For vertical scrolling: the topmost rail below the hero, and its card nearest its left edge. */
export function cardForScroll(root: HTMLElement, heroBottom: number): HTMLElement | null {
  for (const rail of root.querySelectorAll<HTMLElement>('.rail')) {
    const rect = rail.getBoundingClientRect();
    if (rect.bottom <= heroBottom + 4 || rect.top >= window.innerHeight) continue;
    const track = rail.querySelector<HTMLElement>('.rail-track');
    if (!track) continue;
    const edge = track.getBoundingClientRect().left + 4;
    let best: HTMLElement | null = null;
    let distance = Infinity;
    for (const card of track.querySelectorAll<HTMLElement>('.rail-card')) {
      const cardRect = card.getBoundingClientRect();
      if (cardRect.right < edge - 2) continue;
      const gap = Math.abs(cardRect.left - edge);
      if (gap < distance) {
        distance = gap;
        best = card;
      }
    }
    return best;
  }
  return null;
}
