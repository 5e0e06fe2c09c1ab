// The catch-up module: a channel's archive menu, archive addresses in the provider's form, the
// live address and the server's time offset. Shared by the browse screen, the player screen and
// the controls overlay so all of them build identical menus and addresses. Page thread only.
import {
  liveAddress,
  storedCredentials,
  timeshiftPathAddress,
  timeshiftQueryAddress,
  type TimeshiftRequest,
} from '../provider/addresses';
import { isRecord, type CatalogueItem, type ProviderCredentials } from '../provider/types';
import type { XtreamClient } from '../provider/xtream';
import type { KeyValueStore } from '../store/store';
import { base64Bytes, secondsOf, strToUtc, timeOfDay } from './programmes';
import { ServerOffset } from './serverOffset';

export { strToUtc };

/** Live rewind reaches at most this far back (less when the channel keeps less). */
export const MAX_REWIND_MIN = 120;
export const PROBE_TIMEOUT_MS = 4_500;
const MENU_LIMIT = 60;
const UPCOMING_WINDOW_SECONDS = 90 * 60;
const UNKNOWN_RETENTION_SECONDS = 24 * 3_600;

export type AddressForm = 'path' | 'query';

export interface CatchupRow {
  time: string;
  title: string;
  startSec: number;
  stopSec: number;
  live: boolean;
  past: boolean;
  future: boolean;
  url?: string;
}

export interface CatchupMenu {
  ok: boolean;
  reason?: 'no_archive' | 'no_epg' | 'error';
  logo: string;
  liveUrl: string;
  form?: AddressForm;
  items: CatchupRow[];
}

/** One archived stretch, for address builders. */
export interface ArchiveStretch {
  streamId: string;
  /** UTC seconds. */
  startSec: number;
  minutes: number;
  /** The provider's wall-clock start, "YYYY-MM-DD:HH-MM". */
  startToken: string;
  offsetSeconds: number;
}

/**
 * Builds archive addresses for channels whose source has its own catch-up rule (a playlist's
 * attributes). Answers null for channels it does not serve; the provider's two forms apply then.
 */
export type ArchiveAddressBuilder = (channel: CatalogueItem | null, stretch: ArchiveStretch) => string | null;

const addressBuilders: ArchiveAddressBuilder[] = [];

/** Adds a per-channel address builder; the first that answers wins. */
export function registerArchiveAddressBuilder(builder: ArchiveAddressBuilder): void {
  addressBuilders.push(builder);
}

/** True when a value reads as the number 1 (1, "1", "1.0"). */
export function readsAsOne(value: unknown): boolean {
  if (typeof value === 'boolean' || value === null || value === undefined) return false;
  const text = String(value).trim();
  return text !== '' && Number(text) === 1;
}

/** Whether the channel keeps an archive. */
export function hasArchive(channel: CatalogueItem): boolean {
  return readsAsOne(channel.tv_archive);
}

/** Retention in days; 0 when unknown. */
export function retentionDays(value: unknown): number {
  const days = typeof value === 'number' ? value : Number.parseFloat(String(value ?? ''));
  return Number.isFinite(days) && days > 0 ? days : 0;
}

/** The rewind ceiling in minutes: MAX_REWIND_MIN, or the retention when known and smaller. */
export function rewindCeilingMinutes(days: number): number {
  const retention = Math.round(days * 1_440);
  return days > 0 && retention < MAX_REWIND_MIN ? retention : MAX_REWIND_MIN;
}

const pad2 = (value: number) => String(value).padStart(2, '0');
const TOKEN_TEXT = /(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})/;

/** Start token of a UTC time: the provider's wall clock, "YYYY-MM-DD:HH-MM". */
export function tokenFromStamp(stampSeconds: number, offsetSeconds: number): string {
  const wall = new Date((Math.floor(stampSeconds) + offsetSeconds) * 1000);
  return (
    `${wall.getUTCFullYear()}-${pad2(wall.getUTCMonth() + 1)}-${pad2(wall.getUTCDate())}:` +
    `${pad2(wall.getUTCHours())}-${pad2(wall.getUTCMinutes())}`
  );
}

/** Start token of a provider wall-clock text, taken as it is; null when it has no time. */
export function tokenFromText(text: unknown): string | null {
  if (typeof text !== 'string') return null;
  const match = TOKEN_TEXT.exec(text);
  return match ? `${match[1]}-${match[2]}-${match[3]}:${match[4]}-${match[5]}` : null;
}

/** Whole minutes of a stretch, at least 1. */
export function wholeMinutes(seconds: number): number {
  return Math.max(1, Math.round(seconds / 60));
}

/** `ts_form_<host>` key of a provider address: host and port, or the address itself. */
export function formKey(base: string): string {
  try {
    return `ts_form_${new URL(base).host || base}`;
  } catch {
    return `ts_form_${base}`;
  }
}

/** A programme title from the provider's table: Base64 UTF-8, else single-byte text, else as it came. */
export function menuTitle(value: unknown): string {
  if (value === null || value === undefined) return '';
  const text = String(value);
  const bytes = /^[A-Za-z0-9+/=\s]+$/.test(text) ? base64Bytes(text.replace(/\s/g, '')) : null;
  if (!bytes) return text;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    try {
      return new TextDecoder('latin1').decode(bytes);
    } catch {
      return text;
    }
  }
}

export type ProbeFetch = (url: string, init: RequestInit) => Promise<Response>;

export interface CatchupOptions {
  client: Pick<XtreamClient, 'handshake' | 'simpleDataTable'>;
  store: KeyValueStore;
  credentials?: () => ProviderCredentials;
  /** The probe's GET; the page's own fetch by default. */
  probe?: ProbeFetch;
  now?: () => number;
}

interface Listing {
  startSec: number;
  stopSec: number;
  startText: string;
  title: string;
  flagged: boolean;
}

export class CatchupModule {
  private readonly offset: ServerOffset;

  constructor(private readonly options: CatchupOptions) {
    this.offset = new ServerOffset(() => options.client.handshake());
  }

  private credentials(): ProviderCredentials {
    return (this.options.credentials ?? (() => storedCredentials(this.options.store)))();
  }

  private nowSeconds(): number {
    return Math.floor((this.options.now?.() ?? Date.now()) / 1000);
  }

  /** The server's offset from UTC in seconds (`tzOffset`). */
  tzOffset(): Promise<number> {
    return this.offset.get();
  }

  /** `<base>/live/<user>/<pass>/<stream_id>.m3u8` */
  liveUrl(streamId: string): string {
    return liveAddress(this.credentials(), streamId);
  }

  /** Both provider forms of one stretch. */
  addresses(streamId: string, startToken: string, minutes: number): Record<AddressForm, string> {
    const request: TimeshiftRequest = { streamId, startToken, durationMinutes: minutes };
    const credentials = this.credentials();
    return {
      path: timeshiftPathAddress(credentials, request),
      query: timeshiftQueryAddress(credentials, request),
    };
  }

  /**
   * The form the provider serves: the stored one for its host, else a probe of `samplePath`. Only
   * a definite answer is stored; a network failure or time-out gives "query" for this call.
   */
  async detectForm(samplePath: string): Promise<AddressForm> {
    const key = formKey(this.credentials().base);
    const stored = this.options.store.get(key);
    if (stored === 'path' || stored === 'query') return stored;
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
    try {
      const probe = this.options.probe ?? ((url, init) => fetch(url, init));
      const response = await probe(samplePath, { signal: controller.signal, cache: 'no-store' });
      void response.body?.cancel().catch(() => undefined);
      const type = (response.headers.get('content-type') ?? '').toLowerCase();
      const path =
        response.status >= 200 &&
        response.status <= 299 &&
        !type.includes('text/html') &&
        !type.includes('application/json');
      const form: AddressForm = path ? 'path' : 'query';
      this.options.store.set(key, form);
      return form;
    } catch {
      return 'query';
    } finally {
      clearTimeout(timer);
    }
  }

  /** The address of one stretch in the provider's form (or the channel's own rule). */
  async addressFor(
    channel: CatalogueItem | null,
    streamId: string,
    startSec: number,
    minutes: number,
    startToken?: string,
  ): Promise<{ url: string; form?: AddressForm }> {
    const offsetSeconds = await this.tzOffset();
    const token = startToken ?? tokenFromStamp(startSec, offsetSeconds);
    const stretch = { streamId, startSec, minutes, startToken: token, offsetSeconds };
    for (const builder of addressBuilders) {
      const own = builder(channel, stretch);
      if (own) return { url: own };
    }
    const forms = this.addresses(streamId, token, minutes);
    const form = await this.detectForm(forms.path);
    return { url: forms[form], form };
  }

  /** One archive address for any moment (`urlFor`): `minutes` rounded, at least 1. */
  async urlFor(
    streamId: string,
    startSec: number,
    minutes: number,
    channel: CatalogueItem | null = null,
  ): Promise<string> {
    const length = Math.max(1, Math.round(minutes));
    return (await this.addressFor(channel, streamId, Math.floor(startSec), length)).url;
  }

  /** The channel's catch-up menu, newest first (`buildMenu`). */
  async buildMenu(streamId: string, channel: CatalogueItem | null = null): Promise<CatchupMenu> {
    const logo = this.options.store.get('stream_thumb') ?? '';
    if (streamId === '' || streamId.startsWith('m3u_'))
      return { ok: false, reason: 'no_archive', logo, liveUrl: '', items: [] };
    const liveUrl = this.liveUrl(streamId);
    try {
      const [offset, reply] = await Promise.all([this.tzOffset(), this.options.client.simpleDataTable(streamId)]);
      const listings = menuListings(reply, offset);
      if (listings.length === 0) return { ok: false, reason: 'no_epg', logo, liveUrl, items: [] };
      const now = this.nowSeconds();
      let window = inWindow(listings, now, retentionDays(channel?.tv_archive_duration));
      if (window.length === 0) return { ok: false, reason: 'no_epg', logo, liveUrl, items: [] };
      if (window.length > MENU_LIMIT) window = window.slice(window.length - MENU_LIMIT);

      const started = window.filter((listing) => listing.startSec <= now);
      const sample = started[started.length - 1];
      const sampleForms = sample
        ? this.addresses(
            streamId,
            tokenFromText(sample.startText) ?? tokenFromStamp(sample.startSec, offset),
            wholeMinutes(sample.stopSec - sample.startSec),
          )
        : this.addresses(streamId, tokenFromStamp(now - 1_800, offset), 30);
      const form = await this.detectForm(sampleForms.path);

      const items: CatchupRow[] = window.map((listing) => {
        const live = listing.startSec <= now && listing.stopSec > now;
        const future = listing.startSec > now;
        const row: CatchupRow = {
          time: timeOfDay(listing.startSec * 1000),
          title: listing.title === '' ? 'Unknown' : listing.title,
          startSec: listing.startSec,
          stopSec: listing.stopSec,
          live,
          past: listing.stopSec <= now,
          future,
        };
        if (!future) {
          const token = tokenFromText(listing.startText) ?? tokenFromStamp(listing.startSec, offset);
          row.url = this.addresses(streamId, token, wholeMinutes(listing.stopSec - listing.startSec))[form];
        }
        return row;
      });
      items.reverse();
      return { ok: true, logo, liveUrl, form, items };
    } catch {
      return { ok: false, reason: 'error', logo, liveUrl, items: [] };
    }
  }
}

function menuListings(reply: unknown, offset: number): Listing[] {
  const rows = isRecord(reply) && Array.isArray(reply.epg_listings) ? reply.epg_listings : [];
  const listings: Listing[] = [];
  for (const row of rows) {
    if (!isRecord(row)) continue;
    const startText = typeof row.start === 'string' ? row.start : '';
    const stopText = typeof row.end === 'string' ? row.end : typeof row.stop === 'string' ? row.stop : '';
    // Provider stamps are often shifted by the server's zone; the wall-clock text is not.
    const startSec = strToUtc(startText, offset) || secondsOf(row.start_timestamp);
    const stopSec = strToUtc(stopText, offset) || secondsOf(row.stop_timestamp);
    if (!(stopSec > startSec)) continue;
    listings.push({ startSec, stopSec, startText, title: menuTitle(row.title), flagged: readsAsOne(row.has_archive) });
  }
  return listings.sort((a, b) => a.startSec - b.startSec);
}

function inWindow(listings: readonly Listing[], now: number, days: number): Listing[] {
  const anyFlagged = listings.some((listing) => listing.flagged);
  const retention = days > 0 ? Math.round(days * 86_400) : UNKNOWN_RETENTION_SECONDS;
  return listings.filter((listing) => {
    if (listing.startSec > now) return listing.startSec - now < UPCOMING_WINDOW_SECONDS;
    if (listing.stopSec > now) return true;
    return anyFlagged ? listing.flagged : now - listing.stopSec < retention;
  });
}
