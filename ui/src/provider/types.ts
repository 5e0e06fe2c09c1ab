// Records the provider hands us and the shapes every screen passes around. Provider objects are
// kept as they arrived (fields we do not read are carried along), so every field is optional and
// every reader checks its type.

/** The sections whose catalogue comes from the provider. */
export type CatalogueSection = 'live' | 'vod' | 'series';

/** The three values that reach an Xtream provider. For an M3U playlist user and pass are "". */
export interface ProviderCredentials {
  /** Base address as stored: http(s), trimmed, trailing "/" removed. */
  base: string;
  user: string;
  pass: string;
}

/** A category of the provider (or a generated one of an M3U playlist). Ids compare as text. */
export interface CategoryRecord {
  category_id: string | number;
  category_name: string;
  [field: string]: unknown;
}

/** One channel, film or show as the provider's list call returned it, plus our own `_` fields. */
export interface CatalogueItem {
  num?: number | string;
  name?: string;
  title?: string;
  series_name?: string;
  stream_id?: number | string;
  series_id?: number | string;
  stream_icon?: string;
  cover?: string;
  backdrop_path?: string | string[];
  epg_channel_id?: string;
  category_id?: number | string;
  tv_archive?: number | string;
  tv_archive_duration?: number | string;
  rating?: number | string;
  rating_5based?: number | string;
  container_extension?: string;
  _section?: CatalogueSection;
  _ext?: string;
  /** M3U items only: the address the playlist gives, the group name and the logo. */
  url?: string;
  group?: string;
  logo?: string;
  [field: string]: unknown;
}

/** An episode inside the series information reply. */
export interface EpisodeRecord {
  id?: number | string;
  episode_num?: number | string;
  title?: string;
  container_extension?: string;
  info?: {
    movie_image?: string;
    plot?: string;
    duration?: string;
    container_extension?: string;
    [field: string]: unknown;
  };
  _ext?: string;
  [field: string]: unknown;
}

/** Reply of `get_series_info`. */
export interface SeriesInfo {
  info?: Record<string, unknown>;
  seasons?: Array<{ season_number?: number | string; [field: string]: unknown }>;
  episodes?: Record<string, EpisodeRecord[]>;
  [field: string]: unknown;
}

/** Reply of the call without an action (the sign-in check) or with an empty one. */
export interface HandshakeReply {
  user_info?: { auth?: number | string; status?: string; [field: string]: unknown };
  server_info?: { timestamp_now?: number | string; time_now?: string; [field: string]: unknown };
  [field: string]: unknown;
}

/** Reply of `get_simple_data_table` and `get_short_epg`. */
export interface GuideListingReply {
  epg_listings?: Array<Record<string, unknown>>;
  [field: string]: unknown;
}

/** Answers true for a plain (non-array, non-null) object. */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Text form of an id (numbers and strings compare as text); "" for anything else. */
export function idText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}
