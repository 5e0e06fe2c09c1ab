// The head of the Movies and TV Shows "All" grid when an OMDb key is set: the section's recently
// watched titles, its favourites, and "Recommended for You" from OMDb genres, over the "All"
// cards. The cards are drawn first; the recommendations follow when their lookups are done.
// Page thread only.
import './recommendedStrip.css';
import type { BrowseScreen } from '../browse/BrowseScreen';
import { buildCard, type CardContext } from '../browse/cards';
import { el } from '../browse/dom';
import { registerGridHead } from '../browse/gridHeads';
import { favKey, favouritesList, readFavourites, togFav } from '../library/favourites';
import { historyView, readHistory } from '../library/history';
import { omdb, omdbKey } from '../metadata/omdb';
import { ALL_CATEGORIES } from '../provider/catalogue';
import type { CatalogueItem } from '../provider/types';
import { buildRecs } from '../recs/strip';

/** Cards of the recently watched and favourites rows. */
export const STRIP_CARDS = 20;

function strip(heading: string, cards: HTMLElement[], className = ''): HTMLElement {
  return el('section', `grid-strip ${className}`.trim(), {}, [
    el('h3', 'grid-strip-heading', { textContent: heading }),
    el('div', 'grid-strip-track', {}, cards),
  ]);
}

function cardContext(screen: BrowseScreen, section: 'vod' | 'series'): CardContext {
  return {
    section,
    historyCards: false,
    favouriteKeys: new Set(Object.keys(readFavourites())),
    history: readHistory(),
    onOpen: (item) => screen.choose(item),
    onHeart: (item) => screen.favouriteChanged(favKey(item), togFav(item, section)),
  };
}

/** Fills the recommendation block when its lookups are done, or takes it away when none match. */
async function fillRecommendations(block: HTMLElement, context: CardContext, shown: readonly CatalogueItem[]) {
  const results = await buildRecs(shown, readHistory(), (title) => omdb(title)).catch(() => []);
  // A fresh render or another section took the block away meanwhile.
  if (!block.isConnected) return;
  if (results.length === 0) {
    block.remove();
    return;
  }
  block.replaceChildren(
    el('h3', 'grid-strip-heading', { textContent: '⭐ Recommended for You' }),
    el('div', 'grid-strip-sub', { textContent: 'based on watch history' }),
    el(
      'div',
      'grid-strip-track',
      {},
      results.map((item) => buildCard(item, context)),
    ),
  );
}

registerGridHead({
  id: 'recommended-strip',
  order: 10,
  draw(screen, shown) {
    const section = screen.section;
    if (section !== 'vod' && section !== 'series') return null;
    if (screen.categoryId !== ALL_CATEGORIES || shown !== screen.openList || omdbKey() === '') return null;
    const context = cardContext(screen, section);
    const heads: HTMLElement[] = [];
    // Through the screen's filter, so a kids profile sees only what its lists show.
    const watched = screen.visibleItems(historyView(context.history, section)).slice(0, STRIP_CARDS);
    if (watched.length > 0) {
      heads.push(
        strip(
          '🕐 Recently Watched',
          watched.map((item) => buildCard(item, context)),
        ),
      );
    }
    const favourites = screen.visibleItems(favouritesList(section)).slice(0, STRIP_CARDS);
    if (favourites.length > 0) {
      heads.push(
        strip(
          '❤️ Favourites',
          favourites.map((item) => buildCard(item, context)),
        ),
      );
    }
    const block = el('section', 'grid-strip grid-strip-recs', {}, [
      el('h3', 'grid-strip-heading', { textContent: '⭐ Building recommendations...' }),
    ]);
    heads.push(block, el('h3', 'grid-strip-heading grid-all-heading', { textContent: 'All' }));
    screen.layout.count.textContent = `${shown.length} items total`;
    void fillRecommendations(block, context, shown);
    return heads;
  },
});
