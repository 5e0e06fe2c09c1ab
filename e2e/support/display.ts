// A virtual X display with a compositing manager (the controls window is transparent) and a
// window manager (closing a window the way a viewer does).
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';

const started: ChildProcess[] = [];

function waitForDisplay(display: string): void {
  for (let attempt = 0; attempt < 50; attempt++) {
    if (spawnSync('xdpyinfo', ['-display', display], { stdio: 'ignore' }).status === 0) return;
    spawnSync('sleep', ['0.1']);
  }
  throw new Error(`display ${display} did not start`);
}

/** Answers the display to use: $DISPLAY when set, else a new Xvfb with xcompmgr and openbox. */
export function ensureDisplay(): string {
  if (process.env.DISPLAY) return process.env.DISPLAY;
  let number = 90 + Math.floor(Math.random() * 100);
  while (existsSync(`/tmp/.X11-unix/X${number}`)) number++;
  const display = `:${number}`;
  started.push(spawn('Xvfb', [display, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: 'ignore' }));
  waitForDisplay(display);
  const env = { ...process.env, DISPLAY: display };
  started.push(spawn('xcompmgr', [], { env, stdio: 'ignore' }));
  started.push(spawn('openbox', [], { env, stdio: 'ignore' }));
  process.env.DISPLAY = display;
  process.on('exit', () => started.forEach((child) => child.kill()));
  return display;
}
