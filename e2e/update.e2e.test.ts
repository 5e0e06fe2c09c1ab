// The update hand-over against the real application: a verified installer stand-in runs with its
// silent switch after the application has ended with code 0, and the application starts again.
import { createHash, randomUUID } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

interface Progress {
  downloaded: number;
  total: number;
  phase: string;
}

/** Processes started by this test run (found by the marker in their environment). */
function processesOfRun(marker: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environment = readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
      if (environment.includes(`TAVIO_E2E_RUN=${marker}`)) found.push(Number(entry));
    } catch {
      // gone or not ours
    }
  }
  return found;
}

async function waitUntil(check: () => boolean, timeoutMs: number): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (check()) return true;
    await new Promise((wake) => setTimeout(wake, 100));
  }
  return check();
}

function serve(body: Buffer): Promise<{ server: Server; url: string }> {
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      resolve({ server, url: `http://127.0.0.1:${port}/TAVIO_setup.run` });
    });
  });
}

let app: RunningApp | undefined;
let server: Server | undefined;
const marker = randomUUID();
afterEach(async () => {
  await app?.kill();
  app = undefined;
  server?.close();
  server = undefined;
  for (const pid of processesOfRun(marker)) process.kill(pid, 'SIGKILL');
});

describe('update hand-over', () => {
  it('refuses a mismatching installer, then runs a verified one silently and restarts', async () => {
    const records = mkdtempSync(join(tmpdir(), 'tavio-installer-'));
    const installer = Buffer.from(`#!/bin/sh\nprintf '%s\\n' "$@" > '${records}/installer-args'\n`);
    const digest = createHash('sha256').update(installer).digest('hex');
    const served = await serve(installer);
    server = served.server;
    app = await launchApp({ env: { TAVIO_E2E_RUN: marker } });
    const page = await app.page('index');

    const outcome = await page.evaluate(
      async (url, goodDigest) => {
        const host = (window as unknown as HostWindow).tavio.host;
        const events: Progress[] = [];
        host.listen('update-progress', (payload) => events.push(payload as Progress));
        const attempt = (sha256: string) =>
          host.invoke('apply_update', { url, sha256 }).then(
            (result) => ({ result }),
            (error: Error) => ({ error: error.message }),
          );
        const mismatch = await attempt('0'.repeat(64));
        const eventsOfMismatch = events.splice(0);
        const handedOver = await attempt(goodDigest);
        await new Promise((wake) => setTimeout(wake, 150));
        return { mismatch, eventsOfMismatch, handedOver, events };
      },
      served.url,
      digest,
    );

    expect(outcome.mismatch).toEqual({ error: 'Download failed: checksum mismatch' });
    expect(outcome.eventsOfMismatch.every((event) => event.phase === 'download')).toBe(true);
    expect(outcome.handedOver).toEqual({ result: null });
    expect(outcome.events[0]).toEqual({ downloaded: 0, total: installer.length, phase: 'download' });
    expect(outcome.events.at(-1)).toEqual({
      downloaded: installer.length,
      total: installer.length,
      phase: 'install',
    });

    expect(await app.exited).toBe(0);
    // The process ended without running the exit handler.
    expect(app.log()).not.toContain('[exit] mpv stopped on app exit');

    const argsFile = join(records, 'installer-args');
    expect(await waitUntil(() => existsSync(argsFile), 15_000)).toBe(true);
    expect(readFileSync(argsFile, 'utf8')).toBe('--silent\n');
    const log = () => (app ? app.log() : '');
    expect(await waitUntil(() => (log().match(/app session start/g) ?? []).length === 2, 60_000)).toBe(true);
  });
});
