// A channel's programmes from the best source (`fEpg`): the per-channel cache, the XMLTV guide,
// else the provider's own table. Page thread only.
import type { XtreamClient } from '../provider/xtream';
import { idText, type CatalogueItem } from '../provider/types';
import { listingProgrammes, type Programme } from './programmes';
import type { XmltvGuide } from './xmltvGuide';

/** Cache key of a channel: "c_" and its stream id, else its guide id, else its name. */
export function channelKey(channel: CatalogueItem): string {
  const id = idText(channel.stream_id);
  if (id !== '') return `c_${id}`;
  const guideId = typeof channel.epg_channel_id === 'string' ? channel.epg_channel_id : '';
  return `c_${guideId !== '' ? guideId : String(channel.name ?? '')}`;
}

/** Whether the provider's table can be asked for this channel (an Xtream stream id). */
export function hasProviderTable(channel: CatalogueItem): boolean {
  const id = idText(channel.stream_id);
  return id !== '' && !id.startsWith('m3u_');
}

export class ChannelProgrammes {
  private readonly cache = new Map<string, Programme[]>();
  private readonly forced = new Set<string>();

  constructor(
    private readonly xmltv: XmltvGuide,
    private readonly client: Pick<XtreamClient, 'simpleDataTable'>,
    private readonly serverOffset: () => Promise<number>,
  ) {}

  /** Whether the channel's next read must come fresh from the provider's table. */
  isForced(channel: CatalogueItem): boolean {
    return this.forced.has(channelKey(channel));
  }

  /** The list shown for the channel now, when one is cached. */
  cached(channel: CatalogueItem): Programme[] | undefined {
    return this.cache.get(channelKey(channel));
  }

  /** Marks a channel for a fresh provider read and drops what is cached for it (Refresh). */
  force(channel: CatalogueItem): void {
    const key = channelKey(channel);
    this.forced.add(key);
    this.cache.delete(key);
  }

  /** A category switch: every channel is read again. */
  clear(): void {
    this.cache.clear();
    this.forced.clear();
  }

  /** Replaces a channel's cached list (the XMLTV guide arrived with other data). */
  replace(channel: CatalogueItem, programmes: Programme[]): void {
    this.cache.set(channelKey(channel), programmes);
  }

  /** The channel's programmes; never rejects (a failure caches the empty list). */
  async programmes(channel: CatalogueItem): Promise<Programme[]> {
    const key = channelKey(channel);
    const held = this.cache.get(key);
    if (held) return held;
    const forced = this.forced.has(key);
    if (!forced) {
      const fromGuide = this.xmltv.find(channel);
      if (fromGuide) {
        this.cache.set(key, fromGuide);
        return fromGuide;
      }
    }
    if (!hasProviderTable(channel)) {
      this.cache.set(key, []);
      return [];
    }
    let programmes: Programme[];
    try {
      const offset = await this.serverOffset();
      const reply = await this.client.simpleDataTable(idText(channel.stream_id), forced ? 'forceRefresh' : 'cached');
      // The XMLTV guide may have arrived while the table was on its way; it is the better source.
      const fromGuide = forced ? null : this.xmltv.find(channel);
      if (fromGuide) {
        this.cache.set(key, fromGuide);
        return fromGuide;
      }
      programmes = listingProgrammes(reply, offset);
      if (forced && programmes.length === 0) programmes = this.xmltv.find(channel) ?? [];
    } catch {
      programmes = [];
    }
    this.cache.set(key, programmes);
    return programmes;
  }
}
