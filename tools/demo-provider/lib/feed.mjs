// The broadcast timeline: wall-clock time is cut into 2-second segments
// numbered from the epoch, and segment n of any channel is pool segment
// (n mod pool length), re-timed so timestamps and continuity counters run on
// without a break. Live HLS, live TS and catch-up stretches all read from it,
// so an archived programme shows what the channel showed at that time.

import { CLOCK_HZ, retimeSegment } from './mpegts.mjs';
import { SEGMENT_SECONDS } from './media.mjs';

const SEGMENT_MS = SEGMENT_SECONDS * 1000;
const SEGMENT_TICKS = SEGMENT_SECONDS * CLOCK_HZ;
const BASE_TICKS = 10 * CLOCK_HZ;
export const PLAYLIST_WINDOW = 5;
// Segments this far behind the live edge are still served, for slow readers.
const SEGMENT_GRACE = 30;
// Live TS opens with a little history so players start at once, like real servers.
const PROGRESSIVE_PRELOAD = 2;

/** Resolves when the response can take more data or has gone away. */
function drained(response) {
  return new Promise((resolve) => {
    const done = () => {
      response.off('drain', done);
      response.off('close', done);
      resolve();
    };
    response.on('drain', done);
    response.on('close', done);
  });
}

/** Number of the newest segment that has completely elapsed at wallMs. */
export function liveEdge(wallMs) {
  return Math.floor(wallMs / SEGMENT_MS) - 1;
}

export function segmentOfSecond(epochSeconds) {
  return Math.floor(epochSeconds / SEGMENT_SECONDS);
}

class PoolIndex {
  constructor(pool) {
    this.pool = pool;
    this.length = pool.segments.length;
    this.byteSums = [0];
    this.packetSums = new Map();
    for (const segment of pool.segments) {
      this.byteSums.push(this.byteSums.at(-1) + segment.data.length);
      for (const pid of segment.payloadPackets.keys()) if (!this.packetSums.has(pid)) this.packetSums.set(pid, [0]);
    }
    for (const [pid, sums] of this.packetSums) {
      for (const segment of pool.segments) sums.push(sums.at(-1) + (segment.payloadPackets.get(pid) ?? 0));
    }
  }

  /** Sum of per-segment quantities over timeline segments [0, n), from prefix sums. */
  #total(sums, n) {
    return Math.floor(n / this.length) * sums[this.length] + sums[n % this.length];
  }

  bytesBefore(n) {
    return this.#total(this.byteSums, n);
  }

  packetsBefore(pid, n) {
    const sums = this.packetSums.get(pid);
    return sums ? this.#total(sums, n) : 0;
  }

  segmentAt(n) {
    return this.pool.segments[n % this.length];
  }
}

export class Feed {
  /** pools: from prepareMedia; anchorMs: start of the timestamp clock of live output. */
  constructor(pools, anchorMs = Date.now()) {
    this.indexes = pools.map((pool) => new PoolIndex(pool));
    this.liveAnchor = Math.floor(anchorMs / SEGMENT_MS) - 3600;
  }

  #index(streamId) {
    return this.indexes[Number(streamId) % this.indexes.length];
  }

  /** Timeline segment n of a channel, with its clock counted from anchor (a segment number). */
  segment(streamId, n, anchor = this.liveAnchor) {
    const index = this.#index(streamId);
    const alignedAnchor = Math.floor(anchor / index.length) * index.length;
    const loopStart = n - (n % index.length);
    const shift = BASE_TICKS - index.pool.startPts + (loopStart - alignedAnchor) * SEGMENT_TICKS;
    return retimeSegment(index.segmentAt(n).data, shift, (pid) => index.packetsBefore(pid, n));
  }

  /** Live playlist text ending at segment edge; segment addresses are relative to the playlist. */
  playlist(streamId, edge) {
    const first = edge - PLAYLIST_WINDOW + 1;
    const lines = [
      '#EXTM3U',
      '#EXT-X-VERSION:3',
      `#EXT-X-TARGETDURATION:${SEGMENT_SECONDS}`,
      `#EXT-X-MEDIA-SEQUENCE:${first}`,
    ];
    for (let n = first; n <= edge; n++) lines.push(`#EXTINF:${SEGMENT_SECONDS.toFixed(3)},`, `${streamId}/${n}.ts`);
    return `${lines.join('\n')}\n`;
  }

  /** Whether segment n may be served when the newest published one is edge. */
  segmentServable(n, edge) {
    return Number.isSafeInteger(n) && n <= edge && n > edge - SEGMENT_GRACE;
  }

  /**
   * Writes an endless live TS to response, one segment as each one elapses,
   * until the client leaves or currentEdge() returns null (the feed is gone:
   * the connection is cut) or stops growing (a stall: the connection stays open).
   */
  async streamLive(response, streamId, currentEdge) {
    let next = (currentEdge() ?? 0) - PROGRESSIVE_PRELOAD + 1;
    let closed = false;
    response.on('close', () => {
      closed = true;
    });
    while (!closed) {
      const edge = currentEdge();
      if (edge === null) {
        response.destroy();
        return;
      }
      while (next <= edge && !closed) {
        if (!response.write(this.segment(streamId, next))) await drained(response);
        next++;
      }
      const wait = Math.max(50, (next + 1) * SEGMENT_MS - Date.now());
      await new Promise((resolve) => setTimeout(resolve, Math.min(wait, SEGMENT_MS)));
    }
  }

  /**
   * A finished stretch of a channel from segment first, count segments long,
   * as one file: {size, write(response, start, end)} with inclusive byte ranges.
   */
  stretch(streamId, first, count) {
    const index = this.#index(streamId);
    const before = index.bytesBefore(first);
    const size = index.bytesBefore(first + count) - before;
    return {
      size,
      write: async (response, start, end) => {
        // Find the segment holding byte start by bisection over the timeline.
        let low = first;
        let high = first + count - 1;
        while (low < high) {
          const middle = Math.floor((low + high + 1) / 2);
          if (index.bytesBefore(middle) - before <= start) low = middle;
          else high = middle - 1;
        }
        let position = index.bytesBefore(low) - before;
        for (let n = low; position <= end && !response.destroyed; n++) {
          const data = this.segment(streamId, n, first);
          const from = Math.max(0, start - position);
          const to = Math.min(data.length, end - position + 1);
          if (!response.write(data.subarray(from, to))) await drained(response);
          position += data.length;
        }
        response.end();
      },
    };
  }
}
