// The captions sidecar through the real application: found above the executable's folder, its
// JSON lines arrive as `caption` events, and it does not outlive the application.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { executablePath, launchApp, type RunningApp } from './support/app';

type HostWindow = Window & {
  tavio: {
    host: {
      invoke(name: string, args?: unknown): Promise<unknown>;
      listen(name: string, callback: (payload: unknown) => void): () => void;
    };
  };
};

// Outlives its input on purpose: only the host can end it.
const SIDECAR = `import json, os, sys, time
with open("sidecar.pid", "w") as record:
    record.write(str(os.getpid()))
print(json.dumps({"type": "caption", "text": " ".join(sys.argv[1:])}), flush=True)
for line in sys.stdin:
    print(json.dumps({"type": "caption", "text": json.loads(line)["context"]}), flush=True)
time.sleep(1000)
`;

function alive(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !stat.includes(') Z ');
  } catch {
    return false;
  }
}

let app: RunningApp | undefined;
let sidecarPid: number | undefined;
const previousExecutable = process.env.TAVIO_EXECUTABLE;
afterEach(async () => {
  await app?.kill();
  app = undefined;
  if (sidecarPid !== undefined && alive(sidecarPid)) process.kill(sidecarPid, 'SIGKILL');
  sidecarPid = undefined;
  if (previousExecutable === undefined) delete process.env.TAVIO_EXECUTABLE;
  else process.env.TAVIO_EXECUTABLE = previousExecutable;
});

describe('captions sidecar', () => {
  it('runs the sidecar of the tree above the executable and stops it when the app exits', async () => {
    const tree = mkdtempSync(join(tmpdir(), 'tavio-devtree-'));
    const sidecarFolder = join(tree, 'scripts', 'captions-spike');
    mkdirSync(join(sidecarFolder, '.venv', 'bin'), { recursive: true });
    writeFileSync(join(sidecarFolder, 'captions_sidecar.py'), SIDECAR);
    symlinkSync('/usr/bin/python3', join(sidecarFolder, '.venv', 'bin', 'python'));
    mkdirSync(join(tree, 'bin'));
    const copy = join(tree, 'bin', 'tavio');
    copyFileSync(executablePath(), copy);
    process.env.TAVIO_EXECUTABLE = copy;

    app = await launchApp();
    const page = await app.page('index');
    const outcome = await page.evaluate(async () => {
      const host = (window as unknown as HostWindow).tavio.host;
      const captions: unknown[] = [];
      const arrived = (count: number) =>
        new Promise<void>((resolve) => {
          const check = () => (captions.length >= count ? resolve() : setTimeout(check, 50));
          check();
        });
      host.listen('caption', (payload) => captions.push(payload));
      const available = await host.invoke('captions_available');
      const started = await host.invoke('captions_start', { target: 'en', model: '', context: '-x news' });
      await arrived(1);
      await host.invoke('captions_context', { context: 'Evening news' });
      await arrived(2);
      return { available, started, running: await host.invoke('captions_running'), captions };
    });

    expect(outcome.available).toBe(true);
    expect(outcome.started).toBeNull();
    expect(outcome.running).toBe(true);
    expect(outcome.captions).toEqual([
      { type: 'caption', text: '--model=small --to=en --context=-x news --device auto' },
      { type: 'caption', text: 'Evening news' },
    ]);
    const sidecar = Number(readFileSync(join(sidecarFolder, 'sidecar.pid'), 'utf8'));
    sidecarPid = sidecar;
    expect(alive(sidecar)).toBe(true);

    expect(await app.closeMainWindow()).toBe(0);
    const deadline = Date.now() + 5_000;
    while (alive(sidecar) && Date.now() < deadline) await new Promise((wake) => setTimeout(wake, 50));
    expect(alive(sidecar)).toBe(false);
    expect(existsSync(join(sidecarFolder, 'sidecar.pid'))).toBe(true);
  });
});
