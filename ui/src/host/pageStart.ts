// What every page does first: expose the host client for automation and log uncaught errors.
import { appLog, exposeOnWindow } from './HostClient';

export function startPage(name: string): void {
  exposeOnWindow();
  window.addEventListener('error', (event) => appLog(`[ui.error] ${name}: ${event.message}`));
  window.addEventListener('unhandledrejection', (event) =>
    appLog(`[ui.error] ${name}: ${String((event as PromiseRejectionEvent).reason)}`),
  );
}
