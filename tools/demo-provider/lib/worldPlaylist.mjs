// A public-style M3U playlist of the kinds viewers load every day, beside the
// provider's own get.php export: its own guide address in the #EXTM3U line,
// quoted commas in attribute values, channels that play only with a given user
// agent and referrer (asked for by attributes, #EXTVLCOPT lines and an address
// suffix) and catch-up channels of each kind (default, append, shift,
// flussonic). Its streams need no credentials; the guarded ones answer 403 to
// any other user agent or referrer.
//
//   /world/playlist.m3u                       the playlist
//   /world/guarded/<id>.ts                    live TS, needs GUARD_USER_AGENT and GUARD_REFERRER
//   /world/plain/<id>.ts[?utc=S&lutc=N]       live TS, or the archive from S to N
//   /world/archive/<id>.ts?start=S&end=E      the archive from S to E
//   /world/flussonic/<id>/mpegts              live TS
//   /world/flussonic/<id>/timeshift_abs-S.ts  the archive from S to now

import { segmentOfSecond } from './feed.mjs';
import { send, sendRanged } from './http.mjs';
import { SEGMENT_SECONDS } from './media.mjs';

export const GUARD_USER_AGENT = 'TavioDemo/1.0 (Guarded, like Gecko)';
export const GUARD_REFERRER = 'http://referrer.demo.invalid/watch?a=1,b=2';
const MAX_ARCHIVE_SECONDS = 24 * 3600;

/** The channels of the playlist, chosen from the catalogue's live channels. */
export function worldChannels(catalogue) {
  const withGuide = catalogue.live.items.filter(
    (item) => item.epg_channel_id !== '' && item.epg_channel_id === item.epg_channel_id.trim(),
  );
  const archived = withGuide.filter((item) => Number(item.tv_archive) === 1);
  const plain = withGuide.filter((item) => Number(item.tv_archive) !== 1);
  return { guarded: plain.slice(0, 3), archived: archived.slice(0, 4), plain: plain.slice(3, 5) };
}

function extinf(item, attributes, title = item.name) {
  const own = Object.entries(attributes)
    .map(([name, value]) => ` ${name}="${value}"`)
    .join('');
  return `#EXTINF:-1 tvg-id="${item.epg_channel_id}" tvg-name="${item.name}"${own},${title}`;
}

/** The playlist text for clients that reach the server at `origin`. */
export function worldPlaylist(catalogue, origin, credentials) {
  const { guarded, archived, plain } = worldChannels(catalogue);
  const guide = `${origin}/xmltv.php?username=${encodeURIComponent(credentials.user)}&password=${encodeURIComponent(credentials.pass)}`;
  const lines = [`#EXTM3U x-tvg-url="${guide},ftp://not.a.guide/x.xml" url-tvg="${guide}"`];
  const entry = (item, attributes, ...rest) => {
    if (item) lines.push(extinf(item, attributes), ...rest.map((line) => line.replace('<id>', item.stream_id)));
  };
  const group = 'Guarded, needs headers';
  const userAgent = encodeURIComponent(GUARD_USER_AGENT);
  const referrer = encodeURIComponent(GUARD_REFERRER);
  entry(
    guarded[0],
    { 'user-agent': GUARD_USER_AGENT, 'http-referrer': GUARD_REFERRER, 'group-title': group },
    `${origin}/world/guarded/<id>.ts`,
  );
  entry(
    guarded[1],
    { 'group-title': group },
    `#EXTVLCOPT:http-user-agent=${GUARD_USER_AGENT}`,
    `#EXTVLCOPT:http-referrer=${GUARD_REFERRER}`,
    `${origin}/world/guarded/<id>.ts`,
  );
  entry(
    guarded[2],
    { 'group-title': group },
    `${origin}/world/guarded/<id>.ts|User-Agent=${userAgent}&Referer=${referrer}`,
  );

  const catchup = 'Catch-up, all kinds';
  const days = (item) => String(item?.tv_archive_duration ?? '');
  const [one, two, three, four] = archived;
  entry(
    one,
    {
      catchup: 'default',
      'catchup-days': days(one),
      'catchup-source': `${origin}/world/archive/${one?.stream_id}.ts?start={utc}&end={utcend}`,
      'group-title': catchup,
    },
    `${origin}/world/plain/<id>.ts`,
  );
  entry(
    two,
    {
      'catchup-type': 'append',
      'catchup-days': days(two),
      'catchup-source': '?utc={utc}&lutc={lutc}',
      'group-title': catchup,
    },
    `${origin}/world/plain/<id>.ts`,
  );
  entry(three, { timeshift: days(three), 'group-title': catchup }, `${origin}/world/plain/<id>.ts`);
  entry(
    four,
    { catchup: 'flussonic', 'catchup-days': days(four), 'group-title': catchup },
    `${origin}/world/flussonic/<id>/mpegts`,
  );
  for (const item of plain) entry(item, { 'group-title': 'Plain, no extras' }, `${origin}/world/plain/<id>.ts`);
  return `${lines.join('\n')}\n`;
}

/**
 * Serves the /world/… paths. Answers false for any other path. `context`
 * holds the provider's catalogue, feed, guide, behaviour, clock and
 * credentials.
 */
export async function routeWorld(context, request, response, url, origin) {
  const parts = url.pathname.split('/').slice(1);
  if (parts[0] !== 'world') return false;
  const query = url.searchParams;
  const { catalogue, feed, guide, behaviour, clock } = context;
  if (parts[1] === 'playlist.m3u' && parts.length === 2) {
    send(response, 200, worldPlaylist(catalogue, origin, context.credentials), 'audio/x-mpegurl; charset=utf-8');
    return true;
  }
  const channel = (text) => {
    const id = /^(\d{1,9})(?:\.ts)?$/.exec(text ?? '')?.[1];
    const item = id ? catalogue.liveItem(id) : null;
    return item && !behaviour.isDead(id) ? item : null;
  };
  const live = (item) => {
    const edge = behaviour.liveEdge();
    if (edge === null) return send(response, 404, 'Not Found');
    response.writeHead(200, { 'Content-Type': 'video/mp2t', 'Cache-Control': 'no-cache' });
    if (request.method === 'HEAD') return response.end();
    return feed.streamLive(response, Number(item.stream_id), () => behaviour.liveEdge());
  };
  const archive = (item, startText, endText) => {
    const nowSeconds = clock() / 1000;
    const start = Number(startText);
    const end = endText === null ? nowSeconds : Number(endText);
    if (!/^\d{1,12}$/.test(startText ?? '') || !Number.isFinite(end) || end <= start) {
      return send(response, 400, 'Bad Request');
    }
    if (!guide.inArchive(item, start, start, nowSeconds)) return send(response, 404, 'Not Found');
    const first = segmentOfSecond(start);
    const seconds = Math.min(end, nowSeconds, start + MAX_ARCHIVE_SECONDS) - start;
    const count = Math.min(Math.ceil(seconds / SEGMENT_SECONDS), segmentOfSecond(nowSeconds) - first);
    if (count < 1) return send(response, 404, 'Not Found');
    const stretch = feed.stretch(Number(item.stream_id), first, count);
    return sendRanged(request, response, stretch.size, 'video/mp2t', (from, to) => stretch.write(response, from, to));
  };

  const item = channel(parts[2]);
  if (!item) {
    send(response, 404, 'Not Found');
    return true;
  }
  if (parts[1] === 'guarded' && parts.length === 3) {
    const allowed = request.headers['user-agent'] === GUARD_USER_AGENT && request.headers.referer === GUARD_REFERRER;
    if (!allowed) send(response, 403, 'Forbidden');
    else await live(item);
  } else if (parts[1] === 'plain' && parts.length === 3) {
    if (query.has('utc')) await archive(item, query.get('utc'), query.get('lutc'));
    else await live(item);
  } else if (parts[1] === 'archive' && parts.length === 3) {
    await archive(item, query.get('start'), query.get('end'));
  } else if (parts[1] === 'flussonic' && parts.length === 4 && parts[3] === 'mpegts') {
    await live(item);
  } else if (parts[1] === 'flussonic' && parts.length === 4 && /^timeshift_abs-\d{1,12}\.ts$/.test(parts[3])) {
    await archive(item, /\d+/.exec(parts[3])[0], null);
  } else {
    send(response, 404, 'Not Found');
  }
  return true;
}
