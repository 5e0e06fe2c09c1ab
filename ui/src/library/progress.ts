// Where the viewer left off: resume positions (`r_`), durations (`d_`), finished flags (`w_`,
// `ws_`) written by the player and the episode list, and what cards and episode rows make of them.
import { idText, type CatalogueItem } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';
import { readFavourites, sectionOf, type FavouritesMap } from './favourites';
import { readHistory, readSignal, type HistoryEntry } from './history';

/** A position counts as a resume point only above this many seconds. */
export const RESUME_MIN_SECONDS = 10;

function numberAt(store: KeyValueStore, key: string): number {
  const value = Number.parseFloat(store.get(key) ?? '');
  return Number.isFinite(value) ? value : 0;
}

export function resumePosition(streamId: string, store: KeyValueStore = settings): number {
  return numberAt(store, `r_${streamId}`);
}

export function knownDuration(streamId: string, store: KeyValueStore = settings): number {
  return numberAt(store, `d_${streamId}`);
}

export function isFinished(streamId: string, store: KeyValueStore = settings): boolean {
  return store.get(`w_${streamId}`) === '1';
}

export function isSeriesFinished(seriesId: string, store: KeyValueStore = settings): boolean {
  return store.get(`ws_${seriesId}`) === '1';
}

/** "<h>h <m>m" from one hour up, else "<m>m" (whole minutes, rounded down). */
export function timeLabel(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  return hours >= 1 ? `${hours}h ${minutes}m` : `${minutes}m`;
}

/** Width of a progress bar in whole percent, 3 to 100; null when the duration is unknown. */
export function progressPercent(positionSeconds: number, durationSeconds: number): number | null {
  if (!(durationSeconds > 0)) return null;
  return Math.min(100, Math.max(3, Math.round((positionSeconds / durationSeconds) * 100)));
}

/** Newest history entry of the show's episodes (section "series", same show, with a stream id). */
export function lastWatchedEp(
  seriesId: string,
  history: readonly HistoryEntry[] = readHistory(),
): HistoryEntry | undefined {
  return history.find(
    (entry) => entry._section === 'series' && idText(entry.series_id) === seriesId && idText(entry.stream_id) !== '',
  );
}

/** Newest such entry that is not finished and has a resume point. */
export function lastIncompleteEp(
  seriesId: string,
  history: readonly HistoryEntry[] = readHistory(),
  store: KeyValueStore = settings,
): HistoryEntry | undefined {
  return history.find((entry) => {
    if (entry._section !== 'series' || idText(entry.series_id) !== seriesId) return false;
    const id = idText(entry.stream_id);
    return id !== '' && !isFinished(id, store) && resumePosition(id, store) > RESUME_MIN_SECONDS;
  });
}

export interface ResumeMeta {
  streamId: string;
  positionSeconds: number;
  durationSeconds: number;
  /** The episode's history entry, when it was looked up for a show. */
  episode?: HistoryEntry;
}

/** Resume data of a card: an unfinished movie or episode with a position above 10 s. */
export function resumeMeta(
  item: CatalogueItem,
  openSection: string,
  store: KeyValueStore = settings,
  history?: readonly HistoryEntry[],
): ResumeMeta | null {
  const section = sectionOf(item, openSection);
  let streamId: string;
  let episode: HistoryEntry | undefined;
  if (section === 'series') {
    const ownId = idText(item.stream_id);
    const seriesId = idText(item.series_id);
    if (ownId !== '' && ownId !== seriesId) {
      streamId = ownId;
    } else {
      episode = lastWatchedEp(seriesId, history ?? readHistory(store));
      if (!episode) return null;
      streamId = idText(episode.stream_id);
    }
  } else if (section === 'vod') {
    streamId = idText(item.stream_id);
  } else {
    return null;
  }
  if (streamId === '' || isFinished(streamId, store)) return null;
  const positionSeconds = resumePosition(streamId, store);
  if (positionSeconds <= RESUME_MIN_SECONDS) return null;
  const meta: ResumeMeta = { streamId, positionSeconds, durationSeconds: knownDuration(streamId, store) };
  if (episode) meta.episode = episode;
  return meta;
}

/** True when the card shows "✓ Watched": by `w_` for items with a stream id, else by `ws_`. */
export function cardFinished(item: CatalogueItem, store: KeyValueStore = settings): boolean {
  const streamId = idText(item.stream_id);
  if (streamId !== '') return isFinished(streamId, store);
  const seriesId = idText(item.series_id);
  return seriesId !== '' && isSeriesFinished(seriesId, store);
}

/** What the recommendation engine is handed. */
export interface RecommendationState {
  history: HistoryEntry[];
  favs: FavouritesMap;
  finishedSeries: Record<string, 1>;
}

export function recommendationState(store: KeyValueStore = settings): RecommendationState {
  const finishedSeries: Record<string, 1> = {};
  for (const key of store.keysWithPrefix('ws_')) {
    if (store.get(key) === '1') finishedSeries[key.slice(3)] = 1;
  }
  return { history: readSignal(store), favs: readFavourites(store), finishedSeries };
}
