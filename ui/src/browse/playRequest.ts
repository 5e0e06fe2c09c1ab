// The play request the browse screen writes before it opens the player screen: one set of
// settings-store keys per kind of play (direct address, live channel, movie, episode).
import {
  episodeAddress,
  liveAddress,
  movieAddress,
  movieExtension,
  ownPlayableAddress,
  storedCredentials,
} from '../provider/addresses';
import { catchupOfItem, type M3UCatchup } from '../provider/m3uCatchup';
import { readStreamOptions, type StreamOptions } from '../provider/streamOptions';
import { idText, type CatalogueItem, type EpisodeRecord, type ProviderCredentials } from '../provider/types';
import { settings, type KeyValueStore } from '../store/store';
import { firstText } from '../library/favourites';

const DIRECT_EXTENSIONS = /\.(m3u8|m3u|ts|mp4|mkv|avi|mov|webm)$/i;

/** Extension of a direct address's path (before any "?"), lower case; `m3u8` when unknown. */
export function directExtension(url: string): string {
  const path = url.split('?')[0]!;
  const match = DIRECT_EXTENSIONS.exec(path);
  return match ? match[1]!.toLowerCase() : 'm3u8';
}

/** True when the channel keeps a catch-up archive (`tv_archive` 1 as number or text). */
export function hasArchive(item: CatalogueItem): boolean {
  return String(item.tv_archive ?? '') === '1';
}

interface CommonKeys {
  url: string;
  /** Request headers the stream needs; only items with their own address have them. */
  options?: StreamOptions | null;
  name: string;
  thumb: string;
  streamId: string;
  ext: string;
  section: string;
  seriesId: string;
  archive: boolean;
  dvr: boolean;
  /** A playlist channel's own archive rule; only direct items have one. */
  catchup?: M3UCatchup | null;
}

function writeCommon(keys: CommonKeys, store: KeyValueStore): void {
  store.set('stream_url', keys.url);
  store.set('stream_name', keys.name);
  store.set('stream_thumb', keys.thumb);
  store.set('stream_id', keys.streamId);
  store.set('stream_ext', keys.ext);
  store.set('stream_section', keys.section);
  store.set('stream_series_id', keys.seriesId);
  store.set('stream_archive', keys.archive ? '1' : '0');
  store.set('stream_dvr', keys.dvr ? '1' : '0');
  if (keys.options) store.set('stream_options', JSON.stringify(keys.options));
  else store.remove('stream_options');
  if (keys.catchup) store.set('stream_catchup', JSON.stringify(keys.catchup));
  else store.remove('stream_catchup');
}

/**
 * A direct item: plays from its own address as a live stream. Addresses whose scheme is not a
 * streaming one (file:, data: …) are refused: answers false and writes nothing. A playlist
 * channel that keeps an archive is written as one, with its archive rule, so live rewind can
 * reach back into it.
 */
export function writeDirectRequest(item: CatalogueItem, store: KeyValueStore = settings): boolean {
  const url = ownPlayableAddress(item);
  if (url === null) return false;
  const catchup = hasArchive(item) ? catchupOfItem(item) : null;
  writeCommon(
    {
      url,
      options: readStreamOptions(item.stream_options),
      name: firstText(item.name, item.title),
      thumb: firstText(item.stream_icon, item.logo),
      streamId: idText(item.stream_id),
      ext: directExtension(url),
      section: 'live',
      seriesId: '',
      archive: catchup !== null,
      dvr: catchup !== null,
      catchup,
    },
    store,
  );
  if (catchup) store.set('stream_arch_dur', String(catchup.days));
  store.remove('stream_dur');
  store.remove('ts_live_url');
  return true;
}

export function writeLiveRequest(
  item: CatalogueItem,
  credentials: ProviderCredentials = storedCredentials(),
  store: KeyValueStore = settings,
): void {
  const archive = hasArchive(item);
  writeCommon(
    {
      url: liveAddress(credentials, item.stream_id),
      name: firstText(item.name),
      thumb: firstText(item.stream_icon),
      streamId: idText(item.stream_id),
      ext: 'm3u8',
      section: 'live',
      seriesId: '',
      archive,
      dvr: archive,
    },
    store,
  );
  const days = Number.parseFloat(String(item.tv_archive_duration ?? ''));
  store.set('stream_arch_dur', String(Number.isFinite(days) ? days : 0));
  store.remove('stream_dur');
  store.remove('ts_live_url');
}

export function writeMovieRequest(
  item: CatalogueItem,
  section: string,
  credentials: ProviderCredentials = storedCredentials(),
  store: KeyValueStore = settings,
): void {
  writeCommon(
    {
      url: movieAddress(credentials, item),
      name: firstText(item.name, item.title),
      thumb: firstText(item.stream_icon, item.cover),
      streamId: idText(item.stream_id),
      ext: movieExtension(item),
      section,
      seriesId: '',
      archive: false,
      dvr: false,
    },
    store,
  );
  store.remove('stream_dur');
}

export interface EpisodePlay {
  episodeId: string;
  extension: string;
  title: string;
  seriesId: string;
}

export function writeEpisodeRequest(
  play: EpisodePlay,
  credentials: ProviderCredentials = storedCredentials(),
  store: KeyValueStore = settings,
): void {
  const episode: EpisodeRecord = { id: play.episodeId, container_extension: play.extension || 'mkv' };
  writeCommon(
    {
      url: episodeAddress(credentials, episode),
      name: play.title,
      thumb: '',
      streamId: play.episodeId,
      ext: play.extension || 'mkv',
      section: 'series',
      seriesId: play.seriesId,
      archive: false,
      dvr: false,
    },
    store,
  );
  store.remove('stream_dur');
}
