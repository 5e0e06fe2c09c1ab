#!/usr/bin/env node
// M3U reading speed and memory: the app's reader against iptv-playlist-parser and m3u8-parser and
// against the app's own reader as it was at an earlier commit, all in this process on the same text. Playlists of 100k and 1M entries come from the shared
// generator (cached in the temporary folder). Prints times, ratios against the baselines, the
// 1M / 100k scaling and the heap the parse result keeps.
//
// Times are the process's CPU time for one parse (garbage collection included, on the main
// thread), which other jobs on a shared machine do not inflate; wall-clock times are printed too.
//
// The earlier reader (`--against`, a commit; "none" to skip it) is the budget for changes to the
// reader: its ratio is printed for each size.
//
//   node bench/m3u/run.mjs [--rounds N] [--sizes 100000,1000000] [--against COMMIT] [--only a,b]
import { build } from 'esbuild';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

if (typeof globalThis.gc !== 'function') {
  // Heap figures need explicit collections: run again with them exposed. Collection on the main
  // thread only, so that CPU time is the parser's own work on a machine shared with other jobs.
  const child = spawnSync(
    process.execPath,
    ['--expose-gc', '--single-threaded-gc', ...process.execArgv, ...process.argv.slice(1)],
    { stdio: 'inherit' },
  );
  process.exit(child.status ?? 1);
}

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const argument = (name, fallback) => {
  const index = process.argv.indexOf(name);
  return index > 0 ? process.argv[index + 1] : fallback;
};
const rounds = Number(argument('--rounds', '5'));
const sizes = argument('--sizes', '100000,1000000').split(',').map(Number);
// The reader before request headers, catch-up attributes and quoted commas were read.
const against = argument('--against', '78cb81e');
const only = argument('--only', '');
const generator = process.env.GEN_M3U ?? resolve(root, '../shared/bench/gen_m3u.py');
const work = join(tmpdir(), 'tavio-bench-m3u');
mkdirSync(work, { recursive: true });

// The app's reader, bundled from its TypeScript source.
const readerFile = join(work, 'reader.mjs');
await build({
  entryPoints: [resolve(root, 'ui/src/provider/m3u.ts')],
  outfile: readerFile,
  bundle: true,
  format: 'esm',
  platform: 'neutral',
  logLevel: 'warning',
});
const { parseM3U } = await import(`${pathToFileURL(readerFile).href}?${Date.now()}`);

/** The reader as it was at `commit`, bundled from its source there, or null when git can't show it. */
async function earlierReader(commit) {
  if (commit === 'none') return null;
  const source = join(work, `earlier-${commit}`);
  const listed = spawnSync('git', ['-C', root, 'archive', '--format=tar', commit, 'ui/src'], {
    maxBuffer: 1 << 28,
    encoding: 'buffer',
  });
  if (listed.status !== 0) {
    console.log(`(no earlier reader: git archive ${commit} failed)`);
    return null;
  }
  mkdirSync(source, { recursive: true });
  const unpacked = spawnSync('tar', ['-x', '-C', source], { input: listed.stdout });
  if (unpacked.status !== 0) throw new Error(`tar failed: ${unpacked.stderr}`);
  const outfile = join(work, `earlier-${commit}.mjs`);
  await build({
    entryPoints: [join(source, 'ui/src/provider/m3u.ts')],
    outfile,
    bundle: true,
    format: 'esm',
    platform: 'neutral',
    logLevel: 'warning',
  });
  return (await import(`${pathToFileURL(outfile).href}?${Date.now()}`)).parseM3U;
}
const earlierParseM3U = await earlierReader(against);
const earlierName = `tavio@${against}`;
const require = createRequire(join(root, 'package.json'));
const iptvPlaylistParser = require('iptv-playlist-parser');
const { Parser: M3u8Parser } = require('m3u8-parser');

const allParsers = {
  tavio: (text) => parseM3U(text).all.length,
  ...(earlierParseM3U === null ? {} : { [earlierName]: (text) => earlierParseM3U(text).all.length }),
  'iptv-playlist-parser': (text) => iptvPlaylistParser.parse(text).items.length,
  'm3u8-parser': (text) => {
    const parser = new M3u8Parser();
    parser.push(text);
    parser.end();
    return parser.manifest.segments.length;
  },
};
const parsers =
  only === ''
    ? allParsers
    : Object.fromEntries(
        Object.entries(allParsers).filter(([name]) => name === 'tavio' || only.split(',').includes(name)),
      );

function playlist(entries) {
  const file = join(work, `playlist-${entries}.m3u`);
  if (!existsSync(file)) {
    const made = spawnSync('python3', [generator, String(entries)], { maxBuffer: 1 << 30, encoding: 'buffer' });
    if (made.status !== 0) throw new Error(`generator failed: ${made.stderr}`);
    writeFileSync(file, made.stdout);
  }
  return file;
}

const megabytes = (bytes) => (bytes / 1048576).toFixed(1);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function collect() {
  for (let pass = 0; pass < 3; pass++) globalThis.gc();
}

/** Heap kept by the result of one parse: with the text still held, and with only the result held. */
function retainedHeap(parse, file) {
  collect();
  const empty = process.memoryUsage().heapUsed;
  const held = { text: readFileSync(file, 'utf8'), result: null };
  collect();
  const withText = process.memoryUsage().heapUsed;
  // The text is passed inside `held`: an argument left in this frame's registers would keep it
  // alive through the collections below, counting it as kept by the result.
  held.result = keepResult(parse, held);
  collect();
  const afterParse = process.memoryUsage().heapUsed;
  held.text = null;
  collect();
  const resultOnly = process.memoryUsage().heapUsed;
  held.result = null;
  return { beyondText: afterParse - withText, resultOnly: resultOnly - empty };
}

function keepResult(parse, held) {
  const text = held.text;
  if (parse === parsers.tavio) return parseM3U(text);
  if (parse === parsers[earlierName]) return earlierParseM3U(text);
  if (parse === parsers['iptv-playlist-parser']) return iptvPlaylistParser.parse(text);
  const parser = new M3u8Parser();
  parser.push(text);
  parser.end();
  return parser.manifest;
}

const times = {};
for (const entries of sizes) {
  const file = playlist(entries);
  const bytes = statSync(file).size;
  const text = readFileSync(file, 'utf8');
  const roundsHere = entries >= 1_000_000 ? Math.max(3, Math.ceil(rounds / 2)) : rounds;
  console.log(`\n${entries.toLocaleString('en')} entries, ${megabytes(bytes)} MB, ${roundsHere} rounds`);
  console.log(
    `  ${'parser'.padEnd(22)} ${'cpu median'.padStart(10)} ${'cpu min'.padStart(8)} ${'wall median'.padStart(11)}`,
  );
  const samples = Object.fromEntries(Object.keys(parsers).map((name) => [name, { cpu: [], wall: [] }]));
  for (const parse of Object.values(parsers)) parse(text); // warm-up
  for (let round = 0; round < roundsHere; round++) {
    // Interleaved, so load from other processes falls on every parser alike, and in a turning
    // order, so none always runs first after the warm-up or right after a given other one.
    const order = Object.entries(parsers);
    for (const [name, parse] of [...order.slice(round % order.length), ...order.slice(0, round % order.length)]) {
      collect();
      const cpuStart = process.cpuUsage();
      const start = performance.now();
      const count = parse(text);
      const wall = performance.now() - start;
      const cpu = process.cpuUsage(cpuStart);
      samples[name].cpu.push((cpu.user + cpu.system) / 1000);
      samples[name].wall.push(wall);
      if (count < entries * 0.99) throw new Error(`${name} found ${count} of ${entries} entries`);
    }
  }
  times[entries] = {};
  for (const [name, { cpu, wall }] of Object.entries(samples)) {
    times[entries][name] = median(cpu);
    console.log(
      `  ${name.padEnd(22)} ${median(cpu).toFixed(0).padStart(7)} ms ${Math.min(...cpu)
        .toFixed(0)
        .padStart(5)} ms ` + `${median(wall).toFixed(0).padStart(8)} ms`,
    );
  }
  const ours = times[entries].tavio;
  const ratio = (name) => (times[entries][name] / ours).toFixed(2);
  if (times[entries]['iptv-playlist-parser'] !== undefined && times[entries]['m3u8-parser'] !== undefined) {
    console.log(
      `  speed-up (cpu medians): ${ratio('iptv-playlist-parser')}x vs iptv-playlist-parser (target >= 4), ` +
        `${ratio('m3u8-parser')}x vs m3u8-parser (target >= 1.5)`,
    );
  }
  if (times[entries][earlierName] !== undefined) {
    // Each round runs both readers back to back: the median of the per-round ratios cancels most
    // of the drift from other jobs.
    const perRound = samples.tavio.cpu.map((cpu, round) => cpu / samples[earlierName].cpu[round]);
    const change = (value) => `${value >= 1 ? '+' : ''}${((value - 1) * 100).toFixed(1)} %`;
    console.log(
      `  against ${earlierName}: ${change(ours / times[entries][earlierName])} (cpu medians), ` +
        `${change(median(perRound))} (median of per-round ratios; budget <= +10 %)`,
    );
  }
  for (const [name, parse] of Object.entries(parsers)) {
    const heap = retainedHeap(parse, file);
    console.log(
      `  retained heap ${name.padEnd(22)} result alone ${megabytes(heap.resultOnly).padStart(6)} MB ` +
        `(${(heap.resultOnly / bytes).toFixed(2)}x file${name === 'tavio' ? ', target <= 2x' : ''}), ` +
        `added while the text is held ${megabytes(heap.beyondText).padStart(6)} MB (${(heap.beyondText / bytes).toFixed(2)}x)`,
    );
  }
}

if (times[100000] && times[1000000]) {
  const scaling = (name) => (times[1000000][name] / times[100000][name]).toFixed(2);
  console.log(
    `\nscaling 1M / 100k: ${scaling('tavio')}x (target <= 12); ` +
      Object.keys(parsers)
        .filter((name) => name !== 'tavio')
        .map((name) => `${name} ${scaling(name)}x`)
        .join(', '),
  );
}
