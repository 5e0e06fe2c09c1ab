// Deterministic catalogue of live channels, films and shows. Records carry the
// fields real providers send (numbers and texts mixed as they mix them), and
// addresses of pictures hold ORIGIN_TOKEN, replaced by the address the client
// used once a reply is serialised.

import { Random } from './random.mjs';
import {
  CHANNEL_NAMES,
  CHANNEL_QUALITY,
  EPISODE_TITLES,
  FILM_TITLES,
  LIVE_CATEGORIES,
  SERIES_CATEGORIES,
  SERIES_TITLES,
  TITLE_WORDS,
  VOD_CATEGORIES,
} from './names.mjs';
import { THEMED_LIVE, THEMED_SERIES, THEMED_VOD, themedProgrammeTitles } from './themed.mjs';

export const ORIGIN_TOKEN = '@@ORIGIN@@';

// Stream ids share one number space on real servers; these bases keep the
// three kinds apart, and an episode id encodes its show so no table is needed.
export const VOD_ID_BASE = 1_000_000;
export const EPISODE_ID_BASE = 5_000_000;
const EPISODE_SLOTS_PER_SERIES = 100;
export const SIZE_LIMITS = { live: 900_000, vod: 3_000_000, series: 190_000 };

// A fixed reference day keeps "added" dates stable between runs.
const CATALOGUE_EPOCH_SECONDS = 1_704_067_200; // 2024-01-01 00:00:00 UTC
const FILM_SECONDS = 90;

/** Splits count items over categories by weight (largest remainder), as contiguous blocks. */
function blocks(count, categories) {
  const totalWeight = categories.reduce((sum, category) => sum + category.weight, 0);
  const shares = categories.map((category) => (count * category.weight) / totalWeight);
  const sizes = shares.map(Math.floor);
  let left = count - sizes.reduce((sum, size) => sum + size, 0);
  const order = shares.map((share, index) => [share - Math.floor(share), index]).sort((a, b) => b[0] - a[0]);
  for (let index = 0; left > 0; index = (index + 1) % order.length, left--) sizes[order[index][1]]++;
  let start = 0;
  return sizes.map((size) => {
    const block = { start, end: start + size };
    start += size;
    return block;
  });
}

function slug(text) {
  return text.replace(/[^A-Za-z0-9]+/g, '');
}

function ratingText(random) {
  return (random.integer(48, 89) / 10).toFixed(1);
}

function titleFromPool(pool, position) {
  if (position < pool.length) return pool[position];
  // Beyond the handwritten titles, combine words; a cycle number keeps huge
  // catalogues free of exact duplicates.
  const combined = position - pool.length;
  const { first, second } = TITLE_WORDS;
  const pair = combined % (first.length * second.length);
  const cycle = Math.floor(combined / (first.length * second.length));
  const base = `The ${first[pair % first.length]} ${second[Math.floor(pair / first.length)]}`;
  return cycle === 0 ? base : `${base} ${cycle + 1}`;
}

export class Catalogue {
  /**
   * seed: any text or number; live, vod, series: record counts (checked
   * against SIZE_LIMITS); nowSeconds: only moves "recently updated" shows.
   */
  constructor({ seed = 1, live, vod, series, nowSeconds = Math.floor(Date.now() / 1000) }) {
    for (const [kind, count] of Object.entries({ live, vod, series })) {
      if (!Number.isInteger(count) || count < 0 || count > SIZE_LIMITS[kind]) {
        throw new RangeError(`${kind} count must be an integer from 0 to ${SIZE_LIMITS[kind]}`);
      }
    }
    this.seed = String(seed);
    this.recentDay = Math.floor(nowSeconds / 86400) * 86400;
    this.liveCategories = LIVE_CATEGORIES.map((category, index) => ({ ...category, id: String(10 + index) }));
    this.vodCategories = VOD_CATEGORIES.map((category, index) => ({ ...category, id: String(100 + index) }));
    this.seriesCategories = SERIES_CATEGORIES.map((category, index) => ({ ...category, id: String(300 + index) }));
    this.live = this.#build(live, this.liveCategories, (category, position, index) =>
      this.#liveItem(category, position, index),
    );
    this.vod = this.#build(vod, this.vodCategories, (category, position, index) =>
      this.#vodItem(category, position, index),
    );
    this.series = this.#build(series, this.seriesCategories, (category, position, index) =>
      this.#seriesItem(category, position, index),
    );
    /** Programme titles of channels whose guide tells what they are about (stream id → titles). */
    this.programmeTitles = new Map();
    if (live > 0) this.#appendThemedLive();
    if (vod > 0) this.#appendThemedVod();
    if (series > 0) this.#appendThemedSeries();
  }

  #appendThemedLive() {
    for (const themed of THEMED_LIVE) {
      const category = { name: themed.name, kind: themed.kind, prefix: 'XX|', lang: themed.lang, weight: 0 };
      category.id = String(10 + this.liveCategories.length);
      this.liveCategories.push(category);
      const start = this.live.items.length;
      themed.channels.forEach(([name, stem], position) => {
        const item = this.#liveItem(category, position, this.live.items.length);
        item.name = name;
        item.epg_channel_id = `themed${item.stream_id}.xx`;
        this.programmeTitles.set(item.stream_id, themedProgrammeTitles(stem));
        this.live.items.push(item);
      });
      this.live.ranges.set(category.id, { start, end: this.live.items.length });
    }
  }

  #appendThemedVod() {
    for (const themed of THEMED_VOD) {
      const category = { name: themed.name, prefix: themed.prefix, genre: themed.genre, weight: 0 };
      category.id = String(100 + this.vodCategories.length);
      this.vodCategories.push(category);
      const start = this.vod.items.length;
      themed.titles.forEach(([title, year], position) => {
        const item = this.#vodItem(category, position, this.vod.items.length);
        item.name = item.title = `${themed.prefix} - ${title} (${year})`;
        item.year = String(year);
        this.vod.items.push(item);
      });
      this.vod.ranges.set(category.id, { start, end: this.vod.items.length });
    }
  }

  #appendThemedSeries() {
    for (const themed of THEMED_SERIES) {
      const category = { name: themed.name, prefix: themed.prefix, genre: themed.genre, kind: 'kids', weight: 0 };
      category.id = String(300 + this.seriesCategories.length);
      this.seriesCategories.push(category);
      const start = this.series.items.length;
      themed.titles.forEach(([title, year], position) => {
        const index = this.series.items.length;
        const item = this.#seriesItem(category, position, index);
        item.name = item.title = `${themed.prefix} - ${title} (${year})`;
        item.year = String(year);
        item.tmdb = String(900_000 + index);
        this.series.items.push(item);
      });
      this.series.ranges.set(category.id, { start, end: this.series.items.length });
    }
  }

  /** Builds one section; returns {items, ranges: Map(category id → [start, end))}. */
  #build(count, categories, makeItem) {
    const ranges = new Map();
    const items = new Array(count);
    blocks(count, categories).forEach((block, categoryIndex) => {
      const category = categories[categoryIndex];
      ranges.set(category.id, block);
      for (let index = block.start; index < block.end; index++) {
        items[index] = makeItem(category, index - block.start, index);
      }
    });
    return { items, ranges };
  }

  #liveItem(category, position, index) {
    const random = new Random(this.seed, 'live', index);
    const pool = CHANNEL_NAMES[category.kind];
    const cycle = Math.floor(position / pool.length);
    const base = pool[position % pool.length] + (cycle > 0 ? ` ${cycle + 1}` : '');
    const streamId = index + 1;
    const region = category.prefix.replace('|', '').toLowerCase();
    let guideId = `${slug(base).toLowerCase()}.${region}`;
    // Real catalogues are untidy: some channels have no guide id, some differ
    // from the guide's id in letter case and surrounding blanks.
    if (streamId % 10 === 0) guideId = '';
    else if (streamId % 13 === 0) guideId = ` ${slug(base)}.${region.toUpperCase()} `;
    const archived = streamId === 1 || random.chance(0.45);
    const archiveDays = archived ? random.pick([1, 3, 3, 7, 14]) : 0;
    const textual = streamId % 5 === 0; // some servers quote every number
    let icon = `${ORIGIN_TOKEN}/img/logo/${streamId}.svg`;
    if (streamId % 11 === 0) icon = '';
    else if (streamId % 17 === 0) icon = `${ORIGIN_TOKEN}/img/missing/${streamId}.png`;
    return {
      num: index + 1,
      name: `${category.prefix} ${base}${random.pick(CHANNEL_QUALITY)}`,
      stream_type: 'live',
      stream_id: streamId,
      stream_icon: icon,
      epg_channel_id: guideId,
      added: String(CATALOGUE_EPOCH_SECONDS - random.integer(0, 400) * 86400),
      is_adult: 0,
      category_id: category.id,
      category_ids: [Number(category.id)],
      custom_sid: '',
      tv_archive: textual ? String(archived ? 1 : 0) : archived ? 1 : 0,
      direct_source: '',
      tv_archive_duration: textual ? String(archiveDays) : archiveDays,
      thumbnail: '',
    };
  }

  #vodItem(category, position, index) {
    const random = new Random(this.seed, 'vod', index);
    const pool =
      category.prefix === 'SE' || category.prefix === 'DE'
        ? FILM_TITLES[category.prefix]
        : category.name.startsWith('KIDS')
          ? FILM_TITLES.KIDS
          : FILM_TITLES.EN;
    const title = titleFromPool(pool, position);
    const year = random.integer(1978, 2024);
    const streamId = VOD_ID_BASE + index;
    const rating = ratingText(random);
    const added = CATALOGUE_EPOCH_SECONDS - random.integer(0, 700) * 86400;
    const name = `${category.prefix} - ${title} (${year})`;
    return {
      num: index + 1,
      name,
      title: name,
      year: String(year),
      stream_type: 'movie',
      stream_id: streamId,
      stream_icon: `${ORIGIN_TOKEN}/img/poster/vod/${streamId}.svg`,
      rating,
      rating_5based: Math.round(Number(rating) * 5) / 10,
      tmdb: String(600_000 + index),
      trailer: '',
      added: String(added),
      is_adult: 0,
      category_id: category.id,
      category_ids: [Number(category.id)],
      container_extension: this.filmExtension(streamId),
      custom_sid: '',
      direct_source: '',
      genre: category.genre,
      plot: `${title}: a story told in ${FILM_SECONDS} seconds of test pattern, two soundtracks and subtitles.`,
      releaseDate: `${year}-${String(random.integer(1, 12)).padStart(2, '0')}-${String(random.integer(1, 28)).padStart(2, '0')}`,
    };
  }

  /** File extension of a film; the first film is the one with chapters. */
  filmExtension(streamId) {
    return (streamId - VOD_ID_BASE) % 3 === 1 ? 'mkv' : 'mp4';
  }

  /** Show of a kind at a position: title, year, genre and ratings shared by its language copies. */
  #show(kind, position) {
    const random = new Random(this.seed, 'show', kind, position);
    const kinds = Object.keys(SERIES_TITLES);
    return {
      title: titleFromPool(SERIES_TITLES[kind], position),
      year: random.integer(2005, 2024),
      rating: ratingText(random),
      tmdb: String(200_000 + kinds.indexOf(kind) * 100_000 + position),
      recent: position % 5 === 0,
    };
  }

  #seriesItem(category, position, index) {
    const random = new Random(this.seed, 'series', index);
    const seriesId = index + 1;
    // Regional categories hold translated copies of English shows, the way
    // providers list one show once per service or language.
    const kind = category.kind === 'regional' ? (category.prefix === 'SE' ? 'drama' : 'crime') : category.kind;
    const show = this.#show(kind, position);
    let prefix = category.prefix ?? (position % 3 === 1 ? 'NF' : 'EN');
    if (category.kind === 'kids') prefix = position % 2 === 0 ? 'EN' : 'SE';
    // A few regional copies are Korean-subtitled editions carrying the origin country, the way
    // providers mix such copies into a language's category.
    const korean = category.kind === 'regional' && position % 6 === 5;
    if (korean) prefix = 'IN-KD';
    const name = `${prefix} - ${show.title} (${show.year})${korean ? ' (KR)' : ''}`;
    // Provider metadata is patchy: some genres are missing or written differently, and some
    // ratings are not on any scale.
    let genre = category.genre;
    if (position % 9 === 4) genre = '';
    else if (position % 9 === 7) genre = genre.toLowerCase().replace(', ', ' / ');
    const garbageRating = position % 13 === 8;
    const lastModified = show.recent
      ? this.recentDay - (position % 7) * 86400
      : CATALOGUE_EPOCH_SECONDS - random.integer(0, 500) * 86400;
    return {
      num: index + 1,
      name,
      title: name,
      year: String(show.year),
      stream_type: 'series',
      series_id: seriesId,
      cover: `${ORIGIN_TOKEN}/img/poster/series/${seriesId}.svg`,
      plot: `${show.title} follows a small town through one unusual year.`,
      cast: 'Alex Moreau, Jamie Lind, Sam Okafor',
      director: 'R. Halvorsen',
      genre,
      release_date: `${show.year}-03-01`,
      releaseDate: `${show.year}-03-01`,
      last_modified: String(lastModified),
      rating: garbageRating ? '608' : show.rating,
      rating_5based: garbageRating ? 55 : Math.round(Number(show.rating) * 5) / 10,
      backdrop_path: [`${ORIGIN_TOKEN}/img/backdrop/series/${seriesId}.svg`],
      youtube_trailer: '',
      episode_run_time: '2',
      category_id: category.id,
      category_ids: [Number(category.id)],
      tmdb: show.tmdb,
    };
  }

  liveItem(streamId) {
    return this.live.items[Number(streamId) - 1];
  }

  vodItem(streamId) {
    return this.vod.items[Number(streamId) - VOD_ID_BASE];
  }

  seriesItem(seriesId) {
    return this.series.items[Number(seriesId) - 1];
  }

  /** Season layout of a show: [{season, episodes: count}]; some shows carry specials in season 0. */
  #seasonLayout(seriesId) {
    const random = new Random(this.seed, 'seasons', seriesId);
    const layout = [];
    if (seriesId % 10 === 5) layout.push({ season: 0, episodes: 1 });
    const seasons = random.integer(1, 3);
    for (let season = 1; season <= seasons; season++) layout.push({ season, episodes: random.integer(3, 8) });
    return layout;
  }

  episodeExtension(seriesId) {
    return seriesId % 4 === 1 ? 'mp4' : 'mkv';
  }

  /** The get_series_info reply of a show, or null for an unknown id. */
  seriesInfo(seriesId) {
    const item = this.seriesItem(seriesId);
    if (!item) return null;
    const id = item.series_id;
    const extension = this.episodeExtension(id);
    const episodes = {};
    const seasons = [];
    let slot = 0;
    for (const { season, episodes: count } of this.#seasonLayout(id)) {
      const list = [];
      for (let number = 1; number <= count; number++, slot++) {
        const episodeId = EPISODE_ID_BASE + id * EPISODE_SLOTS_PER_SERIES + slot;
        const episodeTitle = season === 0 ? 'Behind the Scenes' : EPISODE_TITLES[(number - 1) % EPISODE_TITLES.length];
        list.push({
          id: String(episodeId),
          episode_num: number,
          title: `${item.name} - S${String(season).padStart(2, '0')}E${String(number).padStart(2, '0')} - ${episodeTitle}`,
          container_extension: extension,
          info: {
            movie_image: `${ORIGIN_TOKEN}/img/still/${episodeId}.svg`,
            plot: `Episode ${number} of season ${season}: ${episodeTitle.toLowerCase()}.`,
            releasedate: `${item.year}-03-${String(Math.min(28, number)).padStart(2, '0')}`,
            rating: item.rating,
            name: episodeTitle,
            duration_secs: FILM_SECONDS,
            duration: '00:01:30',
            season,
            tmdb_id: Number(item.tmdb) * 10 + slot,
          },
          custom_sid: '',
          added: item.last_modified,
          season,
          direct_source: '',
        });
      }
      episodes[String(season)] = list;
      seasons.push({
        air_date: `${item.year}-03-01`,
        episode_count: count,
        id: id * 10 + season,
        name: season === 0 ? 'Specials' : `Season ${season}`,
        overview: '',
        season_number: season,
        cover: item.cover,
        cover_big: item.cover,
      });
    }
    const { series_id: _id, num: _num, stream_type: _type, ...info } = item;
    // Some servers send no season list and only group the episodes.
    return { seasons: id % 10 === 3 ? [] : seasons, info, episodes };
  }

  /** Extension of an episode id, or null when no such episode exists. */
  episode(episodeId) {
    const number = Number(episodeId);
    if (!Number.isInteger(number) || number < EPISODE_ID_BASE) return null;
    const seriesId = Math.floor((number - EPISODE_ID_BASE) / EPISODE_SLOTS_PER_SERIES);
    const slot = (number - EPISODE_ID_BASE) % EPISODE_SLOTS_PER_SERIES;
    if (!this.seriesItem(seriesId)) return null;
    const total = this.#seasonLayout(seriesId).reduce((sum, season) => sum + season.episodes, 0);
    return slot < total ? { seriesId, extension: this.episodeExtension(seriesId) } : null;
  }
}
