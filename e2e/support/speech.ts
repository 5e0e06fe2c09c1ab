// Speech for the live captions tests and benchmark: a private sound server with a null sink that
// the application plays into, and a demo provider media set whose films speak known sentences.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { ROOT } from './app';

export const SENTENCES = [
  'Good evening and welcome to the news.',
  'The weather today is sunny and warm.',
  'Tomorrow brings rain in the north.',
];
/** Silence after each round of the sentences. */
const PAUSE_SECONDS = 1.5;

export interface SoundServer {
  /** Variables that point a client at this server, and only this one. */
  env: Record<string, string>;
  stop(): void;
}

export async function startSoundServer(): Promise<SoundServer> {
  const folder = mkdtempSync(join(tmpdir(), 'tavio-pulse-'));
  const socket = join(folder, 'native');
  const env = { PULSE_SERVER: `unix:${socket}`, PULSE_RUNTIME_PATH: folder };
  const server: ChildProcess = spawn(
    'pulseaudio',
    [
      '--daemonize=no',
      '--system=no',
      '--exit-idle-time=-1',
      '--use-pid-file=no',
      '--disable-shm',
      '-n',
      `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
      '--load=module-null-sink sink_name=captions_test',
    ],
    { env: { ...process.env, XDG_RUNTIME_DIR: folder, HOME: folder }, stdio: 'ignore' },
  );
  const stop = () => {
    if (server.exitCode === null) server.kill('SIGTERM');
    rmSync(folder, { recursive: true, force: true });
  };
  const deadline = Date.now() + 30_000;
  while (Date.now() < deadline) {
    if (spawnSync('pactl', ['info'], { env: { ...process.env, ...env } }).status === 0) return { env, stop };
    if (server.exitCode !== null) break;
    await new Promise((wake) => setTimeout(wake, 200));
  }
  stop();
  throw new Error('the test sound server did not start');
}

function run(program: string, args: string[]): void {
  const result = spawnSync(program, args, { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`${program} failed: ${result.stderr ?? result.error}`);
}

/** A film of `seconds` whose sound is the sentences spoken over and over. */
export function makeSpokenFilm(folder: string, seconds: number): string {
  const speech = join(folder, 'speech.wav');
  const round = join(folder, 'round.wav');
  // The 16 kHz voice, which the recogniser's 16 kHz model hears far better than the 8 kHz one.
  run('flite', ['-voice', 'kal16', '-t', SENTENCES.join(' '), '-o', speech]);
  run('ffmpeg', ['-loglevel', 'error', '-y', '-i', speech, '-af', `apad=pad_dur=${PAUSE_SECONDS}`, round]);
  const film = join(folder, 'spoken.mkv');
  // prettier-ignore
  run('ffmpeg', [
    '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', `testsrc2=size=320x180:rate=25:duration=${seconds}`,
    '-stream_loop', '-1', '-i', round,
    '-map', '0:v', '-map', '1:a', '-t', String(seconds),
    '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-b:a', '64k', '-ac', '1',
    film,
  ]);
  return film;
}

/**
 * A media folder for the demo provider: its usual set (made or taken from its cache), with every
 * film replaced by the spoken one.
 */
export async function spokenMediaDirectory(seconds: number): Promise<string> {
  const media = (await import(`${ROOT}/tools/demo-provider/lib/media.mjs`)) as {
    prepareMedia(options: Record<string, unknown>): Promise<{ films: Record<string, string> }>;
  };
  const { films } = await media.prepareMedia({});
  const usual = dirname(Object.values(films)[0]!);
  const directory = mkdtempSync(join(tmpdir(), 'tavio-spoken-media-'));
  const spoken = makeSpokenFilm(directory, seconds);
  const set = join(directory, basename(usual));
  mkdirSync(set);
  const filmNames = new Set(Object.values(films).map((path) => basename(path)));
  for (const name of readdirSync(usual)) {
    symlinkSync(filmNames.has(name) ? spoken : join(usual, name), join(set, name));
  }
  if (!existsSync(join(set, 'ready.json'))) throw new Error('the demo media set is not ready');
  return directory;
}
