// The film side of For You: the taste profile, a rotating OMDb-scored sample of the catalogue,
// the stored candidate pool, and a grid paged ten at a time.
import { buildCard } from '../browse/cards';
import { el } from '../browse/dom';
import { appLog } from '../host/HostClient';
import { favKey, readFavourites, togFav } from '../library/favourites';
import { readHistory } from '../library/history';
import { oCacheSave, omdb, omdbClient, omdbRating, type OmdbRecord } from '../metadata/omdb';
import { idText, isRecord, type CatalogueItem } from '../provider/types';
import {
  FY_MAX,
  FY_MIN,
  FY_SAMPLE,
  FY_SHOW,
  POOL_STORED,
  SAME_LANGUAGE_MINIMUM,
  SAMPLE_HEAD,
  langTag,
  nameOf,
  scoreItem,
  scoreSample,
  tasteProfile,
  type TasteProfile,
} from '../recs/films';
import { provRating } from './hero';
import { settings } from '../store/store';
import type { RenderContext } from './context';
import { kidsAllows } from '../kids/browseKids';

export interface FilmPathHooks {
  message(icon: string, title: string, text: string): HTMLElement;
  line(text: string): void;
  drawExtras(): void;
  openEntryForm(box: HTMLElement): void;
}

function top(map: ReadonlyMap<string, number>, count: number): string[] {
  return [...map]
    .sort((left, right) => right[1] - left[1])
    .slice(0, count)
    .map(([key]) => key);
}

function candidatesOf(films: readonly CatalogueItem[], profile: TasteProfile): CatalogueItem[] {
  return films.filter((item) => {
    const name = nameOf(item).toLowerCase();
    return (
      !profile.seen.has(name) && !profile.favNames.has(name) && settings.get(`w_${idText(item.stream_id)}`) !== '1'
    );
  });
}

function sortCandidates(items: CatalogueItem[], preferred: readonly string[], profile: TasteProfile): CatalogueItem[] {
  const isPreferred = (item: CatalogueItem) => (preferred.includes(langTag(nameOf(item))) ? 1 : 0);
  return items
    .map((item, position) => ({ item, position }))
    .sort(
      (left, right) =>
        isPreferred(right.item) - isPreferred(left.item) ||
        (profile.catAff.get(idText(right.item.category_id)) ?? 0) -
          (profile.catAff.get(idText(left.item.category_id)) ?? 0) ||
        provRating(right.item) - provRating(left.item) ||
        left.position - right.position,
    )
    .map((entry) => entry.item);
}

/** The next sample window of the head and the stored rotation offset. */
export function takeSample(head: readonly CatalogueItem[], type: string): CatalogueItem[] {
  const stored = Number.parseInt(settings.get(`foryou_off_${type}`) ?? '', 10);
  const offset = Number.isFinite(stored) && stored >= 0 ? stored : 0;
  const sample: CatalogueItem[] = [];
  if (head.length > 0)
    for (let index = 0; index < FY_SAMPLE; index++) sample.push(head[(offset + index) % head.length]!);
  settings.set(`foryou_off_${type}`, head.length > 0 ? String((offset + FY_SAMPLE) % head.length) : '0');
  return sample;
}

function mergePool(type: string, scored: CatalogueItem[], profile: TasteProfile): CatalogueItem[] {
  const merged = new Map<string, CatalogueItem>();
  for (const item of settings.getArray<unknown>(`foryou_pool_${type}`)) {
    if (isRecord(item)) merged.set(nameOf(item as CatalogueItem).toLowerCase(), item as CatalogueItem);
  }
  for (const item of scored) merged.set(nameOf(item).toLowerCase(), item);
  const kept = [...merged]
    .filter(([name]) => name !== '' && !profile.seen.has(name) && !profile.favNames.has(name))
    .map(([, item]) => ({ ...item, _recScore: scoreItem(item, profile.aff, profile.langs) }))
    .filter((item) => item._recScore > 0)
    .sort(
      (left, right) =>
        right._recScore - left._recScore ||
        (omdbRating((right as CatalogueItem)._omdb as OmdbRecord) ?? 0) -
          (omdbRating((left as CatalogueItem)._omdb as OmdbRecord) ?? 0),
    )
    .slice(0, FY_MAX);
  settings.set(`foryou_pool_${type}`, JSON.stringify(kept.slice(0, POOL_STORED)));
  return kept;
}

export async function renderFilms(context: RenderContext, hooks: FilmPathHooks): Promise<void> {
  const { screen, type } = context;
  hooks.line('⭐ Building your Movies recommendations…');
  const hasKey = omdbClient().key() !== '';
  const profile = await tasteProfile(type, { lookup: hasKey ? omdb : null });
  if (context.stale()) return;
  if (!hasKey) {
    hooks.message('🔑', 'Recommendations need an account', 'Sign in to get personalised recommendations.');
    hooks.drawExtras();
    return;
  }
  if (profile.count < FY_MIN) {
    const needed = FY_MIN - profile.count;
    const box = hooks.message(
      '⭐',
      "Let's learn your taste first",
      `Watch ${needed} more ${needed === 1 ? 'movie' : 'movies'} and we'll start recommending titles you'll love — matched by genre and language.`,
    );
    const enter = el('button', 'foryou-enter-button', { type: 'button' }, [
      el('span', 'foryou-icon', { textContent: '✏️' }),
      ` Enter 3 movies you like `,
      el('span', 'foryou-icon', { textContent: '→' }),
    ]);
    enter.addEventListener('click', () => hooks.openEntryForm(box));
    box.append(el('div', 'foryou-divider', { textContent: 'or' }), enter);
    hooks.drawExtras();
    return;
  }
  const topGenres = top(profile.aff, 3);
  const preferred = top(profile.langs, 3);
  appLog(
    `[foryou] type=${type} count=${profile.count} genres=${profile.genres} topG=${topGenres.join('/')} langs=${preferred.join('/')}`,
  );
  hooks.line('⭐ Finding the best Movies for you…');
  const films = await screen.wholeSection('vod').catch(() => [] as CatalogueItem[]);
  if (context.stale()) return;

  let candidates = candidatesOf(films, profile).filter((item) => kidsAllows(screen, item, 'vod'));
  if (preferred.length > 0) {
    const same = candidates.filter((item) => preferred.includes(langTag(nameOf(item))));
    if (same.length >= SAME_LANGUAGE_MINIMUM) candidates = same;
  }
  candidates = sortCandidates(candidates, preferred, profile);

  let results: CatalogueItem[] = [];
  if (profile.genres >= 1) {
    const sample = takeSample(candidates.slice(0, SAMPLE_HEAD), type);
    const scored = await scoreSample(sample, profile.aff, profile.langs, omdb);
    oCacheSave();
    if (context.stale()) return;
    results = mergePool(type, scored, profile);
  }
  const fallback = results.length === 0;
  if (fallback) results = candidates.slice(0, FY_MAX);

  if (results.length === 0) {
    hooks.message(
      '🍿',
      'No fresh matches right now',
      "We couldn't find new movies to suggest just yet. Watch a bit more and check back soon.",
    );
    hooks.drawExtras();
    return;
  }
  const genresText = profile.genres === 0 ? 'top picks' : topGenres.join(', ');
  const sub =
    (fallback ? 'Popular in your languages • ' : 'Based on your watch history • ') +
    genresText +
    (preferred.length > 0 ? ` • ${preferred.join('/')}` : '');
  drawGrid(context, results, sub);
  hooks.drawExtras();
}

function drawGrid(context: RenderContext, found: CatalogueItem[], sub: string): void {
  const results = found.filter((item) => kidsAllows(context.screen, item, 'vod'));
  const { screen } = context;
  const grid = el('div', 'grid foryou-grid');
  const count = el('div', 'foryou-count');
  context.main.replaceChildren(
    el('div', 'foryou-heading', {}, [
      el('h2', 'foryou-title', { textContent: '⭐ Recommended Movies for You' }),
      el('div', 'foryou-sub', { textContent: sub }),
    ]),
    count,
    grid,
  );
  const favouriteKeys = new Set(Object.keys(readFavourites()));
  const history = readHistory();
  let shown = 0;
  const more = () => {
    const next = results.slice(shown, shown + FY_SHOW);
    for (const item of next) {
      grid.append(
        buildCard(item, {
          section: 'vod',
          historyCards: false,
          favouriteKeys,
          history,
          onOpen: (chosen) => screen.play({ ...chosen, _section: 'vod' }, false),
          onHeart: (chosen) => screen.favouriteChanged(favKey(chosen), togFav(chosen, 'vod')),
        }),
      );
    }
    shown += next.length;
    const total = results.length;
    count.textContent = `${shown} of ${total} recommendation${total === 1 ? '' : 's'}`;
  };
  more();
  filmPaging.set(screen, () => {
    if (!context.stale() && shown < results.length) more();
  });
}

/** The next-page step of the shown film grid, called by the screen's paging. */
export const filmPaging = new WeakMap<object, () => void>();
