// What the player and the overlay need of the host, as one object so tests can stand in for it.
import { appLog, emit, hasHost, invoke, listen } from '../host/HostClient';

export interface HostPort {
  invoke: typeof invoke;
  listen: typeof listen;
  emit: typeof emit;
  hasHost: typeof hasHost;
  /** One line to the diagnostic log; never fails. */
  log(line: string): void;
}

export const applicationHost: HostPort = { invoke, listen, emit, hasHost, log: appLog };

/** Error text of a rejected command. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Waits until every call has settled, whatever the outcome. */
export async function settleAll(calls: ReadonlyArray<Promise<unknown>>): Promise<void> {
  await Promise.allSettled(calls);
}
