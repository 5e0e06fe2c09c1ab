// The local demo provider, started in this process by the end-to-end tests and the benchmarks.
import { ROOT } from './app';

export interface DemoProvider {
  url: string;
  user: string;
  pass: string;
  /** Switches a test behaviour (wrong credentials, dropped streams, …) on or off. */
  setBehaviour(name: string, parameters?: Record<string, unknown>): unknown;
  /** How many requests arrived for a path (such as "/get.php"). */
  requestCount(pathname: string): number;
  close(): Promise<void>;
}

/** Starts a provider on a free loopback port; `options` are the server's (port, sizes, cors, …). */
export async function startDemoProvider(options: Record<string, unknown>): Promise<DemoProvider> {
  const server = (await import(`${ROOT}/tools/demo-provider/server.mjs`)) as {
    startDemoProvider(options: Record<string, unknown>): Promise<DemoProvider>;
  };
  return server.startDemoProvider(options);
}
