// The play request: settings-store keys the requesting screen writes just before it opens the
// player. The player screen and the controls overlay each read it once per page load.
import { catchupOfItem, type M3UCatchup } from '../provider/m3uCatchup';
import { readStreamOptions, type StreamOptions } from '../provider/streamOptions';
import { isRecord } from '../provider/types';
import type { KeyValueStore } from '../store/store';

export interface PlayRequest {
  url: string;
  name: string;
  section: string;
  id: string;
  seriesId: string;
  ext: string;
  thumb: string;
  /** The channel keeps an archive (catch-up capable). */
  archive: boolean;
  /** Live rewind was asked for (meaningful only for an archive channel played live). */
  dvr: boolean;
  /** Length of a catch-up programme in seconds; 0 when not a catch-up request. */
  catchupSeconds: number;
  /** The channel's live address while a catch-up programme plays. */
  liveUrl: string;
  /** Request headers the stream needs (M3U items that name them); null for none. */
  options: StreamOptions | null;
  /** How the archive of a playlist channel is addressed (its catch-up attributes); null otherwise. */
  catchup: M3UCatchup | null;
}

export const UNKNOWN_TITLE = 'Unknown';

export function readPlayRequest(store: KeyValueStore): PlayRequest {
  const text = (key: string) => store.get(key) ?? '';
  const duration = Number(text('stream_dur'));
  return {
    url: text('stream_url'),
    name: text('stream_name') || UNKNOWN_TITLE,
    section: text('stream_section') || 'live',
    id: text('stream_id'),
    seriesId: text('stream_series_id'),
    ext: text('stream_ext'),
    thumb: text('stream_thumb'),
    archive: text('stream_archive') === '1',
    dvr: text('stream_dvr') === '1',
    catchupSeconds: Number.isFinite(duration) && duration > 0 ? duration : 0,
    liveUrl: text('ts_live_url'),
    options: readStoredOptions(store.get('stream_options')),
    catchup: readStoredCatchup(store.get('stream_catchup')),
  };
}

/** The stored catch-up rule, checked as any stored data: an unknown kind or oversized template reads as none. */
function readStoredCatchup(text: string | null): M3UCatchup | null {
  if (text === null || text === '') return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!isRecord(value)) return null;
    return catchupOfItem({ catchup_type: value.type, catchup_source: value.source, tv_archive_duration: value.days });
  } catch {
    return null;
  }
}

function readStoredOptions(text: string | null): StreamOptions | null {
  if (text === null || text === '') return null;
  try {
    return readStreamOptions(JSON.parse(text));
  } catch {
    return null;
  }
}

/** The per-play options argument of `mpv_load` / `mpv_preload`: present only when there are options. */
export function loadOptions(request: PlayRequest): { options?: StreamOptions } {
  return request.options === null ? {} : { options: request.options };
}

export function isLive(request: PlayRequest): boolean {
  return request.section === 'live';
}

export function isCatchup(request: PlayRequest): boolean {
  return request.section === 'catchup';
}

/** An episode of a series (never live or catch-up, whatever keys an older request left). */
export function isEpisode(request: PlayRequest): boolean {
  return request.seriesId !== '' && !isLive(request) && !isCatchup(request);
}

/**
 * Films and episodes keep resume, finished and length records. Live channels have no position
 * worth keeping, and a catch-up programme carries its channel's id, which must not collect them.
 */
export function keepsProgress(request: PlayRequest): boolean {
  return request.id !== '' && !isLive(request) && !isCatchup(request);
}

/** Where playback starts: the stored resume point of a film or episode, else the beginning. */
export function startPosition(request: PlayRequest, store: KeyValueStore): number {
  if (isLive(request) || isCatchup(request)) return 0;
  return wholeSeconds(store.get(`r_${request.id}`));
}

export interface VolumeSetting {
  /** 0 to 1. */
  volume: number;
  muted: boolean;
}

/** The global volume; anything missing, non-numeric or out of range reads as full volume. */
export function readVolume(store: KeyValueStore): VolumeSetting {
  const text = store.get('player_volume');
  const value = text === null || text.trim() === '' ? NaN : Number(text);
  return {
    volume: Number.isFinite(value) && value >= 0 && value <= 1 ? value : 1,
    muted: store.get('player_muted') === '1',
  };
}

/** The engine's volume text: 0 when muted, else the volume in percent to the nearest whole number. */
export function engineVolumeText(setting: VolumeSetting): string {
  return String(engineVolume(setting));
}

/** The engine's volume, 0 to 100. */
export function engineVolume(setting: VolumeSetting): number {
  return setting.muted ? 0 : Math.round(setting.volume * 100);
}

/** A stored whole-seconds record; absent or unreadable reads as 0. */
export function wholeSeconds(text: string | null): number {
  const value = Number(text ?? '');
  return Number.isFinite(value) && value > 0 ? Math.floor(value) : 0;
}
