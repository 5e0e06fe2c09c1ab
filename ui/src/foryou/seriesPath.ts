// The TV-show side of For You: enrich the series list with cached metadata, run the engine, draw
// preliminary rows at once, load the metadata of what is shown, and draw the final rows.
import { favKey, isFav, readFavourites, togFav } from '../library/favourites';
import { readSignal } from '../library/history';
import { appLog } from '../host/HostClient';
import { idText, isRecord, type CatalogueItem } from '../provider/types';
import { buildAffinityProfile, type RecsState } from '../recs/affinity';
import { buildCatalogIndex } from '../recs/catalogIndex';
import { engineMemory } from '../recs/memory';
import { buildRows, type RecItem, type RecRow } from '../recs/rows';
import { tmdbMetadata } from '../metadata/tmdb';
import { settings, type KeyValueStore } from '../store/store';
import type { RenderContext } from './context';
import { kidsAllows } from '../kids/browseKids';
import { buildRail, buildRailCard, refreshRailHearts } from './rails';

export const LANG_PREFS_KEY = 'recs_lang_prefs';
export const LANG_PROMPT_KEY = 'recs_lang_prompt_shown';
export const LANG_PROMPT_DELAY_MS = 800;

export function readLangPrefs(store: KeyValueStore = settings): string[] | null {
  const value = store.getJson<unknown>(LANG_PREFS_KEY, null);
  if (!Array.isArray(value)) return null;
  const codes = value.filter((code): code is string => typeof code === 'string' && code !== '');
  return codes.length > 0 ? codes : null;
}

/** The engine's state record from the settings store. */
export function readRecsState(store: KeyValueStore = settings): RecsState {
  const finishedSeries: Record<string, boolean> = {};
  for (const key of store.keysWithPrefix('ws_')) {
    if (store.get(key) === '1') finishedSeries[key.slice(3)] = true;
  }
  return { history: readSignal(store), favs: readFavourites(store), finishedSeries };
}

/** The series id a card opens: the viewer's language choice when the group has that variant. */
export function seriesIdToOpen(item: RecItem, store: KeyValueStore = settings): string {
  const language = store.get(`langpref_${item.tmdb}`);
  const variant = language ? item.variants.find((entry) => entry.langCode === language) : undefined;
  return variant ? variant.series_id : item.canonical.series_id;
}

/** The provider items of the rows' titles, found in one pass over the held show list. */
function sourcesOf(context: RenderContext, rows: readonly RecRow[]): Map<string, CatalogueItem> {
  const wanted = new Set<string>();
  for (const row of rows) for (const item of row.items) wanted.add(item.canonical.series_id);
  const found = new Map<string, CatalogueItem>();
  for (const entry of context.screen.loader.memoryItems('series', 'all') ?? []) {
    const id = idText(entry.series_id);
    if (wanted.has(id) && !found.has(id)) found.set(id, entry);
  }
  return found;
}

function rowCard(context: RenderContext, item: RecItem, sources: ReadonlyMap<string, CatalogueItem>): HTMLElement {
  const { screen } = context;
  const caption = item.year !== null ? `${item.cleanTitle} (${item.year})` : item.cleanTitle;
  const record: CatalogueItem = {
    series_id: item.canonical.series_id,
    series_name: item.cleanTitle,
    name: item.cleanTitle,
    cover: item.cover,
    stream_icon: item.cover,
    _section: 'series',
  };
  const source = sources.get(item.canonical.series_id);
  return buildRailCard(
    {
      caption,
      picture: item.cover,
      favouriteKey: favKey(record),
      isFavourite: isFav(record),
      toggleFavourite: () => {
        const now = togFav(record, 'series');
        screen.favouriteChanged(favKey(record), now);
        refreshRailHearts(screen.layout.scroller, favKey(record), now);
        return now;
      },
      payload: {
        title: item.cleanTitle,
        year: item.year,
        cover: item.cover,
        tmdb: item.tmdb,
        source: source ?? record,
      },
      open: () =>
        screen.episodes.openEp({ ...record, series_id: seriesIdToOpen(item), _tmdb: item.tmdb, _langRedirected: true }),
    },
    (payload) => context.queueHero(payload),
  );
}

/** Draws the rows: the first at once (and on the hero), each further one on its own tick. */
function drawRows(context: RenderContext, engineRows: RecRow[], drawExtras: () => void): void {
  // A kids profile keeps the shows of its allowed categories; a row left empty is not drawn.
  const rows = engineRows
    .map((row) => ({
      ...row,
      items: row.items.filter((item) =>
        kidsAllows(context.screen, { series_id: item.canonical.series_id, _section: 'series' }, 'series'),
      ),
    }))
    .filter((row) => row.items.length > 0);
  context.main.replaceChildren();
  context.hero.reset();
  context.hero.element.hidden = false;
  const [first, ...rest] = rows;
  const sources = sourcesOf(context, rows);
  const draw = (row: RecRow) => {
    const cards = row.items.map((item) => rowCard(context, item, sources));
    context.main.append(buildRail(row.label, cards, `rail-${row.type}`));
  };
  if (first) {
    draw(first);
    const item = first.items[0];
    if (item) {
      context.hero.show({
        title: item.cleanTitle,
        year: item.year,
        cover: item.cover,
        tmdb: item.tmdb,
        source: sources.get(item.canonical.series_id) ?? {
          name: item.canonical.name,
          cover: item.cover,
        },
      });
    }
  }
  let index = 0;
  const next = () => {
    if (context.stale()) return;
    const row = rest[index++];
    if (!row) {
      drawExtras();
      return;
    }
    draw(row);
    setTimeout(next, 0);
  };
  setTimeout(next, 0);
}

export interface SeriesPathHooks {
  message(icon: string, title: string, text: string): void;
  line(text: string): void;
  drawExtras(): void;
  openFirstRunPrompt(): void;
}

function anchorIds(state: RecsState, shows: readonly CatalogueItem[]): string[] {
  const index = buildCatalogIndex(shows);
  const ids: string[] = [];
  const add = (record: unknown) => {
    if (!isRecord(record)) return;
    const entry = index.bySeriesId.get(idText(record.series_id));
    if (entry?.tmdb && !ids.includes(entry.tmdb)) ids.push(entry.tmdb);
  };
  for (const entry of state.history) add(entry);
  for (const record of Object.values(state.favs)) add(record);
  return ids;
}

/** The TV-show path; every step after a wait first checks the render is still current. */
export async function renderSeries(context: RenderContext, hooks: SeriesPathHooks): Promise<void> {
  const metadata = tmdbMetadata();
  try {
    hooks.line('⭐ Building your TV Shows recommendations…');
    const langPrefs = readLangPrefs();
    let shows = context.screen.loader.memoryItems('series', 'all');
    if (!shows) {
      hooks.line('⭐ Loading catalog…');
      shows = await context.screen.wholeSection('series');
      if (context.stale()) return;
    }
    const state = readRecsState();
    metadata.applyCache(shows, 'tv');

    const anchors = anchorIds(state, shows);
    if (anchors.length > 0) {
      metadata.registerIds(anchors, 'tv');
      await metadata.loadFromSupabase(anchors, 'tv');
      if (context.stale()) return;
      metadata.applyCache(shows, 'tv');
    }

    let index = buildCatalogIndex(shows);
    let profile = buildAffinityProfile(state, index);
    const preliminary = buildRows(profile, index, { langPrefs });
    let drawn = false;
    if (preliminary.length > 0) {
      engineMemory.index = index;
      engineMemory.profile = profile;
      drawRows(context, preliminary, hooks.drawExtras);
      drawn = true;
    }
    const rowIds = metadata.collectRowIds(preliminary, 'tv');
    const wanted = [...rowIds];
    for (const id of metadata.collectNoGenreIds(index.groups, 'tv')) if (!wanted.includes(id)) wanted.push(id);
    let loaded = false;
    if (wanted.length > 0) {
      metadata.registerIds(wanted, 'tv');
      await metadata.loadFromSupabase(wanted, 'tv');
      if (context.stale()) return;
      metadata.applyCache(shows, 'tv');
      index = buildCatalogIndex(shows);
      profile = buildAffinityProfile(state, index);
      loaded = wanted.some((id) => metadata.cacheGet(id, 'tv') !== null);
    }

    const rows = buildRows(profile, index, { langPrefs });
    engineMemory.index = index;
    engineMemory.profile = profile;
    if (rows.length === 0) {
      hooks.message(
        '⭐',
        'Building your recommendations',
        'Your content library is being indexed. Check back in a moment — personalised rows will appear here once ready.',
      );
      return;
    }
    if (loaded || !drawn) drawRows(context, rows, hooks.drawExtras);
    if (settings.get(LANG_PROMPT_KEY) === null) {
      setTimeout(() => {
        if (context.screen.section === 'foryou' && settings.get(LANG_PROMPT_KEY) === null) hooks.openFirstRunPrompt();
      }, LANG_PROMPT_DELAY_MS);
    }
  } catch (error) {
    if (context.stale()) return;
    const text = error instanceof Error ? error.message : String(error);
    appLog(`[recs-engine] ${text}`);
    hooks.message('⭐', 'Recommendations unavailable', 'Could not load recommendations right now. Try again shortly.');
  }
}
