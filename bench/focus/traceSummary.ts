// Where the page's long tasks went in traces recorded by run.ts (FOCUS_BENCH_TRACE=<folder>): for
// every task over 50 ms on the page's main thread, the tree of what ran inside it (events of 2 ms
// or more), with the script function, event type or forcing stack where the trace names one. Each
// task also shows the time the thread actually ran: on a busy machine a task is mostly waiting,
// and only tasks that ran for over 50 ms themselves would be long on an idle one.
// Run with: npx vite-node bench/focus/traceSummary.ts <trace.json>...
import { readFileSync } from 'node:fs';

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  /** Time the thread ran, where the trace has it. */
  tdur?: number;
  pid: number;
  tid: number;
  args?: {
    name?: string;
    data?: Record<string, unknown> & { stackTrace?: Frame[] };
    beginData?: { stackTrace?: Frame[]; dirtyObjects?: number; totalObjects?: number };
    elementCount?: number;
  };
}

interface Frame {
  functionName: string;
  url: string;
  lineNumber: number;
}

const LONG_US = 50_000;
const SHOWN_US = 2_000;

function frameText(frames: Frame[] | undefined): string {
  const frame = frames?.find((each) => each.functionName !== '');
  return frame ? ` ← ${frame.functionName} ${frame.url.replace(/^.*\//, '')}:${frame.lineNumber}` : '';
}

function label(event: TraceEvent): string {
  const data = event.args?.data ?? {};
  const parts = [event.name];
  if (typeof data.functionName === 'string' && data.functionName !== '') parts.push(data.functionName);
  if (typeof data.url === 'string' && data.url !== '') parts.push(data.url.replace(/^.*\//, ''));
  if (typeof data.type === 'string') parts.push(data.type);
  if (event.args?.beginData?.dirtyObjects !== undefined)
    parts.push(`${event.args.beginData.dirtyObjects}/${event.args.beginData.totalObjects} objects`);
  if (typeof data.elementCount === 'number') parts.push(`${data.elementCount} elements`);
  return parts.join(' ') + frameText(event.args?.beginData?.stackTrace ?? data.stackTrace);
}

function summarise(file: string): void {
  const parsed = JSON.parse(readFileSync(file, 'utf8')) as TraceEvent[] | { traceEvents: TraceEvent[] };
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const mains = new Set(
    events
      .filter((event) => event.ph === 'M' && event.name === 'thread_name' && event.args?.name === 'CrRendererMain')
      .map((event) => `${event.pid}:${event.tid}`),
  );
  const complete = events
    .filter((event) => event.ph === 'X' && event.dur !== undefined && mains.has(`${event.pid}:${event.tid}`))
    .sort((a, b) => a.ts - b.ts || b.dur! - a.dur!);
  const tasks = complete.filter((event) => event.name === 'RunTask');
  const long = tasks.filter((event) => event.dur! > LONG_US);
  const ranMs = (event: TraceEvent) => (event.tdur ?? event.dur!) / 1000;
  const running = tasks.reduce((sum, task) => sum + ranMs(task), 0);
  const longRunning = tasks.filter((task) => ranMs(task) > LONG_US / 1000).length;
  console.log(
    `${file}: ${long.length} tasks over 50 ms (${longRunning} that ran over 50 ms); the thread ran ${running.toFixed(0)} ms`,
  );
  for (const task of long) {
    console.log(`  ${(task.dur! / 1000).toFixed(1)} ms task (ran ${ranMs(task).toFixed(1)} ms)`);
    const inside = complete.filter(
      (event) => event !== task && event.ts >= task.ts && event.ts + event.dur! <= task.ts + task.dur!,
    );
    const open: TraceEvent[] = [];
    for (const event of inside) {
      while (open.length > 0 && event.ts >= open.at(-1)!.ts + open.at(-1)!.dur!) open.pop();
      open.push(event);
      if (event.dur! >= SHOWN_US && open.length <= 8)
        console.log(`${'  '.repeat(open.length + 1)}${(event.dur! / 1000).toFixed(1)} ms ${label(event)}`);
    }
  }
}

for (const file of process.argv.slice(2)) summarise(file);
