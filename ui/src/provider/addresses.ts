// The one builder of provider addresses: the JSON interface, stream addresses, the whole-account
// guide and the two catch-up forms. User names, passwords, ids and query values are always
// percent-encoded, so a password holding "&", "#", "+", "%" or "/" reaches the provider intact
// instead of cutting the query or the path short.
import { settings, type KeyValueStore } from '../store/store';
import { idText, type CatalogueItem, type EpisodeRecord, type ProviderCredentials } from './types';

const WEB_SCHEME = /^https?:\/\//i;

/** Schemes an item's own address may use. Everything else (file:, data:, player-internal
 * protocols) is refused so a playlist cannot point the player at local files. */
const PLAYABLE_SCHEMES = new Set([
  'http',
  'https',
  'rtmp',
  'rtmps',
  'rtmpe',
  'rtmpt',
  'rtsp',
  'rtsps',
  'rtp',
  'udp',
  'srt',
  'mms',
  'mmsh',
  'mmst',
]);

/** Query values of an address, in order; values are encoded by the builder. */
export type QueryParameters = ReadonlyArray<readonly [name: string, value: string | number]>;

/** True when the text begins with http:// or https:// in any letter case. */
export function hasWebScheme(text: string): boolean {
  return WEB_SCHEME.test(text);
}

/** A direct item plays from its own address whatever its section. */
export function isDirectAddress(url: unknown): url is string {
  return typeof url === 'string' && WEB_SCHEME.test(url);
}

/**
 * Base address as the sign-in screen stores it: trimmed, scheme in lower case (the host's address
 * check is case-sensitive), every trailing "/" removed. Port and path are kept as typed.
 */
export function normaliseBaseAddress(text: string): string {
  return withLowerCaseScheme(stripTrailingSlashes(text.trim()));
}

/** "HTTP://Host/x" becomes "http://Host/x"; anything else is returned unchanged. */
export function withLowerCaseScheme(address: string): string {
  const scheme = /^(https?):\/\//i.exec(address);
  return scheme ? scheme[1]!.toLowerCase() + address.slice(scheme[1]!.length) : address;
}

/** The credentials every screen reads from the provider keys. */
export function storedCredentials(store: KeyValueStore = settings): ProviderCredentials {
  return { base: store.get('iptv_url') ?? '', user: store.get('iptv_user') ?? '', pass: store.get('iptv_pass') ?? '' };
}

/** `<base>/player_api.php?username=…&password=…`, then `&action=…` unless `action` is null. */
export function apiAddress(
  credentials: ProviderCredentials,
  action: string | null,
  extra: QueryParameters = [],
): string {
  const parameters: Array<readonly [string, string | number]> = [
    ['username', credentials.user],
    ['password', credentials.pass],
  ];
  if (action !== null) parameters.push(['action', action]);
  parameters.push(...extra);
  return `${stripTrailingSlashes(credentials.base)}/player_api.php?${queryText(parameters)}`;
}

/** Live channel: always HLS. */
export function liveAddress(credentials: ProviderCredentials, streamId: unknown): string {
  return `${pathPrefix(credentials, 'live')}/${segment(idText(streamId))}.m3u8`;
}

/** Movie: `container_extension`, else the `_ext` used before, else `ts`. */
export function movieAddress(credentials: ProviderCredentials, item: CatalogueItem): string {
  return `${pathPrefix(credentials, 'movie')}/${segment(idText(item.stream_id))}.${segment(movieExtension(item))}`;
}

/** Episode: its `container_extension` (or the one in its `info`), else `_ext`, else `mkv`. */
export function episodeAddress(credentials: ProviderCredentials, episode: EpisodeRecord): string {
  return `${pathPrefix(credentials, 'series')}/${segment(idText(episode.id))}.${segment(episodeExtension(episode))}`;
}

export function movieExtension(item: CatalogueItem): string {
  return firstText(item.container_extension, item._ext) || 'ts';
}

export function episodeExtension(episode: EpisodeRecord): string {
  return firstText(episode.container_extension, episode.info?.container_extension, episode._ext) || 'mkv';
}

/** The whole-account XMLTV guide. */
export function xmltvAddress(credentials: ProviderCredentials): string {
  return `${stripTrailingSlashes(credentials.base)}/xmltv.php?${queryText([
    ['username', credentials.user],
    ['password', credentials.pass],
  ])}`;
}

/** One archived stretch of a channel, in either address form a provider may serve. */
export interface TimeshiftRequest {
  streamId: unknown;
  /** Start token as the provider expects it (its local time, e.g. 2024-01-15:18-00). */
  startToken: string;
  durationMinutes: number;
}

/** `<base>/timeshift/<user>/<pass>/<minutes>/<token>/<stream_id>.ts` */
export function timeshiftPathAddress(credentials: ProviderCredentials, request: TimeshiftRequest): string {
  return [
    pathPrefix(credentials, 'timeshift'),
    String(Math.max(0, Math.round(request.durationMinutes))),
    segment(request.startToken),
    `${segment(idText(request.streamId))}.ts`,
  ].join('/');
}

/** `<base>/streaming/timeshift.php?username=…&password=…&stream=…&start=…&duration=…` */
export function timeshiftQueryAddress(credentials: ProviderCredentials, request: TimeshiftRequest): string {
  return `${stripTrailingSlashes(credentials.base)}/streaming/timeshift.php?${queryText([
    ['username', credentials.user],
    ['password', credentials.pass],
    ['stream', idText(request.streamId)],
    ['start', request.startToken],
    ['duration', Math.max(0, Math.round(request.durationMinutes))],
  ])}`;
}

/**
 * The address an item with its own `url` plays from (M3U items and direct items), or null when
 * the item has none or its scheme is not a streaming one. Non-http schemes (rtmp, udp …) are
 * kept: they play from their own address, never from a built Xtream one.
 */
export function ownPlayableAddress(item: CatalogueItem): string | null {
  const url = typeof item.url === 'string' ? item.url.trim() : '';
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(url);
  if (!scheme || !PLAYABLE_SCHEMES.has(scheme[1]!.toLowerCase())) return null;
  return url;
}

/**
 * Host of an address for display: without scheme, up to the first "/", without the port.
 * Answers "" when nothing is left.
 */
export function displayHost(address: string): string {
  const withoutScheme = address.trim().replace(/^https?:\/\//i, '');
  return withoutScheme.split('/')[0]!.split(':')[0]!;
}

export function stripTrailingSlashes(text: string): string {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 47) end--;
  return text.slice(0, end);
}

function pathPrefix(credentials: ProviderCredentials, kind: string): string {
  return `${stripTrailingSlashes(credentials.base)}/${kind}/${segment(credentials.user)}/${segment(credentials.pass)}`;
}

function segment(text: string): string {
  return encodeText(text);
}

function queryText(parameters: QueryParameters): string {
  return parameters.map(([name, value]) => `${encodeText(name)}=${encodeText(String(value))}`).join('&');
}

/** Percent-encodes every reserved character; a lone surrogate (which cannot be encoded) becomes U+FFFD. */
export function encodeText(text: string): string {
  try {
    return encodeURIComponent(text);
  } catch {
    return encodeURIComponent(
      text.replace(/[\uD800-\uDFFF]/g, (unit, offset: number, whole: string) => {
        const code = unit.charCodeAt(0);
        const next = whole.charCodeAt(offset + 1);
        const previous = whole.charCodeAt(offset - 1);
        const paired = code < 0xdc00 ? next >= 0xdc00 && next <= 0xdfff : previous >= 0xd800 && previous < 0xdc00;
        return paired ? unit : '\uFFFD';
      }),
    );
  }
}

function firstText(...values: unknown[]): string {
  for (const value of values) {
    if (typeof value === 'string' && value.trim() !== '') return value.trim();
  }
  return '';
}
