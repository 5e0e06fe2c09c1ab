// Wall-clock arithmetic in the provider's configured time zone. Providers speak
// local wall-clock text ("2024-01-15 18:00:00") next to epoch seconds, so every
// reply needs both views of the same instant.

const pad2 = (value) => String(value).padStart(2, '0');
// Zone offsets only change on quarter-hour boundaries, so one lookup per
// quarter hour serves every instant in it; Intl formatting is the slow part.
const OFFSET_BUCKET_SECONDS = 900;
const OFFSET_CACHE_LIMIT = 10_000;

export class Zone {
  constructor(timeZone) {
    // Throws RangeError for an unknown zone, which the caller reports.
    this.formatter = new Intl.DateTimeFormat('en-US', {
      timeZone,
      hourCycle: 'h23',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    });
    this.timeZone = timeZone;
    this.offsets = new Map();
  }

  /** Seconds to add to UTC to get this zone's wall clock at that instant. */
  offsetSeconds(epochSeconds) {
    const bucket = Math.floor(epochSeconds / OFFSET_BUCKET_SECONDS);
    let offset = this.offsets.get(bucket);
    if (offset === undefined) {
      const instant = bucket * OFFSET_BUCKET_SECONDS;
      const parts = {};
      for (const part of this.formatter.formatToParts(new Date(instant * 1000))) {
        if (part.type !== 'literal') parts[part.type] = Number(part.value);
      }
      offset =
        Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour, parts.minute, parts.second) / 1000 - instant;
      if (this.offsets.size >= OFFSET_CACHE_LIMIT) this.offsets.clear();
      this.offsets.set(bucket, offset);
    }
    return offset;
  }

  #wall(epochSeconds) {
    const whole = Math.floor(epochSeconds);
    return new Date((whole + this.offsetSeconds(whole)) * 1000);
  }

  /** "YYYY-MM-DD HH:MM:SS" wall-clock text of an instant. */
  wallText(epochSeconds) {
    const wall = this.#wall(epochSeconds);
    return (
      `${wall.getUTCFullYear()}-${pad2(wall.getUTCMonth() + 1)}-${pad2(wall.getUTCDate())} ` +
      `${pad2(wall.getUTCHours())}:${pad2(wall.getUTCMinutes())}:${pad2(wall.getUTCSeconds())}`
    );
  }

  /** XMLTV time text: wall-clock digits and the zone's offset, e.g. "20240115180000 +0100". */
  xmltvText(epochSeconds) {
    const wall = this.#wall(epochSeconds);
    const offsetMinutes = Math.round(this.offsetSeconds(Math.floor(epochSeconds)) / 60);
    const absolute = Math.abs(offsetMinutes);
    return (
      `${wall.getUTCFullYear()}${pad2(wall.getUTCMonth() + 1)}${pad2(wall.getUTCDate())}` +
      `${pad2(wall.getUTCHours())}${pad2(wall.getUTCMinutes())}${pad2(wall.getUTCSeconds())} ` +
      `${offsetMinutes < 0 ? '-' : '+'}${pad2(Math.floor(absolute / 60))}${pad2(absolute % 60)}`
    );
  }

  /**
   * Epoch seconds of a wall-clock time in this zone. Two rounds settle the
   * offset except inside a daylight-saving gap, where the later reading wins.
   */
  wallToEpoch(year, month, day, hour, minute, second = 0) {
    const naive = Date.UTC(year, month - 1, day, hour, minute, second) / 1000;
    let guess = naive - this.offsetSeconds(naive);
    guess = naive - this.offsetSeconds(guess);
    return guess;
  }
}
