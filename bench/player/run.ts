// Click-to-first-frame and zapping memory of the player. Run with: npx vite-node bench/player/run.ts
// (build the tavio, bench_frame_watch and bench_bare_player targets first; set BUILD_DIR when the
// build folder is not build/dev).
//
// First frame: from the real click on a card of the browse screen until the picture is on screen,
// for a live HLS channel and a film of the demo provider, measured by a watcher that reads the
// screen. The baseline is a bare libmpv program with the application's engine options creating an
// engine and loading the same address into its own window of the same size, measured by the same
// watcher on the same clock. Memory: the application's processes after 5 and after 50 zaps
// (back, next channel).
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import type { Page } from 'puppeteer-core';
import { ROOT, launchApp, type RunningApp } from '../../e2e/support/app';
import { ensureDisplay } from '../../e2e/support/display';
import {
  clickScreen,
  elementOnScreen,
  mainWindowArea,
  videoPatch,
  type ScreenRectangle,
} from '../../e2e/player.support';
import { startDemoProvider, type DemoProvider } from '../../e2e/support/demoProvider';

const RUNS = Number(process.env.RUNS ?? 7);
const ZAPS = Number(process.env.ZAPS ?? 50);
const BUILD = process.env.BUILD_DIR ?? join(ROOT, 'build/dev');
const nowNs = () => process.hrtime.bigint();
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;
const pause = (ms: number) => new Promise((wake) => setTimeout(wake, ms));

/** The screen watcher: lines "<ns> dark|colour|mixed" as the patch changes. */
class Watcher {
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly lines: Array<{ at: bigint; shade: string; colour: number[] }> = [];
  readonly ready: Promise<void>;

  constructor(patch: ScreenRectangle) {
    this.child = spawn(join(BUILD, 'bench/player/bench_frame_watch'), [
      String(patch.x),
      String(patch.y),
      String(patch.width),
      String(patch.height),
    ]);
    const reader = createInterface({ input: this.child.stdout });
    this.ready = new Promise((resolve) =>
      reader.on('line', (line) => {
        if (line === 'ready') return resolve();
        const [at, shade, ...colour] = line.split(' ');
        this.lines.push({ at: BigInt(at!), shade: shade!, colour: colour.map(Number) });
      }),
    );
  }

  /** The mean colour of the patch now (the last one reported). */
  current(): number[] {
    return this.lines.at(-1)?.colour ?? [];
  }

  /**
   * Time of the first colourful picture after `since`. With `unlike`, the picture that was on screen
   * before (the browse screen may be colourful where the patch lies): the picture must differ from
   * it, since the video may now appear before the player page does.
   */
  async firstPicture(since: bigint, unlike: number[] | null, timeoutMs = 20_000): Promise<number> {
    const deadline = Date.now() + timeoutMs;
    const far = (colour: number[]) =>
      unlike === null || colour.some((value, index) => Math.abs(value - (unlike[index] ?? 0)) > 40);
    while (Date.now() < deadline) {
      for (const line of this.lines) {
        if (line.at < since) continue;
        if (line.shade === 'colour' && far(line.colour)) return Number(line.at - since) / 1e6;
      }
      await pause(5);
    }
    throw new Error('no picture on screen');
  }

  stop(): void {
    this.child.kill();
  }
}

async function bareRuns(
  area: ScreenRectangle,
  home: string,
  urls: Record<string, string>,
  results: Record<string, number[]>,
) {
  const bare = spawn(
    join(BUILD, 'bench/player/bench_bare_player'),
    [`${area.width}x${area.height}+${area.x}+${area.y}`],
    {
      env: { ...process.env, HOME: home },
    },
  );
  const reader = createInterface({ input: bare.stdout });
  const waiting: Array<(line: string) => void> = [];
  reader.on('line', (line) => waiting.shift()?.(line));
  const send = (command: string) => {
    const answer = new Promise<string>((resolve) => waiting.push(resolve));
    bare.stdin.write(`${command}\n`);
    return answer;
  };
  const watcher = new Watcher(videoPatch(area));
  await watcher.ready;
  try {
    for (const [kind, url] of Object.entries(urls)) {
      const startLine = await send(`play ${url}`);
      await new Promise<string>((resolve) => waiting.push(resolve));
      const started = BigInt(startLine.split(' ')[1]!);
      results[kind]!.push(await watcher.firstPicture(started, null));
      await pause(1500);
      await send('stop');
      await pause(500);
    }
  } finally {
    watcher.stop();
    bare.stdin.end();
    bare.kill();
  }
}

/** The bare program's memory after 5 and after `zaps` engine lives of `url`, in KiB. */
async function bareZapMemory(area: ScreenRectangle, home: string, url: string, zaps: number) {
  const bare = spawn(
    join(BUILD, 'bench/player/bench_bare_player'),
    [`${area.width}x${area.height}+${area.x}+${area.y}`],
    {
      env: { ...process.env, HOME: home },
    },
  );
  const reader = createInterface({ input: bare.stdout });
  let waiting: ((line: string) => void) | null = null;
  reader.on('line', (line) => {
    if (line === 'done') waiting?.(line);
  });
  const send = (command: string) =>
    new Promise<string>((resolve) => {
      waiting = resolve;
      bare.stdin.write(`${command}\n`);
    });
  let afterFive = 0;
  try {
    for (let index = 0; index < zaps; index++) {
      await send(`play ${url}`);
      await pause(1500);
      await send('stop');
      await pause(400);
      if (index === 4) afterFive = memoryKiB(bare.pid!);
    }
    return { afterFive, afterAll: memoryKiB(bare.pid!) };
  } finally {
    bare.stdin.end();
    bare.kill();
  }
}

async function openBrowse(page: Page, provider: DemoProvider, section: string, category: string) {
  if (!page.url().startsWith('app://')) await page.goto('app://tavio/index');
  await page.evaluate(
    (values) => {
      localStorage.clear();
      sessionStorage.clear();
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    },
    {
      iptv_url: provider.url,
      iptv_user: provider.user,
      iptv_pass: provider.pass,
      nav_section: section,
      [`nav_cat_${section}`]: category,
    },
  );
  await page.goto('app://tavio/browse');
  await page.waitForSelector('.grid .card');
  await pause(800);
}

async function waitForBrowse(app: RunningApp, page: Page) {
  const deadline = Date.now() + 20_000;
  while (!page.url().endsWith('/browse')) {
    if (Date.now() > deadline) throw new Error('did not return to the browse screen');
    await pause(20);
  }
  await page.waitForSelector('.grid .card');
  await app.page('browse');
}

/** Click the card and time the first picture; then back to the browse screen. */
async function zap(app: RunningApp, page: Page, area: ScreenRectangle, watcher: Watcher, card: number) {
  const box = await elementOnScreen(page, `.grid .card:nth-child(${card}) .card-image`, area);
  const logBefore = app.log().length;
  const before = watcher.current();
  const clickedWall = Date.now();
  const clicked = nowNs();
  clickScreen(box.x + box.width / 2, box.y + box.height / 2);
  const firstFrameMs = await watcher.firstPicture(clicked, before);
  if (process.env.TIMELINE) {
    const day = new Date(clickedWall);
    const midnight = Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate());
    for (const line of app.log().slice(logBefore).split('\n')) {
      const match = /^(\d\d):(\d\d):(\d\d)\.(\d{3}) (.*)$/.exec(line);
      if (!match) continue;
      const [, h, m, sec, ms, text] = match;
      const at = midnight + ((Number(h) * 60 + Number(m)) * 60 + Number(sec)) * 1000 + Number(ms);
      console.log(`  +${at - clickedWall} ms ${text}`);
    }
    console.log(`  +${firstFrameMs.toFixed(0)} ms first frame on screen`);
    const player = await app.page('player');
    const timing = await player.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming;
      return {
        origin: performance.timeOrigin,
        responseEnd: nav.responseEnd,
        domInteractive: nav.domInteractive,
        dcl: nav.domContentLoadedEventStart,
        marks: performance.getEntriesByType('mark').map((mark) => [mark.name, mark.startTime]),
      };
    });
    const base = timing.origin - clickedWall;
    console.log(
      `  navigation start +${base.toFixed(0)}, response end +${(base + timing.responseEnd).toFixed(0)}, ` +
        `interactive +${(base + timing.domInteractive).toFixed(0)}, DOMContentLoaded +${(base + timing.dcl).toFixed(0)}`,
      timing.marks.map(([name, at]) => `${name} +${(base + (at as number)).toFixed(0)}`).join(', '),
    );
  }
  await pause(700);
  const overlay = await app.page('pctl', 20_000);
  const back = await elementOnScreen(overlay, '.pctl-back', area);
  clickScreen(back.x + back.width / 2, back.y + back.height / 2);
  await waitForBrowse(app, page);
  await pause(400);
  return firstFrameMs;
}

/** Proportional set size of the application and every process it started, in KiB. */
function memoryKiB(rootPid: number, detail: string[] = []): number {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${entry}/status`, 'utf8'))?.[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const pending = [rootPid];
  while (pending.length > 0) {
    const pid = pending.pop()!;
    try {
      const kib = Number(/Pss:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
      total += kib;
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      const type = command.find((part) => part.startsWith('--type='))?.slice(7) ?? 'main';
      detail.push(`${pid} ${type} ${(kib / 1024).toFixed(0)} MiB`);
    } catch {
      // gone meanwhile
    }
    pending.push(...(children.get(pid) ?? []));
  }
  return total;
}

/** Memory over ZAPS zaps between channels (back, next card), against the bare program. */
async function zapping(watcher: Watcher): Promise<void> {
  await openBrowse(page, provider, 'live', String(channel.category_id));
  const cards = await page.$$eval(
    '.grid .card',
    (nodes) => nodes.filter((node) => node.getBoundingClientRect().bottom < window.innerHeight).length,
  );
  let afterFive = 0;
  for (let index = 0; index < ZAPS; index++) {
    await zap(app, page, area, watcher, (index % Math.max(1, cards)) + 1);
    if (index === 4) {
      const detail: string[] = [];
      afterFive = memoryKiB(app.child.pid!, detail);
      if (process.env.DETAIL) console.log(detail.join('\n'));
    }
  }
  const detail: string[] = [];
  const afterAll = memoryKiB(app.child.pid!, detail);
  if (process.env.DETAIL) console.log(detail.join('\n'));
  console.log(
    `memory after 5 zaps ${(afterFive / 1024).toFixed(0)} MiB, after ${ZAPS} zaps ${(afterAll / 1024).toFixed(0)} MiB, ratio ${(afterAll / afterFive).toFixed(3)}`,
  );
  // The engine is created and torn down once per play; the bare program doing only that shows
  // how much of the growth belongs to the engine library and its video output.
  await page.goto('about:blank');
  spawn('xdotool', ['search', '--pid', String(app.child.pid), 'windowminimize', '%@']);
  await pause(1000);
  const baseline = await bareZapMemory(area, home, urls.live, ZAPS);
  console.log(
    `bare libmpv, one engine per play: after 5 ${(baseline.afterFive / 1024).toFixed(0)} MiB, after ${ZAPS} ${(baseline.afterAll / 1024).toFixed(0)} MiB, ratio ${(baseline.afterAll / baseline.afterFive).toFixed(3)}; ` +
      `growth per play: app ${((afterAll - afterFive) / (ZAPS - 5) / 1024).toFixed(2)} MiB, bare ${((baseline.afterAll - baseline.afterFive) / (ZAPS - 5) / 1024).toFixed(2)} MiB`,
  );
}

ensureDisplay();
const provider = await startDemoProvider({ port: 0 });
const api = async (action: string) =>
  (await (
    await fetch(`${provider.url}/player_api.php?username=${provider.user}&password=${provider.pass}&action=${action}`)
  ).json()) as Array<Record<string, string | number>>;
const channel = (await api('get_live_streams'))[0]!;
const film = (await api('get_vod_streams'))[1]!;
const urls = {
  live: `${provider.url}/live/${provider.user}/${provider.pass}/${channel.stream_id}.m3u8`,
  film: `${provider.url}/movie/${provider.user}/${provider.pass}/${film.stream_id}.${film.container_extension}`,
};

process.env.TAVIO_EXECUTABLE ??= join(BUILD, 'host/app/tavio');
// Machines without a sound card: a null output keeps audio tracks in play for both programs alike.
const home = mkdtempSync(join(tmpdir(), 'tavio-bench-home-'));
writeFileSync(join(home, '.asoundrc'), 'pcm.!default { type null }\n');
const app = await launchApp({ home });
const page = await app.page('index');
const area = mainWindowArea(app);
const bare: Record<string, number[]> = { live: [], film: [] };
const ours: Record<string, number[]> = { live: [], film: [] };
try {
  const watcher = new Watcher(videoPatch(area));
  await watcher.ready;
  for (let run = 0; run < RUNS; run++) {
    console.log(`run ${run + 1} of ${RUNS}`);
    await openBrowse(page, provider, 'live', String(channel.category_id));
    ours.live.push(await zap(app, page, area, watcher, 1));
    await openBrowse(page, provider, 'vod', String(film.category_id));
    ours.film.push(await zap(app, page, area, watcher, 2));
  }
  // The baseline draws where the application's window is; keep the application out of sight.
  await page.goto('about:blank');
  spawn('xdotool', ['search', '--pid', String(app.child.pid), 'windowminimize', '%@']);
  await pause(1000);
  for (let run = 0; run < RUNS; run++) await bareRuns(area, home, urls, bare);
  spawn('xdotool', ['search', '--pid', String(app.child.pid), 'windowactivate', '%@']);
  await pause(1000);

  for (const kind of ['live', 'film'] as const) {
    const measured = median(ours[kind].slice(1));
    const baseline = median(bare[kind].slice(1));
    console.log(
      `click to first frame, ${kind}: app ${measured.toFixed(0)} ms, bare libmpv ${baseline.toFixed(0)} ms, ` +
        `difference ${(measured - baseline).toFixed(0)} ms, ratio ${(measured / baseline).toFixed(2)}x (median of ${RUNS - 1} after one warm-up)`,
    );
  }

  if (ZAPS >= 5) await zapping(watcher);
  watcher.stop();
} finally {
  await app.kill();
  await provider.close();
}
process.exit(0);
