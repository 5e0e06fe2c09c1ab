// What the viewer sees of remote-control mode besides the focus ring: the glow that slides to the
// focused control, and on television devices the hint bar of keys along the bottom edge. Page
// thread only; both elements belong to the engine and sit above everything without taking clicks.
import { CARD_SELECTOR, CATEGORY_SELECTOR, SIDEBAR_SELECTOR } from './conventions';

const TV_PATTERN = /AFT|Android TV|Google ?TV|_atv|SHIELD|BRAVIA|AOSP TV|;\s*TV\b/i;

export function isTelevision(userAgent: string): boolean {
  return TV_PATTERN.test(userAgent);
}

export function isAndroid(userAgent: string): boolean {
  return /Android/i.test(userAgent);
}

/** A hint: key cap and action word pairs. */
export type Hint = ReadonlyArray<readonly [key: string, action: string]>;

const CATEGORY_HINT: Hint = [
  ['OK', 'Open'],
  ['Hold OK', 'Reorder'],
  ['Back', 'Sidebar'],
];
const EPISODE_HINT: Hint = [
  ['OK', 'Play episode'],
  ['Back', 'Close'],
];
const SHOW_FAVOURITE_HINT: Hint = [
  ['OK', 'Favourite show'],
  ['Back', 'Close'],
];
const SIDEBAR_HINT: Hint = [
  ['OK', 'Open'],
  ['Right', 'Content'],
  ['☰', 'Menu'],
];
const CARD_HINT: Hint = [
  ['OK', 'Details'],
  ['Hold OK', 'Favourite'],
  ['Play', 'Play / Resume'],
  ['Back', 'Sidebar'],
  ['☰', 'Menu'],
];
const DEFAULT_HINT: Hint = [
  ['OK', 'Select'],
  ['Back', 'Back'],
  ['☰', 'Menu'],
];

/** The hint for the focused control (or none). */
export function hintFor(control: Element | null): Hint {
  if (!control) return DEFAULT_HINT;
  if (control.matches(CATEGORY_SELECTOR)) return CATEGORY_HINT;
  if (control.matches('.episode-row')) return EPISODE_HINT;
  if (control.matches('.hero-heart')) return SHOW_FAVOURITE_HINT;
  if (control.closest(SIDEBAR_SELECTOR)) return SIDEBAR_HINT;
  if (control.matches(CARD_SELECTOR)) return CARD_HINT;
  return DEFAULT_HINT;
}

export class HintBar {
  readonly element = document.createElement('div');
  private shown: Hint | null = null;

  constructor() {
    this.element.className = 'tv-hints';
    document.body.append(this.element);
  }

  show(control: Element | null): void {
    const hint = hintFor(control);
    if (hint === this.shown) return;
    this.shown = hint;
    const parts: Node[] = [];
    for (const [key, action] of hint) {
      const item = document.createElement('span');
      item.className = 'tv-hint';
      const cap = document.createElement('kbd');
      cap.className = 'tv-key';
      cap.textContent = key;
      item.append(cap, ` ${action}`);
      parts.push(item);
    }
    this.element.replaceChildren(...parts);
  }
}

/** The soft halo that slides from the previous focus to the new one. */
export class Glow {
  readonly element = document.createElement('div');

  constructor() {
    this.element.className = 'tv-glow';
    this.element.hidden = true;
    document.body.append(this.element);
  }

  follow(control: Element | null): void {
    if (!control || !control.isConnected) {
      this.element.hidden = true;
      return;
    }
    const box = control.getBoundingClientRect();
    const style = this.element.style;
    // Placed by a transform, which slides without laying out the page at every frame of the slide.
    style.transform = `translate(${box.left}px, ${box.top}px)`;
    style.width = `${box.width}px`;
    style.height = `${box.height}px`;
    this.element.hidden = false;
  }
}
