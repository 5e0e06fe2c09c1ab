// Where the active M3U playlist comes from and what a screen shows for sections a playlist cannot
// fill. The parsed playlist is held for the life of the page; it is never stored (too large).
import { hasHost } from '../host/HostClient';
import { hostFetch, type HostReply } from '../host/providerFetch';
import { releaseBuffer } from '../host/releaseBuffer';
import { activePlaylist, type PlaylistRecord } from '../playlists/playlists';
import { settings, type KeyValueStore } from '../store/store';
import { parseM3U, parseM3UBytes, type M3UCatalogue } from './m3u';
import type { FetchFunction } from './xtream';

/** The largest playlist read, on either path: the host's cap for a fetched document (100 MiB). */
export const PLAYLIST_MAX_BYTES = 104_857_600;
/** The failure text of a playlist past that cap, as the host words it. */
export const PLAYLIST_TOO_LARGE = 'Fetch failed (curl exit 63)';

/** Whether the host keeps the fetched playlist for the screen that follows, or answers from that copy. */
export type HostCopy = 'keep' | 'reuse';

/** How playlists are fetched; replaceable in tests. */
export interface PlaylistFetchers {
  /** The page's own request. */
  fetch: FetchFunction;
  /** Whether the native host is there to fetch on the page's behalf. */
  hostAvailable: () => boolean;
  /**
   * The host's request (its reply streamed into the page; the host has the same cap): the body
   * whole as bytes, or as a Response.
   */
  fetchThroughHost: (url: string, copy?: HostCopy) => Promise<HostReply | Response>;
}

export const defaultFetchers: PlaylistFetchers = {
  fetch: (input, init) => fetch(input, init),
  hostAvailable: () => hasHost(),
  fetchThroughHost: (url, copy) => hostFetch(url, { cache: 'no-store' }, copy ? { hostCopy: copy } : undefined),
};

export class PlaylistUnavailableError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'PlaylistUnavailableError';
  }
}

/** Bytes a body starts with room for when it does not announce its length. */
const UNANNOUNCED_START_BYTES = 1_048_576;

/**
 * The body's bytes, refused past maxBytes without reading further: the pieces the page receives
 * are copied into one buffer as they come, sized from content-length when the server gives it.
 * The caller owns the buffer and releases it (releaseBuffer) once read. Page thread.
 */
export async function readPlaylistBytes(
  response: Response,
  maxBytes = PLAYLIST_MAX_BYTES,
): Promise<Uint8Array<ArrayBuffer>> {
  const announced = Number(response.headers.get('content-length') ?? '');
  if (announced > maxBytes) {
    await response.body?.cancel();
    throw new PlaylistUnavailableError(PLAYLIST_TOO_LARGE);
  }
  if (!response.body) return new Uint8Array(0);
  const reader = response.body.getReader();
  let buffer: Uint8Array<ArrayBuffer> = new Uint8Array(announced > 0 ? announced : UNANNOUNCED_START_BYTES);
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (total + value.byteLength > maxBytes) {
        await reader.cancel();
        throw new PlaylistUnavailableError(PLAYLIST_TOO_LARGE);
      }
      if (total + value.byteLength > buffer.length) buffer = grown(buffer, total, total + value.byteLength, maxBytes);
      buffer.set(value, total);
      total += value.byteLength;
    }
  } catch (error) {
    releaseBuffer(buffer.buffer);
    throw error;
  }
  return buffer.subarray(0, total);
}

/** A larger buffer holding the first `used` bytes of `buffer`, which is released. */
function grown(
  buffer: Uint8Array<ArrayBuffer>,
  used: number,
  needed: number,
  maxBytes: number,
): Uint8Array<ArrayBuffer> {
  const larger = new Uint8Array(Math.min(maxBytes, Math.max(needed, buffer.length * 2)));
  larger.set(buffer.subarray(0, used));
  releaseBuffer(buffer.buffer);
  return larger;
}

/** What a fetch makes of the playlist body: its catalogue, or only whether it holds an entry. */
interface BodyReading<T> {
  /** A body the host read whole; its buffer is released once read. */
  bytes(body: ArrayBuffer | null, maxBytes: number): T;
  /** A body still to be read, refused past maxBytes. */
  response(response: Response, maxBytes: number): Promise<T>;
}

/**
 * What `read` makes of a body the host read whole (no bytes for none), refused past maxBytes.
 * The buffer is released as soon as it is read, whatever the outcome.
 */
function readHostBytes<T>(body: ArrayBuffer | null, maxBytes: number, read: (bytes: Uint8Array) => T): T {
  if (!body) return read(new Uint8Array(0));
  try {
    if (body.byteLength > maxBytes) throw new PlaylistUnavailableError(PLAYLIST_TOO_LARGE);
    return read(new Uint8Array(body));
  } finally {
    releaseBuffer(body);
  }
}

/** What `read` makes of a body the page reads itself, its buffer released once read. */
async function readResponseBytes<T>(response: Response, maxBytes: number, read: (bytes: Uint8Array) => T): Promise<T> {
  const bytes = await readPlaylistBytes(response, maxBytes);
  try {
    return read(bytes);
  } finally {
    releaseBuffer(bytes.buffer);
  }
}

/**
 * The catalogue, read from the bytes as they came: a playlist runs to tens of megabytes, and its
 * text would stay in the page's memory until a full collection; the reader keeps only its values.
 */
const AS_CATALOGUE: BodyReading<M3UCatalogue> = {
  bytes: (body, maxBytes) => readHostBytes(body, maxBytes, timedParse),
  response: (response, maxBytes) => readResponseBytes(response, maxBytes, timedParse),
};

/** The name of the page's timing entry for each playlist read (for diagnosis and benchmarks). */
export const PARSE_TIMING = 'playlist-parse';

function timedParse(bytes: Uint8Array): M3UCatalogue {
  const startMs = performance.now();
  const catalogue = parseM3UBytes(bytes);
  performance.measure?.(PARSE_TIMING, { start: startMs, end: performance.now() });
  return catalogue;
}

/**
 * Whether the body holds an `#EXTINF` entry (looksLikeM3U), searched in its bytes, never decoded:
 * the page that only checks a link keeps nothing of the playlist.
 */
const AS_CHECK: BodyReading<boolean> = {
  bytes: (body, maxBytes) => readHostBytes(body, maxBytes, holdsEntryMark),
  response: (response, maxBytes) => readResponseBytes(response, maxBytes, holdsEntryMark),
};

// "#EXTINF" in UTF-8. Decoding never turns other bytes into ASCII nor ASCII bytes into anything
// else, so the bytes hold it exactly when the decoded text does.
const ENTRY_MARK = [...'#EXTINF'].map((character) => character.charCodeAt(0));

function holdsEntryMark(bytes: Uint8Array): boolean {
  const last = bytes.length - ENTRY_MARK.length;
  for (let at = bytes.indexOf(ENTRY_MARK[0]!); at >= 0 && at <= last; at = bytes.indexOf(ENTRY_MARK[0]!, at + 1)) {
    let index = 1;
    while (index < ENTRY_MARK.length && bytes[at + index] === ENTRY_MARK[index]) index++;
    if (index === ENTRY_MARK.length) return true;
  }
  return false;
}

async function throughHost<T>(
  url: string,
  fetchers: PlaylistFetchers,
  copy: HostCopy | undefined,
  maxBytes: number,
  reading: BodyReading<T>,
): Promise<T> {
  try {
    const reply = await fetchers.fetchThroughHost(url, copy);
    if (reply.status < 200 || reply.status > 299) {
      if (reply instanceof Response) await reply.body?.cancel();
      // As the host has always worded an HTTP error status.
      throw new PlaylistUnavailableError('Fetch failed (curl exit 22)');
    }
    if (reply instanceof Response) return await reading.response(reply, maxBytes);
    return reading.bytes(reply.body, maxBytes);
  } catch (error) {
    if (error instanceof PlaylistUnavailableError) throw error;
    throw new PlaylistUnavailableError(error instanceof Error ? error.message : String(error));
  }
}

async function fetchPlaylist<T>(
  url: string,
  fetchers: PlaylistFetchers,
  maxBytes: number,
  copy: HostCopy | undefined,
  reading: BodyReading<T>,
): Promise<T> {
  if (copy && fetchers.hostAvailable()) return throughHost(url, fetchers, copy, maxBytes, reading);
  try {
    const response = await fetchers.fetch(url, { cache: 'no-store' });
    if (response.status >= 200 && response.status <= 299) return await reading.response(response, maxBytes);
    await response.body?.cancel();
  } catch (error) {
    if (error instanceof PlaylistUnavailableError) throw error;
    // fall through to the host
  }
  if (!fetchers.hostAvailable()) throw new PlaylistUnavailableError('The playlist could not be fetched.');
  return throughHost(url, fetchers, undefined, maxBytes, reading);
}

/**
 * The playlist of a link, read: the page's own request first (a status outside 200–299 counts as a
 * failure; the body is read up to maxBytes), then the host's, which reaches servers that refuse
 * the page's cross-origin read. With `copy` and a host, the host's request alone: it keeps the
 * playlist for the next screen ('keep') or answers from that copy ('reuse'), so one sign-in
 * downloads it once. Rejects with PlaylistUnavailableError when the fetch fails or the body
 * passes maxBytes.
 */
export function fetchPlaylistCatalogue(
  url: string,
  fetchers: PlaylistFetchers = defaultFetchers,
  maxBytes = PLAYLIST_MAX_BYTES,
  copy?: HostCopy,
): Promise<M3UCatalogue> {
  return fetchPlaylist(url, fetchers, maxBytes, copy, AS_CATALOGUE);
}

/**
 * Whether the link's playlist holds an entry (what looksLikeM3U says of its text), fetched as
 * fetchPlaylistCatalogue fetches it and with the same failures; for a screen that checks a link
 * without reading the playlist itself.
 */
export function linkHoldsPlaylist(
  url: string,
  fetchers: PlaylistFetchers = defaultFetchers,
  maxBytes = PLAYLIST_MAX_BYTES,
  copy?: HostCopy,
): Promise<boolean> {
  return fetchPlaylist(url, fetchers, maxBytes, copy, AS_CHECK);
}

/** The catalogue of a saved M3U record: its uploaded text, else its link fetched. */
export async function playlistCatalogue(
  record: PlaylistRecord | undefined,
  fetchers: PlaylistFetchers,
  copy?: HostCopy,
): Promise<M3UCatalogue> {
  if (record && typeof record.m3u_text === 'string' && record.m3u_text !== '') return parseM3U(record.m3u_text);
  if (record && typeof record.m3u_url === 'string' && record.m3u_url !== '') {
    return fetchPlaylistCatalogue(record.m3u_url, fetchers, PLAYLIST_MAX_BYTES, copy);
  }
  throw new PlaylistUnavailableError('The playlist has no source to load.');
}

let held: Promise<M3UCatalogue> | null = null;
let heldGuideUrls: readonly string[] = [];
// The page's first load may take the copy the sign-in left with the host; a refresh fetches fresh.
let firstLoad = true;

/** The guide addresses the held playlist names in its header ([] before a load or without any). */
export function playlistGuideUrls(): readonly string[] {
  return heldGuideUrls;
}

/**
 * The parsed active playlist, fetched and parsed on first use. Concurrent callers share one load;
 * a failed load stays failed (every later call gets the same rejection) until forgetM3U().
 */
export function ensureM3U(
  fetchers: PlaylistFetchers = defaultFetchers,
  store: KeyValueStore = settings,
): Promise<M3UCatalogue> {
  if (held) return held;
  const copy: HostCopy | undefined = firstLoad ? 'reuse' : undefined;
  firstLoad = false;
  const loading = playlistCatalogue(activePlaylist(store), fetchers, copy).then((catalogue) => {
    heldGuideUrls = catalogue.guideUrls;
    return catalogue;
  });
  held = loading;
  // Keep the rejection observed so an unawaited failure does not surface as unhandled.
  held.catch(() => undefined);
  return held;
}

/** Forgets the held playlist and any failure (pull to refresh, "↺ Retry"). */
export function forgetM3U(): void {
  held = null;
  heldGuideUrls = [];
}

/** Test hook: as a newly opened page, whose first load may reuse the host's copy. */
export function resetM3UForTests(): void {
  forgetM3U();
  firstLoad = true;
}

/** The parts of the item area that the explanation switches off. */
export interface ItemAreaControls {
  hideLoading(): void;
  stopLoadingMore(): void;
  clearItemCount(): void;
}

/**
 * Fills the item area with the explanation for a section an M3U playlist cannot provide
 * ("Movies", "TV Shows", "Recommended for You").
 */
export function m3uUnavailable(itemArea: HTMLElement, sectionTitle: string, controls?: ItemAreaControls): void {
  const box = document.createElement('div');
  box.className = 'm3u-unavailable';
  const icon = document.createElement('div');
  icon.className = 'm3u-unavailable-icon';
  icon.textContent = '📃';
  const heading = document.createElement('div');
  heading.className = 'm3u-unavailable-title';
  heading.textContent = `${sectionTitle} isn't available for M3U playlists`;
  const text = document.createElement('p');
  text.className = 'm3u-unavailable-text';
  text.append(
    "M3U playlists are a single flat list of channels — they don't include the Movies / TV Shows library that Xtream logins provide. All your M3U content is under ",
    bold('TV Channels'),
    '. To browse Movies & Shows, add an Xtream login from ',
    bold('Lists'),
    '.',
  );
  box.append(icon, heading, text);
  itemArea.replaceChildren(box);
  controls?.hideLoading();
  controls?.stopLoadingMore();
  controls?.clearItemCount();
}

function bold(text: string): HTMLElement {
  const element = document.createElement('b');
  element.textContent = text;
  return element;
}
