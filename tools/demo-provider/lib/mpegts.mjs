// Re-timing of MPEG transport stream segments. A short pool of pre-encoded
// segments is replayed forever; shifting PTS/DTS/PCR and renumbering the
// continuity counters makes the replay look like one unbroken broadcast, so
// players never see time jump back at the loop seam.

export const PACKET_SIZE = 188;
export const CLOCK_HZ = 90_000;
const TIMESTAMP_RANGE = 2 ** 33;
const SYNC_BYTE = 0x47;

function readTimestamp(buffer, at) {
  return (
    ((buffer[at] >> 1) & 0x07) * 2 ** 30 +
    ((buffer[at + 1] << 7) | (buffer[at + 2] >> 1)) * 2 ** 15 +
    ((buffer[at + 3] << 7) | (buffer[at + 4] >> 1))
  );
}

function writeTimestamp(buffer, at, value) {
  const high = Math.floor(value / 2 ** 30) & 0x07;
  const middle = Math.floor(value / 2 ** 15) & 0x7fff;
  const low = value % 2 ** 15;
  buffer[at] = (buffer[at] & 0xf1) | (high << 1);
  buffer[at + 1] = middle >> 7;
  buffer[at + 2] = ((middle & 0x7f) << 1) | 1;
  buffer[at + 3] = low >> 7;
  buffer[at + 4] = ((low & 0x7f) << 1) | 1;
}

const wrap = (value) => ((value % TIMESTAMP_RANGE) + TIMESTAMP_RANGE) % TIMESTAMP_RANGE;

/**
 * Walks the packets of a segment, calling visit(kind, offset) for each PCR
 * ("pcr"), PTS ("pts") and DTS ("dts") field, and payload(pid, packetOffset)
 * for each packet that carries payload. Throws on a buffer that is not
 * packet-aligned or loses sync, so a broken fixture is noticed at load time.
 */
function walk(buffer, visit, payload) {
  if (buffer.length % PACKET_SIZE !== 0) throw new Error('segment is not a whole number of TS packets');
  for (let packet = 0; packet < buffer.length; packet += PACKET_SIZE) {
    if (buffer[packet] !== SYNC_BYTE) throw new Error(`lost TS sync at byte ${packet}`);
    const pid = ((buffer[packet + 1] & 0x1f) << 8) | buffer[packet + 2];
    const unitStart = (buffer[packet + 1] & 0x40) !== 0;
    const adaptation = (buffer[packet + 3] >> 4) & 0x03;
    let at = packet + 4;
    if (adaptation & 0x02) {
      const length = buffer[at];
      if (length > 0 && buffer[at + 1] & 0x10 && length >= 7) visit('pcr', at + 2);
      at += 1 + length;
    }
    if (!(adaptation & 0x01) || pid === 0x1fff) continue;
    payload(pid, packet);
    if (!unitStart || at + 14 > packet + PACKET_SIZE) continue;
    if (buffer[at] !== 0 || buffer[at + 1] !== 0 || buffer[at + 2] !== 1) continue;
    const streamId = buffer[at + 3];
    const timed = (streamId >= 0xc0 && streamId <= 0xef) || streamId === 0xbd;
    if (!timed) continue;
    const flags = buffer[at + 7] >> 6;
    if (flags & 0x02) visit('pts', at + 9);
    if (flags === 0x03) visit('dts', at + 14);
  }
}

/** Facts about a segment needed to re-time it: earliest PTS and payload packets per PID. */
export function analyseSegment(buffer) {
  let firstPts = Infinity;
  const payloadPackets = new Map();
  walk(
    buffer,
    (kind, at) => {
      if (kind === 'pts') firstPts = Math.min(firstPts, readTimestamp(buffer, at));
    },
    (pid) => payloadPackets.set(pid, (payloadPackets.get(pid) ?? 0) + 1),
  );
  if (firstPts === Infinity) throw new Error('segment carries no timestamps');
  return { firstPts, payloadPackets };
}

/**
 * Copy of a segment with every clock moved by shiftTicks (90 kHz) and the
 * continuity counter of each PID starting at counterStart(pid).
 */
export function retimeSegment(buffer, shiftTicks, counterStart) {
  const out = Buffer.from(buffer);
  const counters = new Map();
  walk(
    out,
    (kind, at) => {
      if (kind === 'pcr') {
        const base =
          out[at] * 2 ** 25 + out[at + 1] * 2 ** 17 + out[at + 2] * 2 ** 9 + out[at + 3] * 2 + (out[at + 4] >> 7);
        const moved = wrap(base + shiftTicks);
        out[at] = Math.floor(moved / 2 ** 25) & 0xff;
        out[at + 1] = Math.floor(moved / 2 ** 17) & 0xff;
        out[at + 2] = Math.floor(moved / 2 ** 9) & 0xff;
        out[at + 3] = Math.floor(moved / 2) & 0xff;
        out[at + 4] = (out[at + 4] & 0x7f) | ((moved % 2) << 7);
      } else {
        writeTimestamp(out, at, wrap(readTimestamp(out, at) + shiftTicks));
      }
    },
    (pid, packet) => {
      const counter = counters.has(pid) ? counters.get(pid) : counterStart(pid) & 0x0f;
      out[packet + 3] = (out[packet + 3] & 0xf0) | counter;
      counters.set(pid, (counter + 1) & 0x0f);
    },
  );
  return out;
}
