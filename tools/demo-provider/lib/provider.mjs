// The demo provider's HTTP server: the player API, the M3U playlist, the
// XMLTV guide, live, film, episode and catch-up streams, placeholder pictures
// and the /__control endpoint. Bound to loopback only.

import http from 'node:http';
import { readFile } from 'node:fs/promises';
import { createGzip, gunzipSync, gzipSync } from 'node:zlib';
import { Behaviour } from './behaviour.mjs';
import { Catalogue, ORIGIN_TOKEN, VOD_ID_BASE } from './catalogue.mjs';
import { Feed, segmentOfSecond } from './feed.mjs';
import { Guide } from './guide.mjs';
import { redact, requestOrigin, safeDecode, send, sendFile, sendJson, sendRanged } from './http.mjs';
import { channelLogo, picture } from './images.mjs';
import { SEGMENT_SECONDS, prepareMedia } from './media.mjs';
import { routeWorld } from './worldPlaylist.mjs';
import { Zone } from './zone.mjs';

const LOOPBACK = '127.0.0.1';
const GUIDE_HOURS_BACK = 3;
const GUIDE_HOURS_AHEAD = 12;
// A guide copy this young is sent again instead of being rebuilt.
const GUIDE_REUSE_MS = 10 * 60 * 1000;
const MAX_CATCHUP_MINUTES = 1440;
// Whole sections of a huge catalogue run to tens of megabytes each; keep the
// most recent replies within this budget.
const SERIALISED_CACHE_BYTES = 512 * 1024 * 1024;
// Sections at least this long are serialised before the server reports ready,
// so the first client does not wait seconds for its list.
const PRESERIALISE_ITEMS = 10_000;
const CONTENT_TYPES = { mp4: 'video/mp4', mkv: 'video/x-matroska', ts: 'video/mp2t' };

const LIST_ACTIONS = {
  get_live_categories: { section: 'live', categories: true },
  get_vod_categories: { section: 'vod', categories: true },
  get_series_categories: { section: 'series', categories: true },
  get_live_streams: { section: 'live' },
  get_vod_streams: { section: 'vod' },
  get_series: { section: 'series' },
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** A guide file as gzip bytes, with the plain text on demand. */
async function loadGuideFile(path) {
  const bytes = await readFile(path);
  const gzipped = bytes[0] === 0x1f && bytes[1] === 0x8b;
  const gzip = gzipped ? bytes : gzipSync(bytes);
  return { gzip, plain: async () => (gzipped ? gunzipSync(bytes) : bytes) };
}

function defaultOptions(options) {
  return {
    port: 0,
    user: 'demo',
    pass: 'demo',
    tz: 'Europe/Stockholm',
    live: 60,
    vod: 60,
    series: 24,
    seed: 1,
    timestampShift: 'zone',
    ffmpeg: 'ffmpeg',
    log: () => {},
    clock: Date.now,
    verbose: false,
    ...Object.fromEntries(Object.entries(options).filter(([, value]) => value !== undefined)),
  };
}

/**
 * Starts the demo provider. Options: port (0 picks a free one), user, pass,
 * tz (IANA zone of the server's wall clock), live/vod/series (catalogue
 * sizes), seed, mediaDirectory, ffmpeg, timestampShift ("zone" | "none"),
 * cors, delayMs, api, deadStreams, catchupForms, guideFormat (initial
 * behaviours), guideFile (an XMLTV file, plain or gzip, served as the
 * guide; channels then take its ids "ChannelNNNN.xx"), log (function taking a line), verbose (log every request),
 * clock (function returning the current time in ms; tests move it by hand).
 * Resolves to {url, port, user, pass, catalogue, close(), setBehaviour(name,
 * parameters), behaviour()} once it accepts connections.
 */
export async function startDemoProvider(options = {}) {
  const settings = defaultOptions(options);
  if (!['zone', 'none'].includes(settings.timestampShift))
    throw new RangeError('timestampShift must be "zone" or "none"');
  const zone = new Zone(settings.tz);
  const catalogue = new Catalogue({
    seed: settings.seed,
    live: settings.live,
    vod: settings.vod,
    series: settings.series,
    nowSeconds: Math.floor(settings.clock() / 1000),
  });
  const behaviour = new Behaviour(settings);
  const media = await prepareMedia({
    mediaDirectory: settings.mediaDirectory,
    ffmpeg: settings.ffmpeg,
    log: settings.log,
  });
  const feed = new Feed(media.pools, settings.clock());
  const guide = new Guide(catalogue, zone, { timestampShift: settings.timestampShift });
  // A prepared XMLTV file (such as a generated 7-day guide) replaces the made-up document; the
  // channels then carry its ids "Channel0000.xx", "Channel0001.xx", … in catalogue order.
  const guideFile = settings.guideFile ? await loadGuideFile(settings.guideFile) : null;
  if (guideFile) {
    catalogue.live.items.forEach((item, index) => {
      item.epg_channel_id = `Channel${String(index).padStart(4, '0')}.xx`;
    });
  }
  const world = {
    catalogue,
    feed,
    guide,
    behaviour,
    clock: settings.clock,
    credentials: { user: settings.user, pass: settings.pass },
  };
  const serialised = new Map();
  let serialisedBytes = 0;
  const guideCache = new Map();
  let fallbackOrigin = '';

  const credentialsMatch = (user, pass) =>
    user === settings.user &&
    pass === settings.pass &&
    behaviour.api !== 'wrong-credentials' &&
    behaviour.api !== 'expired';

  /** Builds a reply body once per origin and key; huge sections are then sent from memory. */
  function cached(origin, key, buildText) {
    const cacheKey = `${origin}\n${key}`;
    let body = serialised.get(cacheKey);
    if (!body) {
      body = Buffer.from(buildText().replaceAll(ORIGIN_TOKEN, origin), 'utf8');
      serialisedBytes += body.length;
      for (const [oldKey, oldBody] of serialised) {
        if (serialisedBytes <= SERIALISED_CACHE_BYTES) break;
        serialised.delete(oldKey);
        serialisedBytes -= oldBody.length;
      }
      serialised.set(cacheKey, body);
    }
    return body;
  }

  const cachedJson = (origin, key, build) => cached(origin, key, () => JSON.stringify(build()));

  function handshake(request, nowSeconds) {
    const active = behaviour.api !== 'expired';
    return {
      user_info: {
        username: settings.user,
        password: settings.pass,
        message: 'Welcome to the TAVIO demo provider',
        auth: active ? 1 : 0,
        status: active ? 'Active' : 'Expired',
        exp_date: String(active ? nowSeconds + 365 * 86400 : nowSeconds - 86400),
        is_trial: '0',
        active_cons: '0',
        created_at: '1704067200',
        max_connections: '2',
        allowed_output_formats: ['m3u8', 'ts'],
      },
      server_info: {
        url: LOOPBACK,
        port: String(server.address().port),
        https_port: '',
        server_protocol: 'http',
        rtmp_port: '',
        timezone: settings.tz,
        timestamp_now: nowSeconds,
        time_now: zone.wallText(nowSeconds),
        process: true,
      },
    };
  }

  /** Replies with the configured API fault, if any; true when it did. */
  function apiFault(response) {
    if (behaviour.api === 'http-500') send(response, 500, 'Internal Server Error');
    else if (behaviour.api === 'empty-body') send(response, 200, '', 'text/html; charset=utf-8');
    else return false;
    return true;
  }

  function playerApi(request, response, query, origin) {
    if (apiFault(response)) return;
    const nowSeconds = Math.floor(settings.clock() / 1000);
    if (
      behaviour.api === 'expired' &&
      query.get('username') === settings.user &&
      query.get('password') === settings.pass
    ) {
      return sendJson(response, handshake(request, nowSeconds));
    }
    if (!credentialsMatch(query.get('username'), query.get('password')))
      return sendJson(response, { user_info: { auth: 0 } });
    const action = query.get('action') ?? '';
    if (action === '') return sendJson(response, handshake(request, nowSeconds));
    const list = LIST_ACTIONS[action];
    if (list) {
      const section = catalogue[list.section];
      const categories = catalogue[`${list.section}Categories`];
      if (list.categories) {
        return sendJson(
          response,
          cachedJson(origin, action, () =>
            categories.map((category) => ({ category_id: category.id, category_name: category.name, parent_id: 0 })),
          ),
        );
      }
      const categoryId = query.get('category_id') ?? '';
      if (categoryId === '')
        return sendJson(
          response,
          cachedJson(origin, action, () => section.items),
        );
      const range = section.ranges.get(categoryId);
      if (!range) return sendJson(response, []);
      return sendJson(
        response,
        cachedJson(origin, `${action}\n${categoryId}`, () => section.items.slice(range.start, range.end)),
      );
    }
    if (action === 'get_series_info') {
      const info = catalogue.seriesInfo(query.get('series_id') ?? '');
      const body = info
        ? JSON.stringify(info).replaceAll(ORIGIN_TOKEN, origin)
        : { seasons: [], info: [], episodes: [] };
      return sendJson(response, info ? Buffer.from(body) : body);
    }
    if (action === 'get_simple_data_table' || action === 'get_short_epg') {
      const item = catalogue.liveItem(query.get('stream_id') ?? '');
      if (!item) return sendJson(response, { epg_listings: [] });
      if (action === 'get_simple_data_table') return sendJson(response, guide.dataTable(item, nowSeconds));
      const limit = Math.min(100, Math.max(1, Number.parseInt(query.get('limit') ?? '4', 10) || 4));
      return sendJson(response, guide.shortEpg(item, nowSeconds, limit));
    }
    return sendJson(response, []);
  }

  async function xmltv(request, response, query, origin) {
    if (apiFault(response)) return;
    if (!credentialsMatch(query.get('username'), query.get('password'))) return send(response, 401, '');
    const compressed = behaviour.guideFormat === 'gzip';
    const contentType = compressed ? 'application/gzip' : 'application/xml; charset=utf-8';
    if (guideFile) {
      if (request.method === 'HEAD') return send(response, 200, '', contentType);
      return send(response, 200, compressed ? guideFile.gzip : await guideFile.plain(), contentType);
    }
    const cacheKey = `${origin}\n${behaviour.guideFormat}`;
    const kept = guideCache.get(cacheKey);
    if (kept && settings.clock() - kept.madeMs < GUIDE_REUSE_MS) return send(response, 200, kept.body, contentType);
    response.writeHead(200, { 'Content-Type': contentType });
    if (request.method === 'HEAD') return response.end();
    const sink = compressed ? createGzip() : response;
    // The document is streamed while it is made; a complete copy is kept for
    // the next requests, as building a huge guide takes seconds.
    const copy = [];
    if (compressed) {
      sink.on('data', (chunk) => copy.push(chunk));
      sink.pipe(response);
    }
    const write = async (text) => {
      if (response.destroyed) throw new Error('client left');
      if (!compressed) copy.push(Buffer.from(text, 'utf8'));
      if (sink.write(text)) return;
      await new Promise((resolve) => {
        const done = () => {
          sink.off('drain', done);
          response.off('close', done);
          resolve();
        };
        sink.on('drain', done);
        response.on('close', done);
      });
    };
    const nowMs = settings.clock();
    const nowSeconds = Math.floor(nowMs / 1000);
    const finished = await guide
      .writeXmltv(write, origin, nowSeconds - GUIDE_HOURS_BACK * 3600, nowSeconds + GUIDE_HOURS_AHEAD * 3600)
      .then(
        () => true,
        () => false,
      );
    sink.end();
    if (!finished) return;
    if (compressed) {
      await new Promise((resolve) => {
        sink.once('end', resolve);
        response.once('close', resolve);
      });
    }
    guideCache.set(cacheKey, { madeMs: nowMs, body: Buffer.concat(copy) });
  }

  function playlist(request, response, query, origin) {
    if (apiFault(response)) return;
    if (!credentialsMatch(query.get('username'), query.get('password'))) return send(response, 401, '');
    const plus = (query.get('type') ?? 'm3u_plus') !== 'm3u';
    const extension = ['m3u8', 'hls'].includes(query.get('output') ?? '') ? 'm3u8' : 'ts';
    const body = cached(origin, `m3u\n${plus}\n${extension}`, () => {
      const credentials = `${encodeURIComponent(settings.user)}/${encodeURIComponent(settings.pass)}`;
      const groups = new Map(catalogue.liveCategories.map((category) => [category.id, category.name]));
      const lines = ['#EXTM3U'];
      for (const item of catalogue.live.items) {
        const attributes = plus
          ? ` tvg-id="${item.epg_channel_id}" tvg-name="${item.name}" tvg-logo="${item.stream_icon}" group-title="${groups.get(item.category_id)}"`
          : '';
        lines.push(
          `#EXTINF:-1${attributes},${item.name}`,
          `${ORIGIN_TOKEN}/live/${credentials}/${item.stream_id}.${extension}`,
        );
      }
      return `${lines.join('\n')}\n`;
    });
    send(response, 200, body, 'audio/x-mpegurl; charset=utf-8');
  }

  /** Decoded user and password of a stream path, or null when they do not match. */
  function pathCredentials(parts) {
    const user = safeDecode(parts[0] ?? '');
    const pass = safeDecode(parts[1] ?? '');
    return user !== null && pass !== null && credentialsMatch(user, pass);
  }

  function live(request, response, parts) {
    const edge = behaviour.liveEdge();
    if (parts.length === 3) {
      const match = /^(\d{1,9})\.(m3u8|ts)$/.exec(parts[2]);
      if (!match || !catalogue.liveItem(match[1]) || behaviour.isDead(match[1]) || edge === null)
        return send(response, 404, 'Not Found');
      const streamId = Number(match[1]);
      if (match[2] === 'm3u8') {
        return send(response, 200, feed.playlist(streamId, edge), 'application/vnd.apple.mpegurl', {
          'Cache-Control': 'no-cache',
        });
      }
      response.writeHead(200, { 'Content-Type': 'video/mp2t', 'Cache-Control': 'no-cache' });
      if (request.method === 'HEAD') return response.end();
      return feed.streamLive(response, streamId, () => behaviour.liveEdge());
    }
    const id = /^\d{1,9}$/.test(parts[2] ?? '') ? parts[2] : null;
    const segment = /^(\d{1,15})\.ts$/.exec(parts[3] ?? '');
    if (!id || !segment || !catalogue.liveItem(id) || behaviour.isDead(id) || edge === null)
      return send(response, 404, 'Not Found');
    const n = Number(segment[1]);
    if (!feed.segmentServable(n, edge)) return send(response, 404, 'Not Found');
    send(response, 200, feed.segment(Number(id), n), 'video/mp2t');
  }

  async function onDemand(request, response, kind, file) {
    const match = /^(\d{1,9})\.([a-z0-9]{1,5})$/.exec(file ?? '');
    if (!match || behaviour.isDead(match[1])) return send(response, 404, 'Not Found');
    const [, id, extension] = match;
    let path = null;
    if (kind === 'movie') {
      const item = catalogue.vodItem(id);
      if (item && item.container_extension === extension) {
        path = Number(id) === VOD_ID_BASE ? media.films.chapters : media.films[extension];
      }
    } else {
      const episode = catalogue.episode(id);
      if (episode && episode.extension === extension) path = media.films[extension];
    }
    if (!path) return send(response, 404, 'Not Found');
    await sendFile(request, response, path, CONTENT_TYPES[extension]);
  }

  /** Plays back the archive of a channel: minutes long from a wall-clock start token. */
  function catchup(request, response, form, streamText, token, minutesText) {
    if (behaviour.catchupForms !== 'both' && behaviour.catchupForms !== form) {
      // Servers without this form fall through to their web front page.
      return form === 'path'
        ? send(response, 200, '<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>', 'text/html; charset=utf-8')
        : send(response, 404, 'Not Found');
    }
    const tokenMatch = /^(\d{4})-(\d{2})-(\d{2}):(\d{2})-(\d{2})$/.exec(token ?? '');
    const minutes = /^\d{1,4}$/.test(minutesText ?? '') ? Number(minutesText) : 0;
    if (!/^\d{1,9}$/.test(streamText ?? '') || !tokenMatch || minutes < 1 || minutes > MAX_CATCHUP_MINUTES) {
      return send(response, 400, 'Bad Request');
    }
    const [year, month, day, hour, minute] = tokenMatch.slice(1).map(Number);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
      return send(response, 400, 'Bad Request');
    const item = catalogue.liveItem(streamText);
    const nowSeconds = settings.clock() / 1000;
    const start = zone.wallToEpoch(year, month, day, hour, minute);
    if (!item || behaviour.isDead(streamText) || !guide.inArchive(item, start, start, nowSeconds)) {
      return send(response, 404, 'Not Found');
    }
    const first = segmentOfSecond(start);
    const count = Math.min(Math.ceil((minutes * 60) / SEGMENT_SECONDS), segmentOfSecond(nowSeconds) - first);
    if (count < 1) return send(response, 404, 'Not Found');
    const stretch = feed.stretch(Number(streamText), first, count);
    sendRanged(request, response, stretch.size, 'video/mp2t', (from, to) => stretch.write(response, from, to));
  }

  function image(response, parts) {
    const [shape, ...rest] = parts;
    const id = /^(\d{1,9})\.svg$/.exec(rest.at(-1) ?? '')?.[1];
    let label = null;
    if (shape === 'logo' && id) label = catalogue.liveItem(id)?.name;
    else if ((shape === 'poster' || shape === 'backdrop') && rest[0] === 'vod' && id)
      label = catalogue.vodItem(id)?.name;
    else if ((shape === 'poster' || shape === 'backdrop') && rest[0] === 'series' && id)
      label = catalogue.seriesItem(id)?.name;
    else if (shape === 'still' && id && catalogue.episode(id)) label = `Episode ${id}`;
    if (!label) return send(response, 404, 'Not Found');
    const shown = label.replace(/^[^|-]*[|-]\s*/, '');
    send(response, 200, shape === 'logo' ? channelLogo(id, shown) : picture(shape, shown), 'image/svg+xml', {
      'Cache-Control': 'max-age=86400',
    });
  }

  function control(response, query) {
    try {
      for (const name of query.getAll('behaviour')) behaviour.apply(name, Object.fromEntries(query));
    } catch (error) {
      return send(response, 400, JSON.stringify({ error: error.message }), 'application/json');
    }
    sendJson(response, behaviour.snapshot());
  }

  async function route(request, response) {
    const url = new URL(request.url ?? '/', 'http://provider.invalid');
    const query = url.searchParams;
    if (url.pathname === '/__control') return control(response, query);
    requestCounts.set(url.pathname, (requestCounts.get(url.pathname) ?? 0) + 1);
    if (behaviour.cors) {
      response.setHeader('Access-Control-Allow-Origin', '*');
      response.setHeader('Access-Control-Allow-Headers', '*');
      response.setHeader('Access-Control-Expose-Headers', 'Content-Length, Content-Range');
    }
    if (request.method === 'OPTIONS') return send(response, behaviour.cors ? 204 : 405, '');
    if (request.method !== 'GET' && request.method !== 'HEAD') return send(response, 405, 'Method Not Allowed');
    if (behaviour.delayMs > 0) await sleep(behaviour.delayMs);
    const origin = requestOrigin(request, fallbackOrigin);
    if (await routeWorld(world, request, response, url, origin)) return;
    const parts = url.pathname.split('/').slice(1);
    switch (parts[0]) {
      case 'player_api.php':
        return playerApi(request, response, query, origin);
      case 'xmltv.php':
        return xmltv(request, response, query, origin);
      case 'get.php':
        return playlist(request, response, query, origin);
      case 'img':
        return image(response, parts.slice(1));
      case 'streaming':
        if (parts[1] !== 'timeshift.php' || parts.length !== 2) break;
        if (!credentialsMatch(query.get('username'), query.get('password'))) return send(response, 401, 'Unauthorized');
        return catchup(request, response, 'query', query.get('stream'), query.get('start'), query.get('duration'));
    }
    const streamParts = parts.slice(1);
    if (['live', 'movie', 'series', 'timeshift'].includes(parts[0]) && streamParts.length >= 3) {
      if (!pathCredentials(streamParts)) return send(response, 401, 'Unauthorized');
      if (parts[0] === 'live' && streamParts.length <= 4) return live(request, response, streamParts);
      if (parts[0] !== 'live' && parts[0] !== 'timeshift' && streamParts.length === 3)
        return onDemand(request, response, parts[0], streamParts[2]);
      if (parts[0] === 'timeshift' && streamParts.length === 5) {
        const token = safeDecode(streamParts[3]);
        const file = /^(\d{1,9})\.ts$/.exec(streamParts[4]);
        return catchup(request, response, 'path', file?.[1], token, streamParts[2]);
      }
    }
    send(response, 404, 'Not Found');
  }

  const requestCounts = new Map();
  const server = http.createServer((request, response) => {
    const started = Date.now();
    if (settings.verbose) {
      response.on('finish', () =>
        settings.log(`${request.method} ${redact(request.url)} ${response.statusCode} ${Date.now() - started} ms`),
      );
    }
    route(request, response).catch((error) => {
      settings.log(`request failed: ${redact(request.url)}: ${error.message}`);
      if (!response.headersSent) send(response, 500, 'Internal Server Error');
      else response.destroy();
    });
  });
  server.on('clientError', (_error, socket) => socket.destroy());

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(settings.port, LOOPBACK, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const { port } = server.address();
  fallbackOrigin = `http://${LOOPBACK}:${port}`;

  for (const [action, { section, categories }] of Object.entries(LIST_ACTIONS)) {
    const { items } = catalogue[section];
    if (!categories && items.length >= PRESERIALISE_ITEMS) cachedJson(fallbackOrigin, action, () => items);
  }

  return {
    url: fallbackOrigin,
    port,
    user: settings.user,
    pass: settings.pass,
    catalogue,
    /** Applies a behaviour (see Behaviour.apply); throws RangeError for a bad one. */
    setBehaviour: (name, parameters) => behaviour.apply(name, parameters),
    behaviour: () => behaviour.snapshot(),
    /** How many requests arrived for a path (such as "/get.php"), control requests aside. */
    requestCount: (pathname) => requestCounts.get(pathname) ?? 0,
    close: () =>
      new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
