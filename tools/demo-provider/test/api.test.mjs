import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { gunzipSync } from 'node:zlib';
import { startProvider } from '../testing.mjs';

// A fixed clock keeps guide boundaries from moving under the assertions.
const NOW_MS = 1_790_000_123_000;
const decode = (text) => Buffer.from(text, 'base64').toString('utf8');

describe('player API', () => {
  let provider;
  before(async () => {
    provider = await startProvider({ tz: 'Asia/Kolkata', live: 40, vod: 30, series: 12, clock: () => NOW_MS });
  });
  after(() => provider.close());

  test("handshake reports auth, state and the server's wall clock", async () => {
    for (const action of [null, '']) {
      const { user_info: user, server_info: server } = await provider.apiJson(action);
      assert.equal(user.auth, 1);
      assert.equal(user.status, 'Active');
      assert.equal(server.timestamp_now, NOW_MS / 1000);
      // Kolkata is UTC+05:30 all year, so the wall clock is the epoch plus 19,800 s.
      const wall = Date.parse(`${server.time_now.replace(' ', 'T')}Z`) / 1000;
      assert.equal(wall - server.timestamp_now, 19_800);
    }
  });

  test('categories carry region prefixes and every item points at one of them', async () => {
    for (const [categoriesAction, itemsAction] of [
      ['get_live_categories', 'get_live_streams'],
      ['get_vod_categories', 'get_vod_streams'],
      ['get_series_categories', 'get_series'],
    ]) {
      const categories = await provider.apiJson(categoriesAction);
      const items = await provider.apiJson(itemsAction);
      const ids = new Set(categories.map((category) => category.category_id));
      assert.ok(categories.some((category) => /^[A-Z0-9]+\| /.test(category.category_name)));
      assert.ok(items.length > 0 && items.every((item) => ids.has(item.category_id)), itemsAction);
      const one = categories.find((category) => items.some((item) => item.category_id === category.category_id));
      const filtered = await provider.apiJson(itemsAction, `&category_id=${one.category_id}`);
      assert.deepEqual(
        filtered,
        items.filter((item) => item.category_id === one.category_id),
      );
    }
    assert.deepEqual(await provider.apiJson('get_live_streams', '&category_id=nope'), []);
  });

  test('records carry the fields clients read', async () => {
    const [channel] = await provider.apiJson('get_live_streams');
    for (const field of [
      'num',
      'name',
      'stream_id',
      'stream_icon',
      'epg_channel_id',
      'category_id',
      'tv_archive',
      'tv_archive_duration',
    ]) {
      assert.ok(field in channel, field);
    }
    const [film] = await provider.apiJson('get_vod_streams');
    for (const field of [
      'name',
      'title',
      'stream_id',
      'rating',
      'rating_5based',
      'added',
      'container_extension',
      'genre',
      'plot',
      'releaseDate',
    ]) {
      assert.ok(field in film, field);
    }
    assert.match(film.stream_icon, new RegExp(`^${provider.url}/img/`));
    const [show] = await provider.apiJson('get_series');
    for (const field of [
      'series_id',
      'cover',
      'plot',
      'genre',
      'releaseDate',
      'rating',
      'backdrop_path',
      'last_modified',
      'tmdb',
    ]) {
      assert.ok(field in show, field);
    }
  });

  test('series information groups episodes by season with extensions', async () => {
    const shows = await provider.apiJson('get_series');
    for (const show of shows.slice(0, 6)) {
      const info = await provider.apiJson('get_series_info', `&series_id=${show.series_id}`);
      assert.equal(info.info.name, show.name);
      const keys = Object.keys(info.episodes);
      assert.ok(keys.length > 0);
      for (const episode of Object.values(info.episodes).flat()) {
        assert.match(episode.container_extension, /^(mkv|mp4)$/);
        assert.ok(episode.id && episode.info.movie_image && episode.info.duration);
      }
      if (info.seasons.length)
        assert.deepEqual(
          info.seasons.map((season) => String(season.season_number)),
          keys,
        );
    }
    const unknown = await provider.apiJson('get_series_info', '&series_id=999999');
    assert.deepEqual(unknown.episodes, []);
  });

  test('guide listings are Base64 with local wall-clock texts and zone-shifted timestamps', async () => {
    const channels = await provider.apiJson('get_live_streams');
    const archived = channels.find((channel) => Number(channel.tv_archive) === 1 && channel.epg_channel_id);
    const { epg_listings: rows } = await provider.apiJson('get_simple_data_table', `&stream_id=${archived.stream_id}`);
    assert.ok(rows.length > 10);
    const now = NOW_MS / 1000;
    for (const row of rows) {
      const start = Date.parse(`${row.start.replace(' ', 'T')}Z`) / 1000 - 19_800;
      assert.equal(Number(row.start_timestamp), start + 19_800);
      assert.ok(decode(row.title).length > 0);
      assert.notEqual(decode(row.title), row.title);
      const stop = Date.parse(`${row.end.replace(' ', 'T')}Z`) / 1000 - 19_800;
      const kept = stop <= now && start >= now - Number(archived.tv_archive_duration) * 86400;
      assert.equal(row.has_archive, kept ? 1 : 0, row.start);
    }
    const { epg_listings: short } = await provider.apiJson('get_short_epg', `&stream_id=${archived.stream_id}&limit=2`);
    assert.equal(short.length, 2);
    assert.equal(short[0].now_playing, 1);
    const noGuide = channels.find((channel) => channel.epg_channel_id === '');
    assert.deepEqual(await provider.apiJson('get_simple_data_table', `&stream_id=${noGuide.stream_id}`), {
      epg_listings: [],
    });
  });

  test('M3U playlist lists every channel with its attributes and encoded address', async () => {
    const channels = await provider.apiJson('get_live_streams');
    const text = await (await fetch(`${provider.url}/get.php?${provider.query}&type=m3u_plus&output=m3u8`)).text();
    const lines = text.trim().split('\n');
    assert.equal(lines[0], '#EXTM3U');
    assert.equal(lines.length, 1 + 2 * channels.length);
    assert.match(lines[1], /^#EXTINF:-1 tvg-id="[^"]*" tvg-name="[^"]+" tvg-logo="[^"]*" group-title="[^"]+",.+$/);
    assert.equal(lines[2], provider.streamUrl('live', `${channels[0].stream_id}.m3u8`));
  });

  test("XMLTV guide is gzip-compressed and names the channels' guide ids", async () => {
    const response = await fetch(`${provider.url}/xmltv.php?${provider.query}`);
    const body = Buffer.from(await response.arrayBuffer());
    assert.deepEqual([...body.subarray(0, 2)], [0x1f, 0x8b]);
    const again = Buffer.from(await (await fetch(`${provider.url}/xmltv.php?${provider.query}`)).arrayBuffer());
    assert.ok(again.equals(body), 'a repeated request gets the same document');
    const xml = gunzipSync(body).toString('utf8');
    assert.ok(xml.endsWith('</tv>\n'));
    assert.match(
      xml,
      /<programme start="\d{14} \+0530" stop="\d{14} \+0530" channel="sportarena1\.se"><title lang="sv">/,
    );
    const channels = await provider.apiJson('get_live_streams');
    const mixedCase = channels.find((channel) => channel.epg_channel_id !== channel.epg_channel_id.trim());
    assert.ok(xml.includes(`channel id="${mixedCase.epg_channel_id.trim()}"`));
  });

  test('garbage requests get clear errors and the server keeps serving', async () => {
    const cases = [
      ['/player_api.php?username=demo&password=demo&action=no_such_action', 200],
      ['/player_api.php?username=%E0%A4%A&password=x', 200],
      ['/live/%E0%A4%A/demo/1.m3u8', 401],
      ['/movie/demo/demo/..%2F..%2Fetc%2Fpasswd', 404],
      ['/timeshift/demo/demo/99999/2024-13-45:99-99/1.ts', 400],
      ['/timeshift/demo/demo/10/2024-01-01:10-00/abc.ts', 400],
      [`/player_api.php?${'x'.repeat(8000)}`, 200],
      ['/nothing-here', 404],
    ];
    for (const [path, status] of cases) {
      const response = await fetch(provider.url + path);
      assert.equal(response.status, status, path);
      await response.arrayBuffer();
    }
    assert.equal((await provider.apiJson(null)).user_info.auth, 1);
  });
});

describe('credentials', () => {
  test('a password with & # + % / works when percent-encoded, and only then', async () => {
    const provider = await startProvider({ user: 'demo user', pass: 'p&ss#w+rd%/x', live: 3, vod: 3, series: 1 });
    try {
      assert.equal((await provider.apiJson(null)).user_info.auth, 1);
      const raw = await (
        await fetch(`${provider.url}/player_api.php?username=demo%20user&password=p%26ss%23w+rd%25%2Fx`)
      ).json();
      assert.equal(raw.user_info.auth, 0, 'a raw + is a space in a query');
      const film = (await provider.apiJson('get_vod_streams'))[0];
      const response = await fetch(provider.streamUrl('movie', `${film.stream_id}.${film.container_extension}`), {
        method: 'HEAD',
      });
      assert.equal(response.status, 200);
      const wrong = await fetch(
        `${provider.url}/movie/demo%20user/wrong/${film.stream_id}.${film.container_extension}`,
      );
      assert.equal(wrong.status, 401);
    } finally {
      await provider.close();
    }
  });
});

describe('behaviours', () => {
  let provider;
  before(async () => {
    provider = await startProvider({ live: 5, vod: 3, series: 1 });
  });
  after(() => provider.close());

  test('API faults switch on and off through the control endpoint', async () => {
    const cases = [
      ['wrong-credentials', async (response) => assert.deepEqual(await response.json(), { user_info: { auth: 0 } })],
      [
        'expired',
        async (response) => {
          const { user_info: user } = await response.json();
          assert.equal(user.auth, 0);
          assert.equal(user.status, 'Expired');
        },
      ],
      ['empty-body', async (response) => assert.equal(await response.text(), '')],
      ['http-500', async (response) => assert.equal(response.status, 500)],
    ];
    for (const [name, check] of cases) {
      assert.equal((await provider.control(`behaviour=${name}`)).status, 200);
      await check(await provider.api(null));
      await provider.control('behaviour=normal');
      assert.equal((await provider.apiJson(null)).user_info.auth, 1, `after ${name}`);
    }
  });

  test('CORS headers only when asked for', async () => {
    assert.equal((await provider.api('get_live_categories')).headers.get('access-control-allow-origin'), null);
    provider.setBehaviour('cors');
    assert.equal((await provider.api('get_live_categories')).headers.get('access-control-allow-origin'), '*');
    provider.setBehaviour('no-cors');
    assert.equal((await provider.api('get_live_categories')).headers.get('access-control-allow-origin'), null);
  });

  test('slow delays answers', async () => {
    provider.setBehaviour('slow', { delayMs: 300 });
    const started = Date.now();
    await provider.apiJson(null);
    assert.ok(Date.now() - started >= 290);
    provider.setBehaviour('slow', { delayMs: 0 });
  });

  test('dead streams always answer 404', async () => {
    provider.setBehaviour('dead-stream', { ids: '2' });
    assert.equal((await fetch(provider.streamUrl('live', '2.m3u8'))).status, 404);
    assert.equal((await fetch(provider.streamUrl('live', '3.m3u8'))).status, 200);
    provider.setBehaviour('dead-stream', { ids: '' });
    assert.equal((await fetch(provider.streamUrl('live', '2.m3u8'))).status, 200);
  });

  test('unknown behaviours and bad parameters are refused with a reason', async () => {
    for (const query of ['behaviour=explode', 'behaviour=slow&delayMs=-5', 'behaviour=drop-live&mode=sideways']) {
      const response = await provider.control(query);
      assert.equal(response.status, 400, query);
      assert.ok((await response.json()).error);
    }
    assert.throws(() => provider.setBehaviour('explode'), RangeError);
  });
});
