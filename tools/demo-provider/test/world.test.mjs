import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { GUARD_REFERRER, GUARD_USER_AGENT } from '../lib/worldPlaylist.mjs';
import { startProvider } from '../testing.mjs';

describe('the real-world playlist', () => {
  let provider;
  let text;
  before(async () => {
    provider = await startProvider({ live: 60, vod: 4, series: 2 });
    text = await (await fetch(`${provider.url}/world/playlist.m3u`)).text();
  });
  after(() => provider.close());

  const addressOf = (marker) => text.split('\n').find((line) => line.includes(marker));
  const firstBytes = (address, headers = {}) =>
    fetch(address, { headers: { Range: 'bytes=0-187', ...headers } }).then(async (response) => {
      // Live streams never end: read a little and let go.
      await response.body?.cancel();
      return response.status;
    });

  test('names its own guide, and asks for headers in all three forms', () => {
    assert.match(
      text.split('\n')[0],
      /^#EXTM3U x-tvg-url="http:\/\/127\.0\.0\.1:\d+\/xmltv\.php\?username=demo&password=demo,ftp/,
    );
    assert.ok(text.includes(`user-agent="${GUARD_USER_AGENT}" http-referrer="${GUARD_REFERRER}"`));
    assert.ok(text.includes(`#EXTVLCOPT:http-user-agent=${GUARD_USER_AGENT}`));
    assert.ok(text.includes(`|User-Agent=${encodeURIComponent(GUARD_USER_AGENT)}&Referer=`));
    for (const kind of ['catchup="default"', 'catchup-type="append"', 'timeshift="', 'catchup="flussonic"']) {
      assert.ok(text.includes(kind), kind);
    }
  });

  test('a guarded stream answers only to its user agent and referrer', async () => {
    const address = addressOf('/world/guarded/');
    assert.equal(await firstBytes(address), 403);
    assert.equal(await firstBytes(address, { 'User-Agent': GUARD_USER_AGENT }), 403);
    assert.equal(await firstBytes(address, { 'User-Agent': GUARD_USER_AGENT, Referer: GUARD_REFERRER }), 200);
  });

  test('catch-up addresses of each kind answer with the archive', async () => {
    const start = Math.floor(Date.now() / 1000) - 1800;
    const end = start + 600;
    const source = /catchup-source="([^"]+\/world\/archive\/[^"]+)"/.exec(text)[1];
    const fromDefault = source.replace('{utc}', start).replace('{utcend}', end);
    const plain = addressOf('/world/plain/');
    const flussonic = addressOf('/world/flussonic/').replace('mpegts', `timeshift_abs-${start}.ts`);
    for (const address of [fromDefault, `${plain}?utc=${start}&lutc=${end}`, flussonic]) {
      const response = await fetch(address, { headers: { Range: 'bytes=0-187' } });
      assert.equal(response.status, 206, address);
      assert.equal(response.headers.get('content-type'), 'video/mp2t');
      await response.arrayBuffer();
    }
    assert.equal(await firstBytes(`${plain}?utc=${start - 40 * 86400}`), 404);
    assert.equal(await firstBytes(`${plain}?utc=soon`), 400);
  });
});
