// Calls to an Xtream provider's JSON interface. Pages call the provider themselves; servers that
// refuse cross-origin requests are reached through the host (see providerFetch).
import { providerFetch } from '../host/providerFetch';
import { apiAddress, storedCredentials, type QueryParameters } from './addresses';
import {
  isRecord,
  type CatalogueItem,
  type CatalogueSection,
  type CategoryRecord,
  type GuideListingReply,
  type HandshakeReply,
  type ProviderCredentials,
  type SeriesInfo,
} from './types';

export type FetchFunction = (input: string, init?: RequestInit) => Promise<Response>;

/** Why a provider call failed. */
export type ProviderFailure = 'unreachable' | 'not-json' | 'aborted';

export class ProviderError extends Error {
  constructor(
    readonly failure: ProviderFailure,
    message: string,
  ) {
    super(message);
    this.name = 'ProviderError';
  }
}

const CATEGORY_ACTIONS: Record<CatalogueSection, string> = {
  live: 'get_live_categories',
  vod: 'get_vod_categories',
  series: 'get_series_categories',
};

const STREAM_ACTIONS: Record<CatalogueSection, string> = {
  live: 'get_live_streams',
  vod: 'get_vod_streams',
  series: 'get_series',
};

/** The category id that stands for a whole section. */
export const ALL_CATEGORIES = 'all';

export interface CallOptions {
  signal?: AbortSignal;
}

/**
 * One provider account. Runs on the page's thread; every call is an independent GET whose reply
 * is parsed as JSON (the HTTP status is not examined: providers answer errors as JSON too).
 * Credentials are read through the given function on every call, so a client built from the
 * provider keys follows a playlist switch.
 */
export class XtreamClient {
  private readonly credentials: () => ProviderCredentials;
  private readonly fetchFunction: FetchFunction;

  constructor(
    credentials: ProviderCredentials | (() => ProviderCredentials) = () => storedCredentials(),
    fetchFunction?: FetchFunction,
  ) {
    this.credentials = typeof credentials === 'function' ? credentials : () => credentials;
    this.fetchFunction = fetchFunction ?? providerFetch;
  }

  /** The raw call: resolves with the parsed JSON reply, rejects with a ProviderError. */
  async call(action: string | null, extra: QueryParameters = [], options: CallOptions = {}): Promise<unknown> {
    const address = apiAddress(this.credentials(), action, extra);
    let text: string;
    try {
      const response = await this.fetchFunction(address, { signal: options.signal, cache: 'no-store' });
      text = await response.text();
    } catch (error) {
      if (options.signal?.aborted) throw new ProviderError('aborted', 'The request was cancelled.');
      throw new ProviderError('unreachable', `Could not reach the provider (${describe(error)}).`);
    }
    return parseJson(text);
  }

  /** Server time and account state (`action` empty), as the guide and catch-up need it. */
  async handshake(options: CallOptions = {}): Promise<HandshakeReply> {
    const reply = await this.call('', [], options);
    return isRecord(reply) ? reply : {};
  }

  /** Category records of a section; a reply that is not an array reads as none. */
  async categories(section: CatalogueSection, options: CallOptions = {}): Promise<CategoryRecord[]> {
    const reply = await this.call(CATEGORY_ACTIONS[section], [], options);
    return objectsOf(reply).filter((record): record is CategoryRecord => 'category_id' in record) as CategoryRecord[];
  }

  /** Items of one category, or of the whole section for ALL_CATEGORIES, as returned (unsorted). */
  async streams(section: CatalogueSection, categoryId: string, options: CallOptions = {}): Promise<CatalogueItem[]> {
    const extra: QueryParameters = categoryId === ALL_CATEGORIES ? [] : [['category_id', categoryId]];
    return objectsOf(await this.call(STREAM_ACTIONS[section], extra, options)) as CatalogueItem[];
  }

  async seriesInfo(seriesId: string, options: CallOptions = {}): Promise<SeriesInfo> {
    const reply = await this.call('get_series_info', [['series_id', seriesId]], options);
    if (!isRecord(reply)) throw new ProviderError('not-json', 'The provider sent no series information.');
    return reply as SeriesInfo;
  }

  /** The channel's guide with archive flags; `forceRefresh` defeats intermediate caches. */
  async simpleDataTable(
    streamId: string,
    refresh: 'cached' | 'forceRefresh' = 'cached',
    options: CallOptions = {},
  ): Promise<GuideListingReply> {
    const extra: Array<readonly [string, string | number]> = [['stream_id', streamId]];
    if (refresh === 'forceRefresh') extra.push(['_', Date.now()]);
    const reply = await this.call('get_simple_data_table', extra, options);
    return isRecord(reply) ? (reply as GuideListingReply) : {};
  }

  /** What is on now. */
  async shortEpg(streamId: string, options: CallOptions = {}): Promise<GuideListingReply> {
    const reply = await this.call(
      'get_short_epg',
      [
        ['stream_id', streamId],
        ['limit', 1],
      ],
      options,
    );
    return isRecord(reply) ? (reply as GuideListingReply) : {};
  }
}

/** Outcome of the sign-in check: each failure has its own message on the sign-in screen. */
export type AccountCheck =
  | { result: 'accepted'; reply: HandshakeReply }
  | { result: 'unreachable' }
  | { result: 'http-error'; status: number }
  | { result: 'not-provider' }
  | { result: 'account-status'; status: string }
  | { result: 'wrong-credentials' };

/**
 * The sign-in check: the call without an action. Unlike catalogue calls it examines the status,
 * because an expired line often answers with an error page. Gives up after `timeoutMs` so a
 * server that never answers cannot hold the screen.
 */
export async function checkAccount(
  credentials: ProviderCredentials,
  fetchFunction: FetchFunction = providerFetch,
  timeoutMs = 20_000,
): Promise<AccountCheck> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  let status: number;
  let text: string;
  try {
    const response = await fetchFunction(apiAddress(credentials, null), {
      signal: controller.signal,
      cache: 'no-store',
    });
    status = response.status;
    text = status >= 200 && status <= 299 ? await response.text() : '';
  } catch {
    return { result: 'unreachable' };
  } finally {
    clearTimeout(timer);
  }
  if (status < 200 || status > 299) return { result: 'http-error', status };
  let reply: unknown;
  try {
    reply = JSON.parse(text);
  } catch {
    return { result: 'not-provider' };
  }
  if (!isRecord(reply)) return { result: 'not-provider' };
  const userInfo = isRecord(reply.user_info) ? reply.user_info : {};
  if (String(userInfo.auth) === '1') return { result: 'accepted', reply: reply as HandshakeReply };
  const accountStatus = userInfo.status;
  if (accountStatus !== undefined && accountStatus !== null && String(accountStatus).toLowerCase() !== 'active') {
    return { result: 'account-status', status: String(accountStatus) };
  }
  return { result: 'wrong-credentials' };
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new ProviderError('not-json', 'The provider did not answer with JSON.');
  }
}

/** The plain objects of an array reply; anything else reads as the empty list. */
function objectsOf(reply: unknown): Record<string, unknown>[] {
  if (!Array.isArray(reply)) return [];
  return reply.filter(isRecord);
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
