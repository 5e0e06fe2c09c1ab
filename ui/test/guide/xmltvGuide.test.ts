import { describe, expect, it, vi } from 'vitest';
import { ChannelProgrammes } from '../../src/guide/channelProgrammes';
import { XmltvGuide, guideWindow } from '../../src/guide/xmltvGuide';
import type { GuideListingReply } from '../../src/provider/types';
import { FakeHost, memoryStore } from '../player/support';

const NOW = 1_700_000_000_500;
const MAP = { 'news.uk': [{ s: 1_700_000_000, e: 1_700_001_800, t: 'Morning <b>News</b>' }], 'constructor.x': 'junk' };

// Text beyond ASCII first, so that byte and character positions differ for what follows.
const BODY_MAP = {
  'sport.de': [{ s: 1_700_000_000, e: 1_700_001_800, t: 'Zürich 🎬 "Live"', d: 'Ü' }],
  'news.uk': [{ s: 1_700_000_000, e: 1_700_001_800, t: 'Morning <b>News</b>', d: '' }],
};

/** The compact map text the host writes. */
function mapText(map: Record<string, unknown[]>): string {
  return JSON.stringify(map);
}

/** A map as the host keeps it for the page: its index line (byte ranges), then its text. */
function hostBody(map: Record<string, unknown[]>): ArrayBuffer {
  const bytes = (text: string) => new TextEncoder().encode(text).length;
  const index: Array<[string, number, number]> = [];
  let text = '{';
  for (const [id, list] of Object.entries(map)) {
    if (text.length > 1) text += ',';
    text += `${JSON.stringify(id)}:`;
    const value = JSON.stringify(list);
    index.push([id, bytes(text), bytes(text) + bytes(value)]);
    text += value;
  }
  return new TextEncoder().encode(`${JSON.stringify(index)}\n${text}}`).buffer;
}

function guide(answer: unknown, capacity = Infinity, entries: Record<string, string> = {}) {
  const host = new FakeHost();
  host.answer('fetch_epg', answer);
  const { store, backend } = memoryStore(entries, capacity);
  const xmltv = new XmltvGuide({ store, host: host.port(), address: () => 'http://p/xmltv.php', now: () => NOW });
  return { xmltv, host, store, backend };
}

describe('XMLTV guide', () => {
  it('asks for whole seconds, finds ids by case and blanks, and stores the map for an hour', async () => {
    const { xmltv, host, store } = guide(JSON.stringify(MAP));
    await xmltv.load();
    expect(host.calls[0]!.args).toEqual({ url: 'http://p/xmltv.php', fromTs: 1_699_996_400, toTs: 1_700_021_600 });
    expect(Number.isInteger(guideWindow(NOW + 0.7).fromTs)).toBe(true);
    expect(xmltv.find({ epg_channel_id: '  News.UK ' })?.[0]?.title).toBe('Morning <b>News</b>');
    expect(xmltv.find({ epg_channel_id: 'constructor' })).toBeNull();
    expect(xmltv.find({ epg_channel_id: 'constructor.x' })).toBeNull();
    await vi.waitFor(() => expect(store.get('epg_xmltv')).not.toBeNull());
    const again = new XmltvGuide({
      store,
      host: new FakeHost().port(),
      address: () => 'http://p/xmltv.php',
      now: () => NOW + 3_599_000,
    });
    await again.load();
    expect(again.find({ epg_channel_id: 'news.uk' })).toHaveLength(1);
  });

  it('holds a stored guide as soon as it is asked for, without the host', () => {
    const stored = JSON.stringify({ url: 'http://p/xmltv.php', t: NOW - 60_000, map: MAP });
    const { xmltv, host } = guide('{}', Infinity, { epg_xmltv: stored });
    void xmltv.load();
    expect(xmltv.loaded).toBe(true);
    expect(xmltv.find({ epg_channel_id: 'news.uk' })).toHaveLength(1);
    expect(host.calls).toHaveLength(0);
  });

  it('reads a map the host kept for the page when it can, and gives up on one it cannot read', async () => {
    const host = new FakeHost();
    host.answer('fetch_epg', 'map-1');
    const { store } = memoryStore({});
    const readBody = vi.fn(async (id: string) =>
      id === 'map-1' ? hostBody(BODY_MAP) : Promise.reject(new Error('x')),
    );
    const options = { store, host: host.port(), address: () => 'http://p/xmltv.php', now: () => NOW, readBody };
    const xmltv = new XmltvGuide(options);
    await xmltv.load();
    expect(host.calls[0]!.args).toEqual({
      url: 'http://p/xmltv.php',
      fromTs: 1_699_996_400,
      toTs: 1_700_021_600,
      delivery: 'body',
    });
    expect(xmltv.find({ epg_channel_id: 'news.uk' })?.[0]?.title).toBe('Morning <b>News</b>');
    host.answer('fetch_epg', 'gone');
    const unread = new XmltvGuide({ ...options, store: memoryStore({}).store });
    expect((await unread.load()).size).toBe(0);
  });

  it('takes channels from the body by its byte index, and reads a body without a usable index as map text', async () => {
    const text = mapText(BODY_MAP);
    const wrongRange = JSON.stringify([['news.uk', 2, 9]]);
    const cases: Array<{ body: ArrayBuffer; titles: Array<string | undefined> }> = [
      { body: hostBody(BODY_MAP), titles: ['Morning <b>News</b>', 'Zürich 🎬 "Live"'] },
      { body: new TextEncoder().encode(text).buffer, titles: ['Morning <b>News</b>', 'Zürich 🎬 "Live"'] },
      { body: new TextEncoder().encode(`${wrongRange}\n${text}`).buffer, titles: [undefined, undefined] },
    ];
    for (const { body, titles } of cases) {
      const host = new FakeHost();
      host.answer('fetch_epg', 'map-1');
      const { store } = memoryStore({});
      const xmltv = new XmltvGuide({
        store,
        host: host.port(),
        address: () => 'http://p/xmltv.php',
        now: () => NOW,
        readBody: async () => body,
      });
      await xmltv.load();
      const found = ['news.uk', 'sport.de'].map((id) => xmltv.find({ epg_channel_id: id })?.[0]?.title);
      expect(found).toEqual(titles);
      if (titles[0] === undefined) continue;
      // What is stored is the map text alone, as the host wrote it.
      await vi.waitFor(() => expect(store.get('epg_xmltv')).not.toBeNull());
      expect(JSON.parse(store.get('epg_xmltv')!)).toEqual({ url: 'http://p/xmltv.php', t: NOW, map: BODY_MAP });
    }
  });

  it('survives a map that does not parse, a failing host and a store too small, keeping other keys', async () => {
    expect((await guide('<html>not json').xmltv.load()).size).toBe(0);
    const failing = guide(null);
    failing.host.fail('fetch_epg', 'HTTP 404');
    expect((await failing.xmltv.load()).size).toBe(0);
    expect(failing.store.get('epg_xmltv')).toBeNull();
    const small = guide(JSON.stringify(MAP), 150, { iptv_history: '[1,2]', iptv_favs: '{}' });
    const map = await small.xmltv.load();
    await new Promise((written) => setTimeout(written, 0));
    expect(map.keys()).toContain('news.uk');
    expect(small.store.get('epg_xmltv')).toBeNull();
    expect([small.store.get('iptv_history'), small.store.get('iptv_favs')]).toEqual(['[1,2]', '{}']);
  });
});

describe('a channel’s programmes', () => {
  it('prefers the XMLTV guide, falls back to the provider table and caches failures as empty', async () => {
    const { xmltv } = guide(JSON.stringify(MAP));
    await xmltv.load();
    const client = {
      simpleDataTable: vi.fn(async () => ({ epg_listings: [{ start_timestamp: 10, stop_timestamp: 20, title: 'T' }] })),
    };
    const programmes = new ChannelProgrammes(xmltv, client, async () => 0);
    expect((await programmes.programmes({ stream_id: 1, epg_channel_id: 'NEWS.UK' }))[0]!.title).toBe(
      'Morning <b>News</b>',
    );
    expect(await programmes.programmes({ stream_id: 'm3u_3' })).toEqual([]);
    expect((await programmes.programmes({ stream_id: 2 }))[0]!.start_ts).toBe(10_000);
    client.simpleDataTable.mockRejectedValueOnce(new Error('down'));
    expect(await programmes.programmes({ stream_id: 3 })).toEqual([]);
    programmes.force({ stream_id: 1, epg_channel_id: 'news.uk' });
    await programmes.programmes({ stream_id: 1, epg_channel_id: 'news.uk' });
    expect(client.simpleDataTable).toHaveBeenLastCalledWith('1', 'forceRefresh');
  });

  it('keeps the XMLTV guide for a channel whose table arrives after it', async () => {
    const { xmltv } = guide(JSON.stringify(MAP));
    let answer: (reply: GuideListingReply) => void = () => undefined;
    const client = { simpleDataTable: vi.fn(() => new Promise<GuideListingReply>((resolve) => (answer = resolve))) };
    const programmes = new ChannelProgrammes(xmltv, client, async () => 0);
    const pending = programmes.programmes({ stream_id: 1, epg_channel_id: 'news.uk' });
    await vi.waitFor(() => expect(client.simpleDataTable).toHaveBeenCalled());
    await xmltv.load();
    answer({ epg_listings: [{ start_timestamp: 10, stop_timestamp: 20, title: 'Table' }] });
    expect((await pending)[0]!.title).toBe('Morning <b>News</b>');
    expect(programmes.cached({ stream_id: 1 })?.[0]?.title).toBe('Morning <b>News</b>');
  });
});
