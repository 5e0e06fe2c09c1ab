import { createServer, type Server, type ServerResponse } from 'node:http';
import { afterEach, describe, expect, it } from 'vitest';
import { launchApp, type RunningApp } from './support/app';

type HostWindow = Window & {
  tavio: {
    host: {
      invoke(name: string, args?: unknown): Promise<unknown>;
      listen(name: string, callback: (payload: unknown) => void): () => void;
      emit(name: string, payload: unknown): Promise<void>;
    };
  };
};

let app: RunningApp | undefined;
let server: Server | undefined;
afterEach(async () => {
  await app?.kill();
  app = undefined;
  server?.closeAllConnections();
  server?.close();
  server = undefined;
});

// Answers "/slow" only once any other address has been asked for, so a test decides when it
// ends (whichever of the two requests arrives first).
async function startSlowServer(): Promise<number> {
  const held: ServerResponse[] = [];
  let released = false;
  const answer = (response: ServerResponse) => response.end(Buffer.from('caf\xe9 body', 'latin1'));
  server = createServer((request, response) => {
    if (request.url === '/slow' && !released) {
      held.push(response);
      return;
    }
    released = true;
    held.splice(0).forEach(answer);
    answer(response);
  });
  await new Promise<void>((listening) => server?.listen(0, '127.0.0.1', listening));
  const address = server.address();
  return typeof address === 'object' && address ? address.port : 0;
}

describe('application start, bridge and shutdown', () => {
  it('opens on the account screen, lands on the provider screen and answers host commands', async () => {
    app = await launchApp();
    const page = await app.page('index');
    const answers = await page.evaluate(async () => {
      const host = (window as unknown as HostWindow).tavio.host;
      const attempt = (name: string, args?: unknown) =>
        host.invoke(name, args).then(
          (result) => ({ result }),
          (error: Error) => ({ error: error.message }),
        );
      return {
        version: await attempt('app_version'),
        testBuild: await attempt('is_test_build'),
        startAtText: await attempt('mpv_load', { url: 'http://127.0.0.1:1/x', startAt: '10' }),
        fractionalFrom: await attempt('fetch_epg', { url: 'http://127.0.0.1:1/g', fromTs: 1.5, toTs: 2 }),
        missing: await attempt('fetch_text', {}),
        unknown: await attempt('no_such_command'),
        ftp: await attempt('fetch_text', { url: ' ftp://127.0.0.1/list.m3u ' }),
        logged: await attempt('app_log', { line: '[ui] hello from the page', extra: true }),
      };
    });
    expect(answers.version).toEqual({ result: '1.16.3' });
    expect(answers.testBuild).toEqual({ result: false });
    expect(answers.startAtText).toEqual({ error: 'command mpv_load: argument startAt must be a number' });
    expect(answers.fractionalFrom).toEqual({ error: 'command fetch_epg: argument fromTs must be an integer' });
    expect(answers.missing).toEqual({ error: 'command fetch_text: missing required argument url' });
    expect(answers.unknown).toEqual({ error: 'unknown command: no_such_command' });
    expect(answers.ftp).toEqual({ error: 'Invalid URL' });
    expect(answers.logged).toEqual({ result: null });
    expect(app.log()).toMatch(/^\d\d:\d\d:\d\d\.\d{3} \[ui\] hello from the page$/m);
  });

  it('relays page events through the host and keeps pages under a strict content policy', async () => {
    app = await launchApp();
    const page = await app.page('index');
    const outcome = await page.evaluate(async () => {
      const host = (window as unknown as HostWindow).tavio.host;
      const heard = new Promise((resolve) => host.listen('pctl:switchep', resolve));
      const forged: string[] = [];
      host.listen('mpv-eof', () => forged.push('mpv-eof'));
      // A page may not speak as the host, nor send a declared page event with another shape.
      await host.emit('mpv-eof', null);
      await host.emit('pctl:switchep', 'http://h/s.mkv');
      await host.emit('pctl:switchep', { url: 'http://h/s.mkv', name: 'Pilot', id: '7', ext: 'mkv' });
      let evalAllowed = true;
      try {
        // eslint-disable-next-line no-eval -- the page's content policy must refuse this
        (0, eval)('1');
      } catch {
        evalAllowed = false;
      }
      return { payload: await heard, evalAllowed, forged };
    });
    expect(outcome.payload).toEqual({ url: 'http://h/s.mkv', name: 'Pilot', id: '7', ext: 'mkv' });
    expect(outcome.forged).toEqual([]);
    expect(outcome.evalAllowed).toBe(false);
  });

  it('delivers a page event from the controls window to a listener in the main window', async () => {
    app = await launchApp();
    const main = await app.page('index');
    await main.evaluate(() => {
      const host = (window as unknown as HostWindow).tavio.host;
      (window as unknown as { heard: Promise<unknown> }).heard = new Promise((resolve) =>
        host.listen('pctl:back', () => resolve('back')),
      );
      return host.invoke('pctl_open');
    });
    const overlay = await app.page('pctl');
    await overlay.evaluate(() => (window as unknown as HostWindow).tavio.host.emit('pctl:back', null));
    expect(await main.evaluate(() => (window as unknown as { heard: Promise<unknown> }).heard)).toBe('back');
  });

  it('answers other commands while a transfer runs and never leaves its own pages', async () => {
    const port = await startSlowServer();
    app = await launchApp();
    const page = await app.page('index');
    const base = `http://127.0.0.1:${port}`;
    const outcome = await page.evaluate(async (address) => {
      const host = (window as unknown as HostWindow).tavio.host;
      const state = window as unknown as { slowEnded: boolean; slow: Promise<unknown> };
      state.slowEnded = false;
      state.slow = host.invoke('fetch_text', { url: `${address}/slow` }).finally(() => {
        state.slowEnded = true;
      });
      // The server holds the transfer until this test releases it: this answer cannot wait for it.
      const version = await host.invoke('app_version');
      return { version, answeredDuringTransfer: !state.slowEnded };
    }, base);
    await fetch(`${base}/release`);
    const body = await page.evaluate(() => (window as unknown as { slow: Promise<unknown> }).slow);
    expect(body).toBe('caf\ufffd body');
    expect(outcome.version).toBe('1.16.3');
    expect(outcome.answeredDuringTransfer).toBe(true);

    await page.evaluate((address) => {
      window.location.href = address;
    }, `http://127.0.0.1:${port}/`);
    await new Promise((settle) => setTimeout(settle, 1000));
    expect(page.url()).toBe('app://tavio/index');
  });

  it('keeps the settings store across a restart and logs start and exit', async () => {
    app = await launchApp();
    let page = await app.page('index');
    await page.evaluate(() => window.localStorage.setItem('iptv_view', 'table'));
    const { home, tmp } = app;
    expect(await app.closeMainWindow()).toBe(0);
    const firstRun = app.log();
    expect(firstRun).toContain('==================== app session start ====================');
    expect(firstRun.match(/\[exit\] mpv stopped on app exit/g)?.length ?? 0).toBeGreaterThanOrEqual(2);

    app = await launchApp({ home, tmp });
    page = await app.page('index');
    expect(await page.evaluate(() => window.localStorage.getItem('iptv_view'))).toBe('table');
    expect(app.log().match(/app session start/g)?.length).toBe(2);
  });

  it('reloads a page whose renderer died and logs it', async () => {
    app = await launchApp();
    const page = await app.page('index');
    await page.evaluate(() => {
      (window as unknown as { beforeCrash: boolean }).beforeCrash = true;
    });
    const session = await page.createCDPSession();
    // The renderer dies at once; the command itself never answers.
    void session.send('Page.crash').catch(() => undefined);
    const deadline = Date.now() + 20_000;
    while (!/\[app\] renderer of page index .*; reloading$/m.test(app.log())) {
      if (Date.now() > deadline) throw new Error('the renderer loss was never logged');
      await new Promise((wake) => setTimeout(wake, 100));
    }
    const reloaded = await app.page('index', 20_000);
    await reloaded.waitForFunction(() => !('beforeCrash' in window), { timeout: 20_000 });
    expect(await reloaded.evaluate(() => (window as unknown as HostWindow).tavio.host.invoke('app_version'))).toBe(
      '1.16.3',
    );
  });
});
