// Media fixtures made with ffmpeg on first start and reused afterwards: tiny
// films with two soundtracks, subtitles and chapters, and short pools of
// 2-second MPEG-TS segments that the live feed replays.

import { spawn } from 'node:child_process';
import { mkdir, readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { analyseSegment } from './mpegts.mjs';

// Bump when the recipe changes so stale caches are not reused.
const FIXTURE_VERSION = 'v3';
export const FILM_SECONDS = 90;
export const SEGMENT_SECONDS = 2;
const POOL_SEGMENTS = 15;

export const FILM_FILES = { chapters: 'film-chapters.mp4', mp4: 'film.mp4', mkv: 'film.mkv' };

// The pool is replayed back to back, so its sound must end before the next
// loop's first (encoder priming) frame: whole AAC frames of 1024 samples at
// 48 kHz, one fewer than fit, leave a gap of a few milliseconds, never an overlap.
const POOL_AUDIO_SAMPLES = (Math.floor((POOL_SEGMENTS * SEGMENT_SECONDS * 48000) / 1024) - 1) * 1024;

const POOL_SOURCES = [
  { video: 'testsrc2=size=320x180:rate=25', audio: 'sine=frequency=330:beep_factor=4:sample_rate=48000' },
  { video: 'smptebars=size=320x180:rate=25', audio: 'sine=frequency=550:beep_factor=2:sample_rate=48000' },
];

const SUBTITLES = [
  [1, 5, 'Welcome to the demo film.'],
  [12, 18, 'The main part starts here.'],
  [30, 36, 'Halfway to the half-way mark.'],
  [45, 51, 'Half of the film is behind us.'],
  [70, 76, 'Almost done now.'],
  [80, 88, 'Thanks for watching the credits.'],
];

const CHAPTERS = [
  [0, 12, 'Intro'],
  [12, 45, 'Part One'],
  [45, 80, 'Part Two'],
  [80, FILM_SECONDS, 'Credits'],
];

export function defaultMediaDirectory() {
  const cache = process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache');
  return path.join(cache, 'tavio-demo');
}

function run(ffmpeg, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(ffmpeg, ['-hide_banner', '-loglevel', 'error', '-y', ...args], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let errors = '';
    child.stderr.on('data', (chunk) => {
      errors = (errors + chunk).slice(-4000);
    });
    child.on('error', (error) => reject(new Error(`cannot run ${ffmpeg}: ${error.message}`)));
    child.on('close', (code) =>
      code === 0 ? resolve() : reject(new Error(`${ffmpeg} failed (${code}): ${errors.trim()}`)),
    );
  });
}

// mp4 keeps a track's name in handler_name, Matroska in title; set both.
const TRACK_TAGS = [
  ['a:0', 'eng', 'English'],
  ['a:1', 'swe', 'Svenska'],
  ['s:0', 'eng', 'English'],
].flatMap(([stream, language, name]) => [
  `-metadata:s:${stream}`,
  `language=${language}`,
  `-metadata:s:${stream}`,
  `title=${name}`,
  `-metadata:s:${stream}`,
  `handler_name=${name}`,
]);

const srtTime = (seconds) =>
  `00:${String(Math.floor(seconds / 60)).padStart(2, '0')}:${String(seconds % 60).padStart(2, '0')},000`;

async function makeFilms(ffmpeg, folder) {
  const subtitles = path.join(folder, 'subtitles.srt');
  await writeFile(
    subtitles,
    SUBTITLES.map(([from, to, text], index) => `${index + 1}\n${srtTime(from)} --> ${srtTime(to)}\n${text}\n`).join(
      '\n',
    ),
  );
  const metadata = path.join(folder, 'chapters.txt');
  await writeFile(
    metadata,
    ';FFMETADATA1\ntitle=Demo Film\n' +
      CHAPTERS.map(
        ([from, to, title]) => `[CHAPTER]\nTIMEBASE=1/1000\nSTART=${from * 1000}\nEND=${to * 1000}\ntitle=${title}\n`,
      ).join(''),
  );
  // prettier-ignore
  const sources = [
    '-f', 'lavfi', '-i', `testsrc=size=320x180:rate=24:duration=${FILM_SECONDS}`,
    '-f', 'lavfi', '-i', `sine=frequency=440:sample_rate=48000:duration=${FILM_SECONDS}`,
    '-f', 'lavfi', '-i', `sine=frequency=660:beep_factor=2:sample_rate=48000:duration=${FILM_SECONDS}`,
    '-i', subtitles, '-i', metadata,
    '-map', '0:v', '-map', '1:a', '-map', '2:a', '-map', '3:s', '-map_metadata', '4', '-map_chapters', '4',
    '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '48', '-b:v', '150k', '-pix_fmt', 'yuv420p',
    '-c:a', 'aac', '-b:a', '48k', '-ac', '1',
  ];
  const chaptered = path.join(folder, FILM_FILES.chapters);
  await run(ffmpeg, [...sources, ...TRACK_TAGS, '-c:s', 'mov_text', '-movflags', '+faststart', chaptered]);
  // The other two are remuxes of the same streams without chapters, which costs almost nothing.
  // prettier-ignore
  const remux = ['-i', chaptered, '-map', '0:v', '-map', '0:a', '-map', '0:s', '-map_chapters', '-1',
    ...TRACK_TAGS, '-c', 'copy'];
  await run(ffmpeg, [...remux, '-movflags', '+faststart', path.join(folder, FILM_FILES.mp4)]);
  await run(ffmpeg, [...remux, '-c:s', 'srt', path.join(folder, FILM_FILES.mkv)]);
}

async function makePool(ffmpeg, folder, source) {
  await mkdir(folder, { recursive: true });
  // prettier-ignore
  await run(ffmpeg, [
    '-f', 'lavfi', '-i', source.video, '-f', 'lavfi', '-i', source.audio,
    '-t', String(POOL_SEGMENTS * SEGMENT_SECONDS), '-af', `atrim=end_sample=${POOL_AUDIO_SAMPLES}`,
    '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '50', '-keyint_min', '50', '-sc_threshold', '0',
    '-force_key_frames', `expr:gte(t,n_forced*${SEGMENT_SECONDS})`, '-b:v', '200k', '-pix_fmt', 'yuv420p',
    '-c:a', 'aac', '-b:a', '48k', '-ac', '1',
    '-f', 'hls', '-hls_time', String(SEGMENT_SECONDS), '-hls_list_size', '0',
    '-hls_segment_filename', path.join(folder, 'segment%03d.ts'), path.join(folder, 'index.m3u8'),
  ]);
}

async function loadPool(folder) {
  const names = (await readdir(folder)).filter((name) => /^segment\d{3}\.ts$/.test(name)).sort();
  if (names.length !== POOL_SEGMENTS)
    throw new Error(`${folder}: expected ${POOL_SEGMENTS} segments, found ${names.length}`);
  const segments = [];
  for (const name of names) {
    const data = await readFile(path.join(folder, name));
    segments.push({ data, ...analyseSegment(data) });
  }
  return { segments, startPts: segments[0].firstPts };
}

async function generate(ffmpeg, folder) {
  await mkdir(folder, { recursive: true });
  await makeFilms(ffmpeg, folder);
  for (const [index, source] of POOL_SOURCES.entries())
    await makePool(ffmpeg, path.join(folder, `pool${index}`), source);
  await writeFile(
    path.join(folder, 'ready.json'),
    JSON.stringify({ version: FIXTURE_VERSION, created: new Date().toISOString() }),
  );
}

/**
 * Makes the fixtures under mediaDirectory unless a finished set is there, and
 * loads the live pools. Generation happens in a private folder that is renamed
 * into place, so concurrent starts never see a half-written set.
 * Returns {films: {chapters, mp4, mkv} paths, pools: [{segments, startPts}]}.
 */
export async function prepareMedia({
  mediaDirectory = defaultMediaDirectory(),
  ffmpeg = 'ffmpeg',
  log = () => {},
} = {}) {
  const folder = path.join(mediaDirectory, FIXTURE_VERSION);
  if (!existsSync(path.join(folder, 'ready.json'))) {
    const started = Date.now();
    const scratch = `${folder}.tmp-${process.pid}-${Math.random().toString(36).slice(2)}`;
    try {
      await generate(ffmpeg, scratch);
      await rename(scratch, folder).catch(async (error) => {
        // Another process finished first; its set is as good as ours.
        if (!existsSync(path.join(folder, 'ready.json'))) throw error;
      });
    } finally {
      await rm(scratch, { recursive: true, force: true });
    }
    log(`Demo media generated in ${Date.now() - started} ms: ${folder}`);
  }
  const films = Object.fromEntries(Object.entries(FILM_FILES).map(([key, name]) => [key, path.join(folder, name)]));
  const pools = [];
  for (let index = 0; index < POOL_SOURCES.length; index++)
    pools.push(await loadPool(path.join(folder, `pool${index}`)));
  return { films, pools };
}
