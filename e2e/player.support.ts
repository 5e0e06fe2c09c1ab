// Helpers of the player's end-to-end tests: real input with xdotool where the window stacking
// matters, screen pixels from the X root window, and the engine's time events as the overlay
// hears them.
import { execFileSync, spawnSync } from 'node:child_process';
import type { Page } from 'puppeteer-core';
import { windowIdsOf, type RunningApp } from './support/app';

export interface ScreenRectangle {
  x: number;
  y: number;
  width: number;
  height: number;
}

function display(): string {
  const value = process.env.DISPLAY;
  if (!value) throw new Error('no display');
  return value;
}

function x11(program: string, args: string[]): string {
  return execFileSync(program, args, { env: { ...process.env, DISPLAY: display() }, encoding: 'utf8' });
}

/** The client area of the application's main window on the screen. */
export function mainWindowArea(app: RunningApp): ScreenRectangle {
  for (const id of windowIdsOf(app.child.pid ?? -1, display())) {
    const info = x11('xwininfo', ['-id', id]);
    const name = /xwininfo: Window id: \S+ "(.*)"/.exec(info)?.[1] ?? '';
    if (name !== 'TAVIO') continue;
    const number = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1] ?? NaN);
    return {
      x: number('Absolute upper-left X'),
      y: number('Absolute upper-left Y'),
      width: number('Width'),
      height: number('Height'),
    };
  }
  throw new Error('main window not found');
}

/** A real click at a point of the screen: it lands on whatever window is on top there. */
/** The middle of the video, away from the overlay's bars and the loading layer's spinner. */
export function videoPatch(area: ScreenRectangle): ScreenRectangle {
  return {
    x: area.x + Math.round(area.width * 0.25),
    y: area.y + Math.round(area.height * 0.45),
    width: 60,
    height: 40,
  };
}

export function clickScreen(x: number, y: number, button = 1): void {
  x11('xdotool', ['mousemove', '--sync', String(Math.round(x)), String(Math.round(y)), 'click', String(button)]);
}

/** A real key press, delivered to the window with the keyboard focus. */
export function pressKey(...keys: string[]): void {
  x11('xdotool', ['key', '--clearmodifiers', ...keys]);
}

/** Screen position of an element of a page shown in a window whose client area is `area`. */
export async function elementOnScreen(page: Page, selector: string, area: ScreenRectangle): Promise<ScreenRectangle> {
  const rect = await page.$eval(selector, (node) => {
    const box = node.getBoundingClientRect();
    return { x: box.left, y: box.top, width: box.width, height: box.height };
  });
  return { x: area.x + rect.x, y: area.y + rect.y, width: rect.width, height: rect.height };
}

export async function clickElement(page: Page, selector: string, area: ScreenRectangle): Promise<void> {
  const box = await elementOnScreen(page, selector, area);
  clickScreen(box.x + box.width / 2, box.y + box.height / 2);
}

/** RGB bytes of a rectangle of the screen as the viewer sees it. */
export function screenPixels(rect: ScreenRectangle): Buffer {
  const result = spawnSync(
    'import',
    ['-window', 'root', '-crop', `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '-depth', '8', 'rgb:-'],
    { env: { ...process.env, DISPLAY: display() }, maxBuffer: 64 * 1024 * 1024 },
  );
  if (result.status !== 0) throw new Error(`import failed: ${result.stderr}`);
  return result.stdout;
}

/** Share of pixels (0 to 1) that satisfy the test. */
export function pixelShare(pixels: Buffer, test: (red: number, green: number, blue: number) => boolean): number {
  let matching = 0;
  const count = Math.floor(pixels.length / 3);
  for (let index = 0; index < count; index++) {
    if (test(pixels[index * 3]!, pixels[index * 3 + 1]!, pixels[index * 3 + 2]!)) matching++;
  }
  return count > 0 ? matching / count : 0;
}

export const colourful = (red: number, green: number, blue: number) =>
  Math.max(red, green, blue) - Math.min(red, green, blue) >= 50;

export function saveScreenshot(file: string): void {
  x11('import', ['-window', 'root', file]);
}

export interface TimeEvent {
  pos: number;
  dur: number;
  paused: boolean;
  at: number;
}

type HostWindow = Window & {
  tavio: {
    host: {
      listen(name: string, callback: (payload: unknown) => void): () => void;
      invoke(name: string, args?: unknown): Promise<unknown>;
    };
  };
  playerTimes?: TimeEvent[];
};

/** Starts recording the time events a page hears (once per page load). */
export async function recordTimes(page: Page): Promise<void> {
  await page.evaluate(() => {
    const target = window as unknown as HostWindow;
    if (target.playerTimes) return;
    target.playerTimes = [];
    target.tavio.host.listen('mpv-time', (payload) => {
      target.playerTimes!.push({ ...(payload as TimeEvent), at: Date.now() });
      if (target.playerTimes!.length > 400) target.playerTimes!.splice(0, 200);
    });
  });
}

/**
 * Waits for the player page and the overlay of each new play in turn (not the overlay of the play
 * before, which may still be closing while the player page reloads) and records its time events.
 */
export function playWatcher(appOf: () => RunningApp): () => Promise<{ player: Page; overlay: Page }> {
  let lastOverlay: Page | null = null;
  return async () => {
    const app = appOf();
    const deadline = Date.now() + 30_000;
    for (;;) {
      try {
        const player = await app.page('player', 5_000);
        const overlay = await app.page('pctl', 5_000);
        if (overlay !== lastOverlay && !overlay.isClosed()) {
          await recordTimes(overlay);
          lastOverlay = overlay;
          return { player, overlay };
        }
      } catch (error) {
        if (Date.now() > deadline) throw error;
      }
      if (Date.now() > deadline) throw new Error('no new overlay');
      await new Promise((wake) => setTimeout(wake, 100));
    }
  };
}

export async function latestTime(page: Page): Promise<TimeEvent | null> {
  return page.evaluate(() => (window as unknown as HostWindow).playerTimes?.at(-1) ?? null);
}

/** Waits until a recorded time event satisfies the test; answers it. */
export async function waitForTime(
  page: Page,
  test: (event: TimeEvent) => boolean,
  timeoutMs = 20_000,
): Promise<TimeEvent> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const event = await latestTime(page);
    if (event && test(event)) return event;
    await new Promise((wake) => setTimeout(wake, 100));
  }
  throw new Error(`no matching time event; last: ${JSON.stringify(await latestTime(page))}`);
}

/** Runs a host command from a page, as the page itself would. */
export async function hostCommand(page: Page, name: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return page.evaluate(
    (commandName, commandArgs) => (window as unknown as HostWindow).tavio.host.invoke(commandName, commandArgs),
    name,
    args,
  );
}

export async function waitUntil(
  check: () => Promise<boolean> | boolean,
  timeoutMs = 20_000,
  what = 'condition',
): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((wake) => setTimeout(wake, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}
