// The media engine and the controls window inside the real application: the bridge wiring,
// the window events and the exit path.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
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
let server: Server | undefined;
afterEach(async () => {
  await app?.kill();
  app = undefined;
  await new Promise((closed) => (server ? server.close(closed) : closed(undefined)));
  server = undefined;
});

function makeClip(): string {
  const file = join(mkdtempSync(join(tmpdir(), 'tavio-media-')), 'clip.mkv');
  execFileSync('ffmpeg', [
    ...['-v', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x180:rate=25:duration=3'],
    ...['-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', file],
  ]);
  return file;
}

/** Serves one file over loopback HTTP, byte ranges included, as a stream server would. */
async function serveFile(file: string): Promise<string> {
  const body = readFileSync(file);
  server = createServer((request, response) => {
    const range = /^bytes=(\d+)-(\d*)$/.exec(request.headers.range ?? '');
    const start = range ? Math.min(Number(range[1]), body.length) : 0;
    const end = range?.[2] ? Math.min(Number(range[2]) + 1, body.length) : body.length;
    response.writeHead(range ? 206 : 200, {
      'Accept-Ranges': 'bytes',
      'Content-Length': end - start,
      ...(range ? { 'Content-Range': `bytes ${start}-${end - 1}/${body.length}` } : {}),
    });
    response.end(body.subarray(start, end));
  });
  await new Promise<void>((listening) => server?.listen(0, '127.0.0.1', listening));
  const address = server.address();
  return `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/clip.mkv`;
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

    // Only streaming addresses reach the engine; the application carries on after a refusal.
    for (const [command, url, error] of [
      ['mpv_load', 'edl://%10%/etc/passwd,0,1', 'bad url'],
      ['mpv_preload', 'file:///etc/passwd', 'bad url'],
      ['mpv_load', makeClip(), 'bad url'],
      ['mpv_load', 'http://127.0.0.1:9/a.ts\u0000x', 'bad value'],
    ] as const) {
      expect(await invoke(page, command, { url })).toEqual({ error });
    }
    expect(app.log()).not.toContain('[mpv] loadfile');

    expect(await invoke(page, 'mpv_load', { url: 'http://127.0.0.1:9/nonexistent/clip.mkv' })).toEqual({
      result: null,
    });
    await page.waitForFunction(() => (window as unknown as { heard: string[] }).heard.includes('mpv-error'));

    expect(await invoke(page, 'mpv_load', { url: await serveFile(makeClip()), startAt: 1 })).toEqual({ result: null });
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
