// Diagnostic: where the app's memory goes after "Load M3U link", by process and by kind of
// memory. This web engine build crashes its host on a memory dump through tracing
// (Tracing.requestMemoryDump) and records none on a periodic trigger, so the accounts come from
// outside: each process's mappings (/proc/<pid>/smaps) split into file pages (library code and
// data touched, fonts, .pak), shared memory, the C heap, and anonymous reservations by size (the
// 4 GiB cages of the script heap and of the DOM's collected heap, the partition allocator's
// pools of 8 GiB and more, the rest);
// Pss and Private beside Rss; each page's script heap (used of committed); and with GDB=1 the C
// heap's own totals in the host (glibc malloc_stats through gdb: in use against held from the
// system; a renderer does not survive the call).
// Readings: the idle sign-in screen; the browse screen with a 2,000-entry playlist; with a
// 100,000-entry one 2 s and 30 s after the first cards. Each playlist in a fresh app.
// Run with: npx vite-node bench/transfers/memoryBreakdown.ts   (source scripts/display first;
// TAVIO_EXECUTABLE picks the executable; ROUNDS=n repeats the whole set, medians printed;
// COLLECT=1 see below.)
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { launchApp, type RunningApp } from '../../e2e/support/app';
import { ensureDisplay } from '../../e2e/support/display';
import { processKind, residentOfTree } from './appProcesses';
import { playlist, scriptHeapUsage, signInToFirstCards } from './m3uSignIn';

const ROUNDS = Number(process.env.ROUNDS ?? 1);
const GDB = process.env.GDB === '1';
// COLLECT=1: after the +2 s reading, one more after a collection forced in the browse page, in
// place of the +30 s one.
const COLLECT = process.env.COLLECT === '1';
// SIZES=tiny or SIZES=large reads one playlist alone.
const SIZES = (process.env.SIZES ?? 'tiny,large').split(',') as Array<'tiny' | 'large'>;
const MIB = 1048576;
const GIB = 1n << 30n;
const sleep = (ms: number) => new Promise((settle) => setTimeout(settle, ms));

/** One process kind's figures at one reading, by name, in bytes (several processes summed). */
type Figures = Map<string, number>;
/** One reading: each process kind's figures. */
type Reading = Map<string, Figures>;

function add(figures: Figures, name: string, bytes: number): void {
  figures.set(name, (figures.get(name) ?? 0) + bytes);
}

interface Mapping {
  start: bigint;
  end: bigint;
  path: string;
  fields: Map<string, number>;
}

function readMappings(pid: number): Mapping[] {
  let text: string;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return [];
  }
  const result: Mapping[] = [];
  for (const line of text.split('\n')) {
    const header = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (header) {
      result.push({
        start: BigInt(`0x${header[1]}`),
        end: BigInt(`0x${header[2]}`),
        path: header[3] ?? '',
        fields: new Map(),
      });
      continue;
    }
    const field = /^(\w+):\s+(\d+) kB/.exec(line);
    if (field && result.length) result[result.length - 1]!.fields.set(field[1]!, Number(field[2]) * 1024);
  }
  return result;
}

/** What a named mapping is. */
function namedKind(path: string): string {
  if (path === '[heap]') return 'anon: C heap main arena';
  if (path.startsWith('[')) return `anon: ${path}`;
  if (path.startsWith('/memfd:') || path.startsWith('/dev/shm') || path.startsWith('/SYSV')) return 'shared memory';
  if (/\.so(\.|$)/.test(path) || path.endsWith('/tavio') || path.endsWith('/QtWebEngineProcess')) {
    return 'file: libraries and executables';
  }
  return 'file: other (fonts, .pak, …)';
}

/** Whose an anonymous reservation is, by its size. */
function reservationKind(size: bigint): string {
  if (size >= 8n * GIB) return 'anon: pools of 8 GiB+ (partition allocator)';
  if (size >= 3n * GIB) return 'anon: 4 GiB cages (script heap, DOM heap)';
  if (size >= 64n * 1048576n) return 'anon: reservations of 64 MiB+ (C heap arenas, code)';
  return 'anon: smaller mappings (large C blocks, stacks)';
}

/**
 * Resident bytes of one process by kind of memory. Anonymous mappings next to each other are
 * one reservation (committed parts split it); its size tells whose it is.
 */
function mappings(pid: number, into: Figures): void {
  const all = readMappings(pid);
  for (let index = 0; index < all.length;) {
    const first = all[index]!;
    let last = index;
    let kind: string;
    if (first.path === '') {
      while (last + 1 < all.length && all[last + 1]!.path === '' && all[last + 1]!.start === all[last]!.end) last++;
      kind = reservationKind(all[last]!.end - first.start);
    } else {
      kind = namedKind(first.path);
    }
    for (let at = index; at <= last; at++) {
      const fields = all[at]!.fields;
      add(into, `rss ${kind}`, fields.get('Rss') ?? 0);
      for (const name of [
        'Pss',
        'Private_Dirty',
        'Private_Clean',
        'Shared_Clean',
        'Shared_Dirty',
        'Anonymous',
        'LazyFree',
      ]) {
        add(into, `(all) ${name}`, fields.get(name) ?? 0);
      }
    }
    index = last + 1;
  }
}

/**
 * The C heap's totals of a process (glibc malloc_stats, printed on the process's error output,
 * called through gdb): held from the system and in use, in bytes.
 */
async function mallocTotals(app: RunningApp, pid: number): Promise<{ inUse: number; system: number } | null> {
  let said = '';
  const listen = (chunk: Buffer) => (said += chunk.toString('utf8'));
  app.child.stderr?.on('data', listen);
  // gdb's own exit status tells nothing here (it reports the detach); the printed totals do.
  spawnSync('gdb', ['-p', String(pid), '-batch', '-nx', '-ex', 'call (void) malloc_stats()'], {
    stdio: 'ignore',
    timeout: 60_000,
  });
  await sleep(300);
  app.child.stderr?.off('data', listen);
  const totals = /Total \(incl\. mmap\):\s*system bytes\s*=\s*(\d+)\s*in use bytes\s*=\s*(\d+)/.exec(said);
  return totals ? { system: Number(totals[1]), inUse: Number(totals[2]) } : null;
}

/** Every figure of every process of the app now, by process kind. */
async function reading(app: RunningApp): Promise<Reading> {
  const hostPid = app.child.pid ?? 0;
  const result: Reading = new Map();
  for (const [pid, bytes] of residentOfTree(hostPid)) {
    const kind = processKind(pid, hostPid);
    const figures = result.get(kind) ?? new Map<string, number>();
    add(figures, 'RSS', bytes);
    mappings(pid, figures);
    if (GDB && kind === 'host') {
      const totals = await mallocTotals(app, pid);
      if (totals) {
        add(figures, 'C heap: held from the system', totals.system);
        add(figures, 'C heap: in use', totals.inUse);
      }
    }
    result.set(kind, figures);
  }
  const pages = result.get('renderer') ?? new Map<string, number>();
  for (const page of await app.browser.pages()) {
    if (!page.url().startsWith('app://')) continue;
    const usage = await scriptHeapUsage(page);
    add(pages, 'script heap (pages): committed', usage.totalSize);
    add(pages, 'script heap (pages): used', usage.usedSize);
  }
  result.set('renderer', pages);
  return result;
}

ensureDisplay();
const playlists = { tiny: playlist(2_000), large: playlist(100_000) };
const server = createServer((request, response) => {
  response.setHeader('content-type', 'audio/x-mpegurl');
  response.end(request.url === '/tiny.m3u' ? playlists.tiny : playlists.large);
});
await new Promise<void>((listening) => server.listen(0, '127.0.0.1', listening));
const address = server.address();
const origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;

/** Readings in order, each one's label; all rounds' readings of a label kept to take medians. */
const readings = new Map<string, Reading[]>();
const keep = (label: string, value: Reading) => readings.set(label, [...(readings.get(label) ?? []), value]);

try {
  for (let round = 0; round < ROUNDS; round++) {
    for (const size of SIZES) {
      const app = await launchApp({ startTimeoutMs: 120_000 });
      try {
        await app.page('index');
        await sleep(2000);
        keep(`idle (${size} run)`, await reading(app));
        const { browse } = await signInToFirstCards(app, `${origin}/${size}.m3u`);
        const cardsAt = performance.now();
        await sleep(2000);
        keep(`${size} +2 s`, await reading(app));
        if (COLLECT) {
          // What of the +2 s reading is garbage: the same once the page's collector has run.
          await (await browse.createCDPSession()).send('HeapProfiler.collectGarbage');
          await sleep(1000);
          keep(`${size} +2 s collected`, await reading(app));
        } else if (size === 'large') {
          await sleep(30_000 - (performance.now() - cardsAt));
          keep(`${size} +30 s`, await reading(app));
        }
      } finally {
        await app.kill();
      }
    }
  }
} finally {
  server.close();
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;
const labels = [...readings.keys()];
const kinds = [...new Set(labels.flatMap((label) => readings.get(label)!.flatMap((value) => [...value.keys()])))];
for (const kind of kinds) {
  const names = new Set<string>();
  for (const label of labels)
    for (const value of readings.get(label)!) for (const name of value.get(kind)?.keys() ?? []) names.add(name);
  const rows = [...names].sort();
  const cell = (label: string, name: string) =>
    median(readings.get(label)!.map((value) => value.get(kind)?.get(name) ?? 0)) / MIB;
  const shown = rows.filter((name) => labels.some((label) => cell(label, name) >= 0.2));
  if (!shown.length) continue;
  console.log(`\n${kind} (MiB, median of ${ROUNDS})`);
  console.log(['account'.padEnd(46), ...labels.map((label) => label.padStart(16))].join(''));
  for (const name of shown) {
    console.log([name.padEnd(46), ...labels.map((label) => cell(label, name).toFixed(1).padStart(16))].join(''));
  }
}
process.exit(0);
