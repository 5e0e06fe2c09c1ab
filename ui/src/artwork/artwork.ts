// How a catalogue item's picture is drawn. A channel logo is usually wide or square with a
// transparent background, so it is shown whole, centred and scaled to fit, on a calm backdrop
// in a wide tile; film and show posters fill a poster-shaped box. Every place that shows a
// channel logo (browse cards, the guide's channel column, the player's now-playing line) takes
// the rule and the look from here.
import { lazyImage } from '../browse/dom';
import { sectionOf } from '../library/favourites';
import type { CatalogueItem } from '../provider/types';
import './artwork.css';

export type ArtworkShape = 'poster' | 'logo';

/** Class of a box that holds a channel logo: the backdrop, the logo centred in it. */
export const LOGO_BOX_CLASS = 'logo-box';
/** Class of a logo image inside such a box: drawn whole (object-fit: contain), with a margin. */
export const LOGO_IMAGE_CLASS = 'logo-image';

/**
 * 'logo' for channels (what plays as `live`: provider channels and playlist entries), 'poster'
 * for films and shows. Items carrying their own `_section` (History, Favourites) keep their
 * shape whichever section shows them; others take the open section's. Page thread; pure.
 */
export function artworkShape(item: CatalogueItem, openSection: string): ArtworkShape {
  return sectionOf(item, openSection) === 'live' ? 'logo' : 'poster';
}

/**
 * A channel logo for any place that shows one: a box of LOGO_BOX_CLASS (plus `className`, which
 * the caller's style sheet sizes) holding the lazily loaded logo. The box stays empty when the
 * address is not a web address or the image fails. Page thread; the caller owns the element.
 */
export function channelLogo(address: unknown, className = ''): HTMLElement {
  const box = document.createElement('span');
  box.className = className === '' ? LOGO_BOX_CLASS : `${LOGO_BOX_CLASS} ${className}`;
  const image = lazyImage(address, LOGO_IMAGE_CLASS);
  if (image) box.append(image);
  return box;
}
