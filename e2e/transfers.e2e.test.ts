import { createServer, type Server, type Socket } from 'node:net';
import { afterEach, describe, expect, it } from 'vitest';
import { launchApp, type RunningApp } from './support/app';

type HostWindow = Window & {
  tavio: { host: { invoke(name: string, args?: unknown): Promise<unknown> } };
};

let app: RunningApp | undefined;
let server: Server | undefined;
afterEach(async () => {
  await app?.kill();
  app = undefined;
  server?.close();
  server = undefined;
});

/** A loopback server that reads requests and never answers; it tracks open connections. */
async function startSilentServer(): Promise<{ port: number; open: Set<Socket>; accepted: () => number }> {
  const open = new Set<Socket>();
  let accepted = 0;
  server = createServer((socket) => {
    accepted += 1;
    open.add(socket);
    socket.on('data', () => undefined);
    socket.on('close', () => open.delete(socket));
    socket.on('error', () => undefined);
  });
  await new Promise<void>((listening) => server?.listen(0, '127.0.0.1', listening));
  const address = server.address();
  return { port: typeof address === 'object' && address ? address.port : 0, open, accepted: () => accepted };
}

async function until(condition: () => boolean, timeoutMs: number): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) return false;
    await new Promise((wake) => setTimeout(wake, 50));
  }
  return true;
}

describe('host transfers', () => {
  it('cancels the pending transfers of a page that navigates away, and holds the per-server cap', async () => {
    const silent = await startSilentServer();
    app = await launchApp();
    const page = await app.page('index');
    await page.evaluate((port) => {
      const host = (window as unknown as HostWindow).tavio.host;
      for (let index = 0; index < 40; index++) {
        void host.invoke('fetch_text', { url: `http://127.0.0.1:${port}/never?n=${index}` }).catch(() => undefined);
      }
    }, silent.port);
    // 32 run at once against one server; the other eight wait for a slot.
    expect(await until(() => silent.open.size === 32, 15_000)).toBe(true);
    await new Promise((wake) => setTimeout(wake, 300));
    expect(silent.accepted()).toBe(32);

    await page.evaluate(() => {
      window.location.href = 'app://tavio/index';
    });
    expect(await until(() => silent.open.size === 0, 10_000)).toBe(true);
    // The waiting eight were dropped, not started once slots freed.
    await new Promise((wake) => setTimeout(wake, 500));
    expect(silent.accepted()).toBe(32);
    expect(silent.open.size).toBe(0);
  });
});
