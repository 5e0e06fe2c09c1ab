import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { Feed } from '../lib/feed.mjs';
import { prepareMedia } from '../lib/media.mjs';

/** Per-PID facts of a TS byte stream, read independently of the code under test. */
function readPackets(buffer) {
  const packets = [];
  for (let at = 0; at < buffer.length; at += 188) {
    assert.equal(buffer[at], 0x47, `sync at ${at}`);
    const pid = ((buffer[at + 1] & 0x1f) << 8) | buffer[at + 2];
    const adaptation = (buffer[at + 3] >> 4) & 3;
    const payload = at + 4 + (adaptation & 2 ? 1 + buffer[at + 4] : 0);
    let pts = null;
    if (adaptation & 1 && buffer[at + 1] & 0x40 && buffer.readUIntBE(payload, 3) === 1 && buffer[payload + 7] & 0x80) {
      const p = payload + 9;
      pts =
        ((buffer[p] >> 1) & 7) * 2 ** 30 +
        ((buffer[p + 1] << 7) | (buffer[p + 2] >> 1)) * 2 ** 15 +
        ((buffer[p + 3] << 7) | (buffer[p + 4] >> 1));
    }
    packets.push({ pid, counter: buffer[at + 3] & 15, hasPayload: Boolean(adaptation & 1), pts });
  }
  return packets;
}

describe('broadcast timeline', () => {
  let feed;
  let poolLength;
  before(async () => {
    const media = await prepareMedia();
    poolLength = media.pools[0].segments.length;
    feed = new Feed(media.pools, 1_700_000_000_000);
  });

  test('consecutive segments across the loop seam keep counters and clocks running', () => {
    const first = 850_000_000 - 2; // crosses a multiple of the pool length
    const stream = Buffer.concat(Array.from({ length: poolLength + 4 }, (_, index) => feed.segment(2, first + index)));
    const counters = new Map();
    const lastPts = new Map();
    for (const packet of readPackets(stream)) {
      if (packet.hasPayload) {
        if (counters.has(packet.pid))
          assert.equal(packet.counter, (counters.get(packet.pid) + 1) & 15, `pid ${packet.pid}`);
        counters.set(packet.pid, packet.counter);
      }
      if (packet.pts !== null && packet.pid === 256) {
        // Video: every frame later than the one before, never a jump back at the seam.
        if (lastPts.has(packet.pid)) assert.ok(packet.pts > lastPts.get(packet.pid), `pts ${packet.pts}`);
        lastPts.set(packet.pid, packet.pts);
      }
    }
    assert.ok(lastPts.size > 0, 'video timestamps were found');
  });

  test('a stretch served in byte ranges equals the stretch served whole', async () => {
    const stretch = feed.stretch(3, 850_000_100, 20);
    const collect = async (start, end) => {
      const chunks = [];
      const sink = { destroyed: false, write: (chunk) => chunks.push(Buffer.from(chunk)) > 0, end() {} };
      await stretch.write(sink, start, end);
      return Buffer.concat(chunks);
    };
    const whole = await collect(0, stretch.size - 1);
    assert.equal(whole.length, stretch.size);
    for (const [start, end] of [
      [0, 187],
      [1000, 250_000],
      [stretch.size - 5, stretch.size - 1],
      [123_456, 123_456],
    ]) {
      assert.ok((await collect(start, end)).equals(whole.subarray(start, end + 1)), `${start}-${end}`);
    }
  });
});
