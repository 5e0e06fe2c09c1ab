// Starting a past programme from the browse screen's guide: the stretch within the rewind
// ceiling, the address in the provider's form, and the play request. Page thread only.
import { ownPlayableAddress } from '../provider/addresses';
import { catchupOfItem } from '../provider/m3uCatchup';
import { readStreamOptions } from '../provider/streamOptions';
import { idText, type CatalogueItem } from '../provider/types';
import type { KeyValueStore } from '../store/store';
import { hasArchive, retentionDays, rewindCeilingMinutes, type CatchupModule } from './catchup';
import type { Programme } from './programmes';

const FALLBACK_LENGTH_SECONDS = 1_800;

export interface CatchupStretch {
  startSec: number;
  stopSec: number;
  minutes: number;
}

/**
 * The stretch to play for a programme, or null when it must play live instead (no start, or a
 * start still ahead). A start before the ceiling is moved up to it; the end is the programme's
 * stop when that is after the start, else half an hour on.
 */
export function catchupStretch(programme: Programme, retention: number, nowMs: number): CatchupStretch | null {
  const now = Math.floor(nowMs / 1000);
  let start = Math.floor(programme.start_ts / 1000);
  if (!(start > 0) || start > now) return null;
  const earliest = now - rewindCeilingMinutes(retention) * 60;
  if (start < earliest) start = earliest;
  const stop = Math.floor(programme.stop_ts / 1000);
  const end = stop > start ? stop : start + FALLBACK_LENGTH_SECONDS;
  return { startSec: start, stopSec: end, minutes: Math.max(1, Math.ceil((end - start) / 60)) };
}

/**
 * Whether a channel's past programme can be played from its archive: a provider channel with an
 * archive, or an M3U channel whose entry says how its archive is addressed.
 */
export function canPlayCatchup(channel: CatalogueItem): boolean {
  const id = idText(channel.stream_id);
  if (!hasArchive(channel) || id === '') return false;
  return !id.startsWith('m3u_') || (catchupOfItem(channel) !== null && ownPlayableAddress(channel) !== null);
}

export interface PlayCatchupSteps {
  catchup: CatchupModule;
  store: KeyValueStore;
  /** Plays the channel live instead. */
  playLive(channel: CatalogueItem): void;
  /** Forgets a pending episode-list return and records the channel in History. */
  beforePlay(channel: CatalogueItem): void;
  goToPlayer(): void;
  now?: () => number;
}

/** `playCatchup`: writes the catch-up play request and opens the player (or plays live). */
export async function playCatchup(
  channel: CatalogueItem,
  programme: Programme,
  steps: PlayCatchupSteps,
): Promise<void> {
  const days = retentionDays(channel.tv_archive_duration);
  const stretch = canPlayCatchup(channel) ? catchupStretch(programme, days, steps.now?.() ?? Date.now()) : null;
  if (!stretch) {
    steps.playLive(channel);
    return;
  }
  steps.beforePlay(channel);
  const streamId = idText(channel.stream_id);
  const url = await steps.catchup.urlFor(streamId, stretch.startSec, stretch.minutes, channel);
  const name = String(channel.name ?? '');
  const { store } = steps;
  store.set('stream_url', url);
  store.set('stream_name', `${name} — ${programme.title !== '' ? programme.title : 'Catch-up'}`);
  store.set('stream_thumb', typeof channel.stream_icon === 'string' ? channel.stream_icon : '');
  store.set('stream_id', streamId);
  store.set('stream_ext', 'ts');
  store.set('stream_section', 'catchup');
  store.set('stream_series_id', '');
  store.set('stream_dur', String(stretch.stopSec - stretch.startSec));
  // A playlist channel goes back to its own address, with the request headers it needs.
  store.set('ts_live_url', ownPlayableAddress(channel) ?? steps.catchup.liveUrl(streamId));
  const options = readStreamOptions(channel.stream_options);
  if (options) store.set('stream_options', JSON.stringify(options));
  else store.remove('stream_options');
  const own = catchupOfItem(channel);
  if (own) store.set('stream_catchup', JSON.stringify(own));
  else store.remove('stream_catchup');
  store.set('stream_archive', '1');
  store.set('stream_dvr', '0');
  store.set('stream_arch_dur', String(days));
  steps.goToPlayer();
}
