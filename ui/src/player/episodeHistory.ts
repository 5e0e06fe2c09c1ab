// Episodes the player moves on to by itself (next episode, a switch in the overlay) go into the
// watch history and the recommendation signal in the same shapes the browse screen writes. An
// episode replaces its earlier entries of the series section and those without a section.
import type { KeyValueStore } from '../store/store';
import { HISTORY_KEY, HISTORY_LIMIT, pushSignal, type HistoryEntry } from '../library/history';
import { idText, isRecord } from '../provider/types';

export interface EpisodePlayed {
  id: string;
  seriesId: string;
  name: string;
  /** Container extension; "" when unknown. */
  ext: string;
}

type Entry = HistoryEntry & Record<string, unknown>;

function text(value: unknown): string {
  return typeof value === 'string' ? value : idText(value);
}

/** Builds the entry; show name and pictures come from the show's newest entry that names it. */
export function episodeHistoryEntry(history: readonly unknown[], played: EpisodePlayed, nowMs: number): Entry {
  const source = history.find(
    (entry): entry is Entry =>
      isRecord(entry) && text(entry.series_id) === played.seriesId && text(entry.series_name) !== '',
  );
  const cover = source ? text(source._cover) || text(source.cover) : '';
  return {
    stream_id: played.id,
    series_id: played.seriesId,
    name: played.name,
    series_name: source ? text(source.series_name) : '',
    _cover: cover,
    stream_icon: source ? cover || text(source.stream_icon) : '',
    _ext: played.ext || 'mkv',
    _section: 'series',
    _watchedAt: nowMs,
  };
}

/** Puts the episode at the head of both lists; a refused write is given up quietly. */
export function recordEpisode(store: KeyValueStore, played: EpisodePlayed, nowMs: number = Date.now()): void {
  const history = store.getArray<unknown>(HISTORY_KEY);
  const entry = episodeHistoryEntry(history, played, nowMs);
  const keptHistory = history.filter(
    (old) =>
      !(isRecord(old) && text(old.stream_id) === played.id && (old._section === 'series' || !text(old._section))),
  );
  store.lsSet(HISTORY_KEY, JSON.stringify([entry, ...keptHistory].slice(0, HISTORY_LIMIT)));
  pushSignal(entry, store);
}
