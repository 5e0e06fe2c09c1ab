import { afterEach, describe, expect, it } from 'vitest';
import {
  ensureM3U,
  fetchPlaylistCatalogue,
  forgetM3U,
  linkHoldsPlaylist,
  m3uUnavailable,
  PLAYLIST_MAX_BYTES,
  PLAYLIST_TOO_LARGE,
  readPlaylistBytes,
  resetM3UForTests,
  type HostCopy,
  type PlaylistFetchers,
} from '../../src/provider/m3uSource';
import type { HostReply } from '../../src/host/providerFetch';
import type { M3UCatalogue } from '../../src/provider/m3u';
import { looksLikeM3U, parseM3U } from '../../src/provider/m3u';
import { memoryStore, scriptedFetch, type Reply } from './support';

const PLAYLIST = '#EXTM3U\n#EXTINF:-1 group-title="News",One\nhttp://x/1\n';
const CATALOGUE = parseM3U(PLAYLIST);

function fetchers(page: (url: string) => Reply, host?: (url: string) => Promise<string | Response | HostReply>) {
  const scripted = scriptedFetch(page);
  const hostCalls: string[] = [];
  const copies: Array<HostCopy | undefined> = [];
  const result: PlaylistFetchers = {
    fetch: scripted.fetch,
    hostAvailable: () => host !== undefined,
    fetchThroughHost: async (url, copy) => {
      hostCalls.push(url);
      copies.push(copy);
      if (!host) throw new Error('no host');
      const answer = await host(url);
      return typeof answer === 'string' ? new Response(answer) : answer;
    },
  };
  return { fetchers: result, pageCalls: scripted.calls, hostCalls, copies };
}

/** A body of `chunks` pieces of 1 KiB, made as they are read. */
function streamedBody(chunks: number): Response {
  let sent = 0;
  return new Response(
    new ReadableStream<Uint8Array>({
      pull(controller) {
        if (sent++ === chunks) controller.close();
        else controller.enqueue(new Uint8Array(1024).fill(65));
      },
    }),
  );
}

function storeWith(record: object) {
  const { store } = memoryStore();
  store.setJson('iptv_playlists', [record]);
  store.set('iptv_active_playlist', 'pl_1');
  return store;
}

afterEach(() => resetM3UForTests());

describe('playlist fetch', () => {
  it.each<[string, Reply]>([
    ['a 404', { status: 404, body: 'missing' }],
    ['a refused cross-origin read', new TypeError('Failed to fetch')],
  ])('falls back to the host after %s', async (_label, reply) => {
    const setup = fetchers(
      () => reply,
      async () => PLAYLIST,
    );
    expect(await fetchPlaylistCatalogue('http://lists.example/a.m3u', setup.fetchers)).toEqual(CATALOGUE);
    expect(setup.hostCalls).toEqual(['http://lists.example/a.m3u']);
  });

  it('uses the page request alone when it succeeds', async () => {
    const setup = fetchers(
      () => ({ body: PLAYLIST }),
      async () => 'unused',
    );
    expect(await fetchPlaylistCatalogue('http://lists.example/a.m3u', setup.fetchers)).toEqual(CATALOGUE);
    expect(setup.hostCalls).toEqual([]);
  });

  it('fails without a host, and with the host failing too', async () => {
    await expect(
      fetchPlaylistCatalogue('http://x/a', fetchers(() => ({ status: 500, body: '' })).fetchers),
    ).rejects.toThrow();
    const failing = fetchers(
      () => ({ status: 500, body: '' }),
      () => Promise.reject(new Error('Fetch failed (curl exit 22)')),
    );
    await expect(fetchPlaylistCatalogue('http://x/a', failing.fetchers)).rejects.toThrow('Fetch failed (curl exit 22)');
    const status = fetchers(
      () => ({ status: 500, body: '' }),
      async () => new Response('gone', { status: 404 }),
    );
    await expect(fetchPlaylistCatalogue('http://x/a', status.fetchers)).rejects.toThrow('Fetch failed (curl exit 22)');
  });

  it('asks the host alone when it is to keep the playlist, or to answer from its copy', async () => {
    const setup = fetchers(
      () => ({ body: 'unused' }),
      async () => PLAYLIST,
    );
    expect(await fetchPlaylistCatalogue('http://x/a', setup.fetchers, PLAYLIST_MAX_BYTES, 'keep')).toEqual(CATALOGUE);
    expect(await fetchPlaylistCatalogue('http://x/a', setup.fetchers, PLAYLIST_MAX_BYTES, 'reuse')).toEqual(CATALOGUE);
    expect(setup.pageCalls).toEqual([]);
    expect(setup.copies).toEqual(['keep', 'reuse']);
  });

  it('refuses a body past the cap on either path, announced or streamed', async () => {
    expect(PLAYLIST_MAX_BYTES).toBe(104_857_600);
    const announced = new Response('x', { headers: { 'content-length': String(PLAYLIST_MAX_BYTES + 1) } });
    await expect(readPlaylistBytes(announced)).rejects.toThrow(PLAYLIST_TOO_LARGE);
    await expect(readPlaylistBytes(streamedBody(3), 2048)).rejects.toThrow(PLAYLIST_TOO_LARGE);
    expect(await readPlaylistBytes(streamedBody(2), 2048)).toEqual(new Uint8Array(2048).fill(65));
    const page = fetchers(() => ({ body: 'x'.repeat(64) }));
    page.fetchers.fetch = async () => streamedBody(3);
    const host = fetchers(
      () => new TypeError('Failed to fetch'),
      async () => streamedBody(3),
    );
    for (const setup of [page, host]) {
      await expect(fetchPlaylistCatalogue('http://x/a', setup.fetchers, 2048)).rejects.toThrow(PLAYLIST_TOO_LARGE);
    }
  });

  it('assembles the pieces of a body the page reads, whatever length it announces', async () => {
    const pieces = (sizes: number[], headers?: HeadersInit) => {
      let sent = 0;
      return new Response(
        new ReadableStream<Uint8Array>({
          pull(controller) {
            const size = sizes[sent];
            if (size === undefined) return controller.close();
            controller.enqueue(new Uint8Array(size).fill(48 + sent++));
          },
        }),
        { headers },
      );
    };
    // Each piece's bytes hold its number: the whole read is the pieces in order, nothing more.
    const isPieces = (bytes: Uint8Array, sizes: number[]) => {
      let at = 0;
      for (const [index, size] of sizes.entries()) {
        for (const end = at + size; at < end; at++) if (bytes[at] !== 48 + index) return false;
      }
      return at === bytes.length;
    };
    // Unannounced past the first buffer, announced short, announced right.
    for (const [sizes, headers] of [
      [[700_000, 700_000, 3], undefined],
      [[5, 7, 9], { 'content-length': '6' }],
      [[5, 7], { 'content-length': '12' }],
    ] as Array<[number[], HeadersInit | undefined]>) {
      expect(isPieces(await readPlaylistBytes(pieces(sizes, headers)), sizes)).toBe(true);
    }
    expect(await readPlaylistBytes(new Response(null))).toEqual(new Uint8Array(0));
  });

  it('reads a body the host read whole as the page reads its own, and releases it', async () => {
    const text = '\uFEFF#EXTM3U\n#EXTINF:-1,Ünïcode ✓ 😀\nhttp://x/1\n';
    const bytes = (body: string | Uint8Array) =>
      (typeof body === 'string' ? new TextEncoder().encode(body) : body.slice()).buffer as ArrayBuffer;
    const invalid = new Uint8Array([0x41, 0x80, 0x41, 0xc3, 0x28, 0xe2, 0x82, 0x0a, 0x2c, 0xf0, 0x9f]);
    const pageRead = (body: string | Uint8Array) => {
      const page = fetchers(() => ({ body: 'unused' }));
      page.fetchers.fetch = async () => new Response(bytes(body));
      return fetchPlaylistCatalogue('http://x/a', page.fetchers);
    };
    const cases: Array<[HostReply, M3UCatalogue | string]> = [
      [{ status: 200, contentType: '', body: bytes(text) }, await pageRead(text)],
      [{ status: 200, contentType: '', body: bytes(invalid) }, await pageRead(invalid)],
      [{ status: 200, contentType: '', body: bytes('A'.repeat(2048)) }, parseM3U('A'.repeat(2048))],
      [{ status: 200, contentType: '', body: bytes('A'.repeat(2049)) }, PLAYLIST_TOO_LARGE],
      [{ status: 204, contentType: '', body: null }, parseM3U('')],
      [{ status: 404, contentType: '', body: bytes(PLAYLIST) }, 'Fetch failed (curl exit 22)'],
    ];
    expect((cases[0]![1] as M3UCatalogue).all[0]).toMatchObject({ name: 'Ünïcode ✓ 😀', url: 'http://x/1' });
    expect((cases[1]![1] as M3UCatalogue).all.map((item) => item.url)).toEqual(['A\uFFFDA\uFFFD(\uFFFD', ',\uFFFD']);
    for (const [reply, expected] of cases) {
      const setup = fetchers(
        () => new TypeError('Failed to fetch'),
        async () => reply,
      );
      const outcome = await fetchPlaylistCatalogue('http://x/a', setup.fetchers, 2048).catch(
        (error: Error) => error.message,
      );
      expect(outcome).toEqual(expected);
      if (reply.status === 200) expect(reply.body?.byteLength).toBe(0);
    }
  });

  it('checks a link from the bytes the host read exactly as looksLikeM3U checks the decoded text', async () => {
    const bytes = (body: string | Uint8Array) =>
      (typeof body === 'string' ? new TextEncoder().encode(body) : body).buffer as ArrayBuffer;
    const bodies: Array<string | Uint8Array> = [
      PLAYLIST,
      '\uFEFF😀 ##EXTINF:-1,x',
      '#EXTM3U\n#EXTIN',
      '#EXTINF',
      '# EXTINF #extinf',
      new Uint8Array([0xe2, 0x23, 0x45, 0x58, 0x54, 0x49, 0x4e, 0x46, 0x80]),
      '',
    ];
    for (const body of bodies) {
      const expected = looksLikeM3U(new TextDecoder().decode(bytes(body)));
      const setup = fetchers(
        () => ({ body: 'unused' }),
        async () => ({ status: 200, contentType: '', body: bytes(body) }),
      );
      expect(await linkHoldsPlaylist('http://x/a', setup.fetchers, PLAYLIST_MAX_BYTES, 'keep')).toBe(expected);
    }
    const large = fetchers(
      () => ({ body: 'unused' }),
      async () => ({ status: 200, contentType: '', body: bytes('#EXTINF'.repeat(300)) }),
    );
    await expect(linkHoldsPlaylist('http://x/a', large.fetchers, 2048, 'keep')).rejects.toThrow(PLAYLIST_TOO_LARGE);
    const page = fetchers(() => ({ body: PLAYLIST }));
    expect(await linkHoldsPlaylist('http://x/a', page.fetchers)).toBe(true);
  });
});

describe('ensureM3U', () => {
  it('parses uploaded text without any request', async () => {
    const setup = fetchers(() => ({ body: 'unused' }));
    const store = storeWith({ id: 'pl_1', source_type: 'm3u', url: 'm3u://pl_1', m3u_url: '', m3u_text: PLAYLIST });
    const result = await ensureM3U(setup.fetchers, store);
    expect(result.cats).toEqual([{ category_id: 'g_0', category_name: 'News' }]);
    expect(setup.pageCalls).toEqual([]);
  });

  it('shares one load between callers and holds the result', async () => {
    const setup = fetchers(() => ({ body: PLAYLIST }));
    const store = storeWith({ id: 'pl_1', source_type: 'm3u', url: 'http://x/a', m3u_url: 'http://x/a', m3u_text: '' });
    const [first, second] = await Promise.all([ensureM3U(setup.fetchers, store), ensureM3U(setup.fetchers, store)]);
    expect(second).toBe(first);
    expect(await ensureM3U(setup.fetchers, store)).toBe(first);
    expect(setup.pageCalls).toHaveLength(1);
  });

  it('takes the copy the sign-in left with the host on the first load, and fetches afresh after a refresh', async () => {
    const setup = fetchers(
      () => ({ body: PLAYLIST }),
      async () => PLAYLIST,
    );
    const store = storeWith({ id: 'pl_1', source_type: 'm3u', url: 'http://x/a', m3u_url: 'http://x/a', m3u_text: '' });
    await ensureM3U(setup.fetchers, store);
    forgetM3U();
    await ensureM3U(setup.fetchers, store);
    expect(setup.copies).toEqual(['reuse']);
    expect(setup.pageCalls).toEqual(['http://x/a']);
  });

  it('keeps a failure until forgotten', async () => {
    let available = false;
    const setup = fetchers(() => (available ? { body: PLAYLIST } : { status: 503, body: '' }));
    const store = storeWith({ id: 'pl_1', source_type: 'm3u', url: 'http://x/a', m3u_url: 'http://x/a' });
    await expect(ensureM3U(setup.fetchers, store)).rejects.toThrow();
    available = true;
    await expect(ensureM3U(setup.fetchers, store)).rejects.toThrow();
    expect(setup.pageCalls).toHaveLength(1);
    forgetM3U();
    expect((await ensureM3U(setup.fetchers, store)).all).toHaveLength(1);
  });

  it('fails at once for a record with no source, or no active record', async () => {
    const setup = fetchers(() => ({ body: PLAYLIST }));
    await expect(ensureM3U(setup.fetchers, storeWith({ id: 'pl_1', source_type: 'm3u' }))).rejects.toThrow();
    forgetM3U();
    await expect(ensureM3U(setup.fetchers, memoryStore().store)).rejects.toThrow();
    expect(setup.pageCalls).toEqual([]);
  });
});

describe('m3uUnavailable', () => {
  it('replaces the item area with the explanation and switches the list controls off', () => {
    const area = document.createElement('div');
    area.append(document.createElement('span'));
    const calls: string[] = [];
    m3uUnavailable(area, '<b>Movies</b>', {
      hideLoading: () => calls.push('loading'),
      stopLoadingMore: () => calls.push('more'),
      clearItemCount: () => calls.push('count'),
    });
    expect(area.querySelector('.m3u-unavailable-title')?.textContent).toBe(
      "<b>Movies</b> isn't available for M3U playlists",
    );
    expect(area.querySelectorAll('b')).toHaveLength(2);
    expect(area.textContent).toContain('All your M3U content is under TV Channels. To browse Movies & Shows');
    expect(area.children).toHaveLength(1);
    expect(calls).toEqual(['loading', 'more', 'count']);
  });
});
