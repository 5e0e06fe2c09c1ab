// Mirrors a page's diagnostics into the host's log, so one file tells what both windows did.

type Level = 'log' | 'warn' | 'error';

function argumentText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

function reasonText(reason: unknown): string {
  return reason instanceof Error ? reason.message : argumentText(reason);
}

/** The player screen: console output, uncaught errors and unhandled rejections. */
export function mirrorPlayerDiagnostics(log: (line: string) => void): void {
  for (const level of ['log', 'warn', 'error'] as Level[]) {
    const original = console[level].bind(console);
    console[level] = (...values: unknown[]) => {
      original(...values);
      log(`[ui.${level}] ${values.map(argumentText).join(' ')}`);
    };
  }
  window.addEventListener('error', (event) => log(`[ui.jserror] ${event.message} @${event.filename}:${event.lineno}`));
  window.addEventListener('unhandledrejection', (event) =>
    log(`[ui.reject] ${reasonText((event as PromiseRejectionEvent).reason)}`),
  );
}

/** The controls overlay logs under its own prefix. */
export function mirrorOverlayDiagnostics(log: (line: string) => void): void {
  window.addEventListener('error', (event) => log(`[pctl] JSERR ${event.message} @${event.lineno}`));
  window.addEventListener('unhandledrejection', (event) =>
    log(`[pctl] JSERR ${reasonText((event as PromiseRejectionEvent).reason)}`),
  );
}
