// Programme schedules, made up per channel and day from the seed, and the two
// ways providers hand them out: per-channel listings in player_api.php and a
// whole-account XMLTV document.

import { Random } from './random.mjs';
import { PROGRAMME_BLURBS, PROGRAMME_TITLES } from './names.mjs';
import { ORIGIN_TOKEN } from './catalogue.mjs';

const DAY_SECONDS = 86400;
const LENGTHS_MINUTES = {
  news: [30, 30, 15, 60],
  sports: [60, 90, 120, 30],
  kids: [15, 30, 30],
  movies: [90, 120, 105],
  default: [30, 45, 60, 60, 90],
};
const DAY_CACHE_LIMIT = 20_000;

const base64 = (text) => Buffer.from(text, 'utf8').toString('base64');

export function escapeXml(text) {
  return String(text).replace(/[<>&"']/g, (character) => `&#${character.charCodeAt(0)};`);
}

export class Guide {
  /**
   * timestampShift "zone" reproduces servers that add their zone offset to the
   * epoch fields of listings (the wall-clock texts stay right); "none" sends
   * true epoch seconds.
   */
  constructor(catalogue, zone, { timestampShift = 'zone' } = {}) {
    this.catalogue = catalogue;
    this.zone = zone;
    this.timestampShift = timestampShift;
    this.days = new Map();
  }

  #kind(item) {
    return (
      this.catalogue.liveCategories.find((category) => category.id === item.category_id) ?? {
        kind: 'default',
        lang: 'en',
      }
    );
  }

  #day(item, day) {
    const key = `${item.stream_id}:${day}`;
    let programmes = this.days.get(key);
    if (programmes) return programmes;
    const { kind, lang } = this.#kind(item);
    const random = new Random(this.catalogue.seed, 'guide', item.stream_id, day);
    const titles =
      this.catalogue.programmeTitles?.get(item.stream_id) ??
      PROGRAMME_TITLES[kind]?.[lang] ??
      PROGRAMME_TITLES[kind]?.en ??
      PROGRAMME_TITLES.entertainment.en;
    const blurbs = PROGRAMME_BLURBS[lang] ?? PROGRAMME_BLURBS.en;
    const lengths = LENGTHS_MINUTES[kind] ?? LENGTHS_MINUTES.default;
    programmes = [];
    const end = (day + 1) * DAY_SECONDS;
    for (let start = day * DAY_SECONDS; start < end;) {
      const stop = Math.min(end, start + random.pick(lengths) * 60);
      const title = random.pick(titles);
      programmes.push({ start, stop, title, description: `${title}. ${random.pick(blurbs)}`, lang });
      start = stop;
    }
    if (this.days.size >= DAY_CACHE_LIMIT) this.days.clear();
    this.days.set(key, programmes);
    return programmes;
  }

  /** Programmes of a channel overlapping [fromSeconds, toSeconds); none for channels without a guide id. */
  programmes(item, fromSeconds, toSeconds) {
    if (!item.epg_channel_id) return [];
    const result = [];
    for (let day = Math.floor(fromSeconds / DAY_SECONDS); day * DAY_SECONDS < toSeconds; day++) {
      for (const programme of this.#day(item, day)) {
        if (programme.stop > fromSeconds && programme.start < toSeconds) result.push(programme);
      }
    }
    return result;
  }

  /** Days of archive a channel keeps, 0 without one. */
  archiveDays(item) {
    return Number(item.tv_archive) === 1 ? Number(item.tv_archive_duration) || 0 : 0;
  }

  /** Whether the archive still holds [startSeconds, stopSeconds) at nowSeconds. */
  inArchive(item, startSeconds, stopSeconds, nowSeconds) {
    const days = this.archiveDays(item);
    return days > 0 && stopSeconds <= nowSeconds && startSeconds >= nowSeconds - days * DAY_SECONDS;
  }

  #listing(item, programme, nowSeconds) {
    const shift = this.timestampShift === 'zone' ? this.zone.offsetSeconds(programme.start) : 0;
    return {
      id: String(item.stream_id * 100_000 + (Math.floor(programme.start / 60) % 100_000)),
      epg_id: String(item.stream_id),
      title: base64(programme.title),
      lang: programme.lang,
      start: this.zone.wallText(programme.start),
      end: this.zone.wallText(programme.stop),
      description: base64(programme.description),
      channel_id: item.epg_channel_id.trim(),
      start_timestamp: String(programme.start + shift),
      stop_timestamp: String(programme.stop + shift),
      now_playing: programme.start <= nowSeconds && nowSeconds < programme.stop ? 1 : 0,
      has_archive: this.inArchive(item, programme.start, programme.stop, nowSeconds) ? 1 : 0,
    };
  }

  /** get_simple_data_table: the archive period (at least a day) back and a day ahead. */
  dataTable(item, nowSeconds) {
    const back = Math.max(1, Math.min(14, this.archiveDays(item))) * DAY_SECONDS;
    return {
      epg_listings: this.programmes(item, nowSeconds - back, nowSeconds + DAY_SECONDS).map((programme) =>
        this.#listing(item, programme, nowSeconds),
      ),
    };
  }

  /** get_short_epg: the programme on now and the next ones, limit in all. */
  shortEpg(item, nowSeconds, limit) {
    const upcoming = this.programmes(item, nowSeconds, nowSeconds + 2 * DAY_SECONDS).slice(0, limit);
    return { epg_listings: upcoming.map((programme) => this.#listing(item, programme, nowSeconds)) };
  }

  /**
   * Writes the XMLTV document for every live channel with a guide id to sink,
   * channel by channel. write(text) may return a promise to apply back-pressure.
   */
  async writeXmltv(write, origin, fromSeconds, toSeconds) {
    const items = this.catalogue.live.items;
    await write(
      '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">\n<tv generator-info-name="TAVIO demo provider">\n',
    );
    const batch = [];
    for (const item of items) {
      const id = item.epg_channel_id.trim();
      if (!id) continue;
      const icon = item.stream_icon ? `<icon src="${escapeXml(item.stream_icon.replace(ORIGIN_TOKEN, origin))}"/>` : '';
      batch.push(
        `<channel id="${escapeXml(id)}"><display-name>${escapeXml(item.name)}</display-name>${icon}</channel>\n`,
      );
      if (batch.length >= 500) await write(batch.splice(0).join(''));
    }
    for (const item of items) {
      const id = escapeXml(item.epg_channel_id.trim());
      if (!id) continue;
      for (const programme of this.programmes(item, fromSeconds, toSeconds)) {
        batch.push(
          `<programme start="${this.zone.xmltvText(programme.start)}" stop="${this.zone.xmltvText(programme.stop)}" channel="${id}">` +
            `<title lang="${programme.lang}">${escapeXml(programme.title)}</title>` +
            `<desc lang="${programme.lang}">${escapeXml(programme.description)}</desc></programme>\n`,
        );
      }
      if (batch.length >= 2000) await write(batch.splice(0).join(''));
    }
    batch.push('</tv>\n');
    await write(batch.join(''));
  }
}
