import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { probeStreams, runFile, startProvider } from '../testing.mjs';

function mediaSequence(playlist) {
  return Number(/#EXT-X-MEDIA-SEQUENCE:(\d+)/.exec(playlist)[1]);
}

/** Start token and the epoch second it stands for, minutesAgo before now in a UTC+05:30 zone. */
function kolkataToken(minutesAgo) {
  const start = Math.floor(Date.now() / 60_000 - minutesAgo) * 60; // skew is seconds, tokens are minutes
  const wall = new Date((start + 19_800) * 1000).toISOString();
  return { start, token: `${wall.slice(0, 10)}:${wall.slice(11, 13)}-${wall.slice(14, 16)}` };
}

describe('streams', () => {
  let provider;
  let archived;
  // The provider's clock runs with real time plus a skew the tests move forward.
  let skewMs = 0;
  before(async () => {
    provider = await startProvider({
      tz: 'Asia/Kolkata',
      live: 12,
      vod: 6,
      series: 4,
      clock: () => Date.now() + skewMs,
    });
    archived = (await provider.apiJson('get_live_streams')).find((channel) => Number(channel.tv_archive) === 1);
  });
  after(() => provider.close());

  test('the film with chapters has two soundtracks, a subtitle track, Intro and Credits', async () => {
    const [film] = await provider.apiJson('get_vod_streams');
    const probe = await probeStreams(provider.streamUrl('movie', `${film.stream_id}.${film.container_extension}`));
    const types = probe.streams.map((stream) => stream.codec_type);
    assert.equal(types.filter((type) => type === 'audio').length, 2);
    assert.equal(types.filter((type) => type === 'subtitle').length, 1);
    const languages = probe.streams
      .filter((stream) => stream.codec_type === 'audio')
      .map((stream) => stream.tags.language);
    assert.deepEqual(languages, ['eng', 'swe']);
    const chapters = probe.chapters.map((chapter) => chapter.tags.title);
    assert.equal(chapters[0], 'Intro');
    assert.equal(chapters.at(-1), 'Credits');
  });

  test('Matroska films and episodes carry the same tracks', async () => {
    const films = await provider.apiJson('get_vod_streams');
    const mkv = films.find((film) => film.container_extension === 'mkv');
    const [show] = await provider.apiJson('get_series');
    const info = await provider.apiJson('get_series_info', `&series_id=${show.series_id}`);
    const episode = Object.values(info.episodes)[0][0];
    for (const address of [
      provider.streamUrl('movie', `${mkv.stream_id}.mkv`),
      provider.streamUrl('series', `${episode.id}.${episode.container_extension}`),
    ]) {
      const types = (await probeStreams(address)).streams.map((stream) => stream.codec_type);
      assert.deepEqual(
        types.filter((type) => type !== 'data'),
        ['video', 'audio', 'audio', 'subtitle'],
        address,
      );
    }
    assert.equal((await fetch(provider.streamUrl('movie', `${mkv.stream_id}.mp4`))).status, 404, 'wrong extension');
  });

  test('films answer byte ranges exactly', async () => {
    const [film] = await provider.apiJson('get_vod_streams');
    const address = provider.streamUrl('movie', `${film.stream_id}.mp4`);
    const whole = Buffer.from(await (await fetch(address)).arrayBuffer());
    const cases = [
      ['bytes=100-199', 206, 100, 200],
      [`bytes=${whole.length - 10}-`, 206, whole.length - 10, whole.length],
      ['bytes=-50', 206, whole.length - 50, whole.length],
      [`bytes=10-${whole.length + 1000}`, 206, 10, whole.length],
      [`bytes=${whole.length}-`, 416],
      ['bytes=1-2,5-6', 200, 0, whole.length],
    ];
    for (const [range, status, from, to] of cases) {
      const response = await fetch(address, { headers: { Range: range } });
      assert.equal(response.status, status, range);
      const body = Buffer.from(await response.arrayBuffer());
      if (status === 416) {
        assert.equal(response.headers.get('content-range'), `bytes */${whole.length}`);
        continue;
      }
      assert.ok(body.equals(whole.subarray(from, to)), range);
      if (status === 206)
        assert.equal(response.headers.get('content-range'), `bytes ${from}-${to - 1}/${whole.length}`);
    }
  });

  test('live HLS playlist slides forward with wall time and its segments play', async () => {
    const address = provider.streamUrl('live', '1.m3u8');
    const first = await (await fetch(address)).text();
    assert.match(first, /^#EXTM3U\n/);
    const segments = first.split('\n').filter((line) => line.endsWith('.ts'));
    assert.equal(segments.length, 5);
    const segment = await fetch(new URL(segments.at(-1), address));
    assert.equal(segment.headers.get('content-type'), 'video/mp2t');
    assert.equal(Buffer.from(await segment.arrayBuffer())[0], 0x47);
    skewMs += 4000;
    const second = await (await fetch(address)).text();
    // Four seconds of skew, plus a real segment boundary if one passed meanwhile.
    assert.ok([2, 3].includes(mediaSequence(second) - mediaSequence(first)));
    assert.equal((await fetch(new URL(segments[0], address))).status, 200, 'recent segments stay available');
    const probe = await probeStreams(address);
    assert.deepEqual(probe.streams.map((stream) => stream.codec_type).sort(), ['audio', 'video']);
  });

  test('a dropped live feed disappears, a stalled one freezes, and both come back', async () => {
    const address = provider.streamUrl('live', '1.m3u8');
    provider.setBehaviour('drop-live', { afterSeconds: 0 });
    assert.equal((await fetch(address)).status, 404);
    provider.setBehaviour('drop-live', { afterSeconds: 0, mode: 'stall' });
    const frozen = await (await fetch(address)).text();
    skewMs += 4000;
    assert.equal(await (await fetch(address)).text(), frozen);
    provider.setBehaviour('restore-live');
    assert.ok(mediaSequence(await (await fetch(address)).text()) > mediaSequence(frozen));
  });

  test('live TS is an endless stream that ends when the feed drops', async () => {
    provider.setBehaviour('drop-live', { afterSeconds: 1 });
    const response = await fetch(provider.streamUrl('live', '1.ts'));
    assert.equal(response.headers.get('content-type'), 'video/mp2t');
    let received = 0;
    await assert.rejects(async () => {
      for await (const chunk of response.body) received += chunk.length;
    });
    assert.ok(received > 0 && received % 188 === 0);
    provider.setBehaviour('restore-live');
  });

  test('catch-up answers in both address forms with the archived length and byte ranges', async () => {
    const { token } = kolkataToken(30);
    const pathForm = provider.streamUrl('timeshift', `10/${token}/${archived.stream_id}.ts`);
    const queryForm = `${provider.url}/streaming/timeshift.php?${provider.query}&stream=${archived.stream_id}&start=${encodeURIComponent(token)}&duration=10`;
    const sizes = [];
    for (const address of [pathForm, queryForm]) {
      const response = await fetch(address, { headers: { Range: 'bytes=0-187' } });
      assert.equal(response.status, 206);
      assert.equal(response.headers.get('content-type'), 'video/mp2t');
      sizes.push(Number(response.headers.get('content-range').split('/')[1]));
      await response.arrayBuffer();
    }
    assert.equal(sizes[0], sizes[1]);
    const { stdout } = await runFile('ffprobe', [
      '-v',
      'error',
      '-show_entries',
      'format=duration',
      '-of',
      'json',
      pathForm,
    ]);
    const { format } = JSON.parse(stdout);
    assert.ok(Math.abs(Number(format.duration) - 600) < 2, format.duration);
  });

  test('catch-up refuses what the archive does not hold, and can hide a form', async () => {
    const unarchived = (await provider.apiJson('get_live_streams')).find((channel) => Number(channel.tv_archive) !== 1);
    const cases = [
      [kolkataToken(30).token, unarchived.stream_id, 404],
      [kolkataToken(-30).token, archived.stream_id, 404],
      [kolkataToken(60 * 24 * 20).token, archived.stream_id, 404],
    ];
    for (const [token, id, status] of cases) {
      assert.equal(
        (await fetch(provider.streamUrl('timeshift', `10/${token}/${id}.ts`))).status,
        status,
        `${id} ${token}`,
      );
    }
    provider.setBehaviour('catchup-forms', { forms: 'query' });
    const page = await fetch(provider.streamUrl('timeshift', `10/${kolkataToken(30).token}/${archived.stream_id}.ts`));
    assert.equal(page.status, 200);
    assert.match(page.headers.get('content-type'), /text\/html/);
    provider.setBehaviour('catchup-forms', { forms: 'both' });
  });

  test('pictures are SVG and missing ones are 404', async () => {
    const [channel] = await provider.apiJson('get_live_streams');
    const logo = await fetch(channel.stream_icon);
    assert.equal(logo.headers.get('content-type'), 'image/svg+xml');
    assert.match(await logo.text(), /^<svg /);
    assert.equal((await fetch(`${provider.url}/img/missing/17.png`)).status, 404);
  });

  test('channel logos are wide or square with nothing painted behind the mark', async () => {
    const sizes = [];
    for (const id of [1, 2, 3]) {
      const svg = await (await fetch(`${provider.url}/img/logo/${id}.svg`)).text();
      const [, width, height] = /^<svg [^>]*width="(\d+)" height="(\d+)"/.exec(svg);
      sizes.push(`${width}x${height}`);
      assert.doesNotMatch(svg, /<rect[^>]*width="100%"/, `logo ${id} has a background`);
    }
    assert.deepEqual(sizes, ['400x100', '200x200', '320x180']);
  });
});

describe('media cache', () => {
  test('fixtures are reused, not regenerated', async () => {
    const { prepareMedia } = await import('../lib/media.mjs');
    const { films } = await prepareMedia();
    const before = await readFile(films.mkv);
    const again = await prepareMedia();
    assert.ok(before.equals(await readFile(again.films.mkv)));
  });
});
