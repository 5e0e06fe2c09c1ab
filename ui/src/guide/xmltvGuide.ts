// The whole-account XMLTV guide: fetched and converted by the host (`fetch_epg`), held for the
// page's life and stored for an hour in `epg_xmltv`. Page thread only.
import type { HostPort } from '../player/hostPort';
import { storedCredentials, xmltvAddress } from '../provider/addresses';
import type { CatalogueItem } from '../provider/types';
import { activePlaylist, isM3URecord } from '../playlists/playlists';
import { playlistGuideUrls } from '../provider/m3uSource';
import type { KeyValueStore } from '../store/store';
import { jsonMembers, memberValue, type ValueRange } from './jsonMembers';
import type { Programme } from './programmes';

export const STORED_GUIDE_KEY = 'epg_xmltv';
export const STORED_GUIDE_LIFETIME_MS = 3_600_000;
/** The window asked of the host, around now: one hour back, six ahead. */
export const GUIDE_BACK_SECONDS = 3_600;
export const GUIDE_AHEAD_SECONDS = 21_600;

/**
 * Host map: lower-case channel id → programmes (s, e in seconds; t title; d description). The
 * map is kept as it came (its text, or the bytes the host kept for the page) with where each
 * channel's entry lies in it; an entry is parsed when its channel is drawn, so a guide of
 * thousands of channels is never parsed whole.
 */
export class GuideMap {
  static readonly empty = new GuideMap(new Map(), () => undefined);

  constructor(
    private readonly members: ReadonlyMap<string, ValueRange>,
    private readonly read: (range: ValueRange) => unknown,
  ) {}

  /** A map over its JSON text; `members` are ranges in that text. */
  static ofText(text: string, members: ReadonlyMap<string, ValueRange>): GuideMap {
    return new GuideMap(members, (range) => memberValue(text, range));
  }

  get size(): number {
    return this.members.size;
  }

  has(id: string): boolean {
    return this.members.has(id);
  }

  keys(): string[] {
    return [...this.members.keys()];
  }

  /** The parsed entry of a channel id; undefined when there is none or it does not parse. */
  entry(id: string): unknown {
    const range = this.members.get(id);
    return range ? this.read(range) : undefined;
  }
}

interface GuideRecord {
  s?: unknown;
  e?: unknown;
  t?: unknown;
  d?: unknown;
}

/**
 * The guide address of the active playlist ("" when there is none): the record's own, else for
 * an M3U playlist the first address its header names, else the provider's whole-account guide.
 */
export function guideAddress(
  store: KeyValueStore,
  playlistGuides: () => readonly string[] = playlistGuideUrls,
): string {
  const record = activePlaylist(store);
  const own = typeof record?.epgUrl === 'string' ? record.epgUrl.trim() : '';
  if (own !== '') return own;
  if (record ? isM3URecord(record) : (store.get('iptv_url') ?? '').startsWith('m3u://')) {
    return playlistGuides()[0] ?? '';
  }
  const credentials = storedCredentials(store);
  if (!/^https?:\/\//i.test(credentials.base) || credentials.user === '' || credentials.pass === '') return '';
  if ((store.get('iptv_url') ?? '').startsWith('m3u://')) return '';
  return xmltvAddress(credentials);
}

/**
 * A map text read (the part from `start` to `end`); anything but a JSON object gives the empty
 * map. Each channel's entry is parsed only when it is asked for.
 */
export function parseGuideMap(text: unknown, start = 0, end?: number): GuideMap {
  if (typeof text !== 'string') return GuideMap.empty;
  const members = jsonMembers(text, start, end ?? text.length);
  return members ? GuideMap.ofText(text, members) : GuideMap.empty;
}

const utf8 = new TextDecoder();
const NEWLINE = 0x0a;
const OPEN_BRACE = 0x7b;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;

/** A map as received, with its text decoded only when it is asked for (to be stored). */
export interface ReceivedGuideMap {
  map: GuideMap;
  text(): string;
}

/**
 * A map the host kept for the page, as UTF-8 bytes: a line with its index (`[["id",start,end],…]`,
 * byte ranges of each channel's list in the map), then the map text. The lists of the channels
 * drawn are decoded from the bytes, so the page neither decodes nor scans the megabytes of the
 * whole map before it draws. A body without a usable index line is read as map text alone.
 */
export function parseGuideMapBody(body: ArrayBuffer): ReceivedGuideMap {
  const bytes = new Uint8Array(body);
  const newline = bytes.indexOf(NEWLINE);
  const mapBytes = bytes.subarray(newline + 1);
  const members = newline < 0 ? null : indexedMembers(bytes.subarray(0, newline), mapBytes);
  if (!members) {
    const text = utf8.decode(bytes);
    return { map: parseGuideMap(text), text: () => text };
  }
  const map = new GuideMap(members, (range) => {
    try {
      return JSON.parse(utf8.decode(mapBytes.subarray(range[0], range[1]))) as unknown;
    } catch {
      return undefined;
    }
  });
  return { map, text: () => utf8.decode(mapBytes) };
}

/** The members an index line names; null when it is not an index of this map. */
function indexedMembers(line: Uint8Array, map: Uint8Array): Map<string, ValueRange> | null {
  let index: unknown;
  try {
    index = JSON.parse(utf8.decode(line));
  } catch {
    return null;
  }
  if (!Array.isArray(index) || map[0] !== OPEN_BRACE) return null;
  const members = new Map<string, ValueRange>();
  for (const member of index as unknown[]) {
    if (!Array.isArray(member) || member.length !== 3) return null;
    const [id, start, end] = member as unknown[];
    if (typeof id !== 'string' || !Number.isInteger(start) || !Number.isInteger(end)) return null;
    const [from, to] = [start as number, end as number];
    if (from <= 0 || to > map.length || to - from < 2) return null;
    if (map[from] !== OPEN_BRACKET || map[to - 1] !== CLOSE_BRACKET) return null;
    members.set(id, [from, to]);
  }
  return members;
}

/** The `fetch_epg` window for a moment, in whole seconds (the host takes integers only). */
export function guideWindow(nowMs: number): { fromTs: number; toTs: number } {
  const now = Math.floor(nowMs / 1000);
  return { fromTs: now - GUIDE_BACK_SECONDS, toTs: now + GUIDE_AHEAD_SECONDS };
}

export interface XmltvGuideOptions {
  store: KeyValueStore;
  host: Pick<HostPort, 'hasHost' | 'invoke'>;
  address?: () => string;
  now?: () => number;
  /**
   * Reads a map the host kept for the page (`fetch_epg` with delivery "body"; see
   * parseGuideMapBody); without it the map comes as the command's answer.
   */
  readBody?: (id: string) => Promise<ArrayBuffer>;
}

export class XmltvGuide {
  private map: GuideMap | null = null;
  private mapAddress = '';
  private loading: Promise<GuideMap> | null = null;
  private loadingAddress = '';
  private readonly converted = new Map<string, Programme[]>();

  constructor(private readonly options: XmltvGuideOptions) {}

  private now(): number {
    return this.options.now?.() ?? Date.now();
  }

  private address(): string {
    return (this.options.address ?? (() => guideAddress(this.options.store)))();
  }

  /** Whether a map for the current address is held (a load has finished). */
  get loaded(): boolean {
    return this.map !== null && this.mapAddress === this.address();
  }

  /** The guide map of the active playlist (`loadXmltv`); never rejects. */
  load(): Promise<GuideMap> {
    const address = this.address();
    if (address === '') return Promise.resolve(GuideMap.empty);
    if (this.map && this.mapAddress === address) return Promise.resolve(this.map);
    if (this.loading && this.loadingAddress === address) return this.loading;
    this.loadingAddress = address;
    // A stored guide is held at once: rows drawn in this same task fill from it, and channels it
    // covers never ask the provider for their own table.
    const stored = this.storedMap(address);
    if (stored) {
      this.loading = null;
      this.hold(address, stored);
      return Promise.resolve(stored);
    }
    this.loading = this.fetch(address).then((map) => {
      if (this.loadingAddress === address) {
        this.hold(address, map);
        this.loading = null;
      }
      return map;
    });
    return this.loading;
  }

  private hold(address: string, map: GuideMap): void {
    this.map = map;
    this.mapAddress = address;
    this.converted.clear();
  }

  private async fetch(address: string): Promise<GuideMap> {
    if (!this.options.host.hasHost()) return GuideMap.empty;
    let received: ReceivedGuideMap;
    try {
      const { readBody } = this.options;
      const request = { url: address, ...guideWindow(this.now()) };
      if (readBody) {
        const id = await this.options.host.invoke('fetch_epg', { ...request, delivery: 'body' });
        received = parseGuideMapBody(await readBody(id));
      } else {
        const text = await this.options.host.invoke('fetch_epg', request);
        received = { map: parseGuideMap(text), text: () => text };
      }
    } catch {
      return GuideMap.empty;
    }
    const { map } = received;
    // Stored once the rows waiting for the guide have drawn from it: writing some ten megabytes
    // to the store takes longer than drawing them. A guide dropped meanwhile is not stored.
    setTimeout(() => {
      if (this.map === map) this.store(address, received.text(), map);
    }, 0);
    return map;
  }

  /** The stored guide of the address while it is younger than an hour; its map is read lazily. */
  private storedMap(address: string): GuideMap | null {
    const text = this.options.store.get(STORED_GUIDE_KEY);
    if (text === null) return null;
    const record = jsonMembers(text);
    const url = record?.get('url');
    const time = record?.get('t');
    const map = record?.get('map');
    if (!url || !time || !map) return null;
    const storedTime = memberValue(text, time);
    if (memberValue(text, url) !== address || typeof storedTime !== 'number') return null;
    const age = this.now() - storedTime;
    if (age < 0 || age >= STORED_GUIDE_LIFETIME_MS) return null;
    const members = jsonMembers(text, map[0], map[1]);
    return members ? GuideMap.ofText(text, members) : null;
  }

  /**
   * Stores the map as the host's text, without serialising it again. A store too small for it
   * refuses the write and keeps every other key; the older copy goes first, being stale anyway.
   */
  private store(address: string, text: string, map: GuideMap): void {
    if (map.size === 0 && text.trim() !== '{}') return;
    this.options.store.remove(STORED_GUIDE_KEY);
    this.options.store.set(
      STORED_GUIDE_KEY,
      `{"url":${JSON.stringify(address)},"t":${Math.floor(this.now())},"map":${text.trim()}}`,
    );
  }

  /** Drops the held and stored guide (a new guide address, or a forced reload). */
  forget(): void {
    this.map = null;
    this.mapAddress = '';
    this.loading = null;
    this.loadingAddress = '';
    this.converted.clear();
    this.options.store.remove(STORED_GUIDE_KEY);
  }

  /** The channel's programmes in the held guide (`xmltvFind`), or null when it has none. */
  find(channel: CatalogueItem): Programme[] | null {
    if (!this.map) return null;
    const id = typeof channel.epg_channel_id === 'string' ? channel.epg_channel_id.trim().toLowerCase() : '';
    if (id === '' || !this.map.has(id)) return null;
    const held = this.converted.get(id);
    if (held) return held;
    const records = this.map.entry(id);
    if (!Array.isArray(records) || records.length === 0) return null;
    const programmes: Programme[] = [];
    for (const record of records as GuideRecord[]) {
      if (typeof record !== 'object' || record === null) continue;
      const start = Number(record.s);
      const stop = Number(record.e);
      if (!Number.isFinite(start) || !Number.isFinite(stop)) continue;
      programmes.push({
        start_ts: start * 1000,
        stop_ts: stop * 1000,
        title: typeof record.t === 'string' ? record.t : '',
        desc: typeof record.d === 'string' ? record.d : '',
      });
    }
    if (programmes.length === 0) return null;
    this.converted.set(id, programmes);
    return programmes;
  }
}
