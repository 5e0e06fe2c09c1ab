// The media engine and the controls window inside the real application: the bridge wiring,
// the window events and the exit path.
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'puppeteer-core';
import { afterEach, describe, expect, it } from 'vitest';
import { launchApp, type RunningApp } from './support/app';

type HostWindow = Window & {
  tavio: {
    host: {
      invoke(name: string, args?: unknown): Promise<unknown>;
      listen(name: string, callback: (payload: unknown) => void): () => void;
    };
  };
};

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.kill();
  app = undefined;
});

function makeClip(): string {
  const file = join(mkdtempSync(join(tmpdir(), 'tavio-media-')), 'clip.mkv');
  execFileSync('ffmpeg', [
    ...['-v', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x180:rate=25:duration=3'],
    ...['-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', file],
  ]);
  return file;
}

async function invoke(page: Page, name: string, args?: unknown): Promise<unknown> {
  return page.evaluate(
    (command, commandArgs) =>
      (window as unknown as HostWindow).tavio.host.invoke(command, commandArgs).then(
        (result) => ({ result }),
        (error: Error) => ({ error: error.message }),
      ),
    name,
    args,
  );
}

async function waitForLog(target: RunningApp, text: string): Promise<void> {
  const deadline = Date.now() + 15_000;
  while (!target.log().includes(text)) {
    if (Date.now() > deadline) throw new Error(`log never showed ${text}`);
    await new Promise((wake) => setTimeout(wake, 100));
  }
}

describe('media engine and controls window in the application', () => {
  it('plays under the controls window and tears the engine down on close', async () => {
    app = await launchApp();
    const page = await app.page('index');
    await page.evaluate(() => {
      const store = window as unknown as { heard: string[] } & HostWindow;
      store.heard = [];
      for (const name of ['mpv-error', 'mpv-tracks']) {
        store.tavio.host.listen(name, () => store.heard.push(name));
      }
    });

    expect(await invoke(page, 'mpv_load', { url: '/nonexistent/clip.mkv' })).toEqual({ result: null });
    await page.waitForFunction(() => (window as unknown as { heard: string[] }).heard.includes('mpv-error'));

    expect(await invoke(page, 'mpv_load', { url: makeClip(), startAt: 1 })).toEqual({ result: null });
    await waitForLog(app, '[mpv] video child shown at FILE_LOADED');
    expect(app.log()).toContain('[mpv] loadfile start=1');

    expect(await invoke(page, 'pctl_open')).toEqual({ result: null });
    expect(await invoke(page, 'pctl_open')).toEqual({ result: null });
    await app.page('pctl', 20_000);
    const overlays = (await app.browser.pages()).filter((candidate) => candidate.url().endsWith('/pctl'));
    expect(overlays).toHaveLength(1);

    expect(await app.closeMainWindow()).toBe(0);
    const lines = app.log().split('\n');
    const destroyed = lines.findIndex((line) => line.endsWith('[mpv] instance destroyed'));
    const exits = lines.filter((line) => line.endsWith('[exit] mpv stopped on app exit'));
    expect(destroyed).toBeGreaterThan(0);
    expect(lines.findIndex((line) => line.endsWith('[exit] mpv stopped on app exit'))).toBeGreaterThan(destroyed);
    expect(exits.length).toBeGreaterThanOrEqual(2);
    expect(lines.filter((line) => line.endsWith('[mpv] instance destroyed'))).toHaveLength(1);
  });
});
