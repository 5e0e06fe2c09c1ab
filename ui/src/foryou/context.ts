// What the For You parts share for one render: the screen, the stale check, the hero and the
// places to draw into.
import type { BrowseScreen } from '../browse/BrowseScreen';
import type { Hero, HeroPayload } from './hero';

export type ForYouType = 'series' | 'vod';

export interface RenderContext {
  screen: BrowseScreen;
  type: ForYouType;
  /** True once the viewer left For You, changed the type or a newer render started. */
  stale(): boolean;
  hero: Hero;
  /** Main area (engine rows, message or film grid). */
  main: HTMLElement;
  /** Area of the extra rails under the main area. */
  extras: HTMLElement;
  queueHero(payload: HeroPayload): void;
}
