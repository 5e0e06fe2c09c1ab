// The app's processes as the memory readings see them: the host and every descendant, each named
// by what the web engine made it (renderer, gpu-process, utility, …).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

/** Resident memory of every process in the tree under `pid` (itself included), in bytes. */
export function residentOfTree(pid: number): Map<number, number> {
  const listing = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss='], { encoding: 'utf8' });
  const rows = listing
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/).map(Number));
  const inTree = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [child, parent] of rows) {
      if (child !== undefined && parent !== undefined && inTree.has(parent) && !inTree.has(child)) {
        inTree.add(child);
        grew = true;
      }
    }
  }
  const each = new Map<number, number>();
  for (const [child, , rss] of rows) {
    if (child !== undefined && inTree.has(child)) each.set(child, (rss ?? 0) * 1024);
  }
  return each;
}

/** What a process of the app is, from its command line (the web engine's helpers name their type). */
export function processKind(pid: number, hostPid: number): string {
  if (pid === hostPid) return 'host';
  const type = (of: number) =>
    readFileSync(`/proc/${of}/cmdline`, 'utf8')
      .split('\0')
      .find((part) => part.startsWith('--type='))
      ?.slice('--type='.length) ?? 'other';
  try {
    // Renderers are forked from a zygote and keep its command line.
    const parent = Number(/^\d+ \(.*\) \S (\d+)/s.exec(readFileSync(`/proc/${pid}/stat`, 'utf8'))?.[1]);
    const kind = type(pid);
    return kind === 'zygote' && parent !== hostPid && type(parent) === 'zygote' ? 'renderer' : kind;
  } catch {
    return 'gone';
  }
}
