// The pages' typed client of the host: commands (`invoke`), host and page events (`listen`)
// and page events (`emit`). Names, arguments and results come from the generated protocol.
import type { HostCommands, HostEvents, PageEvents } from './protocol.generated';

export type CommandName = keyof HostCommands;
export type CommandArgs<K extends CommandName> = HostCommands[K]['args'];
export type CommandResult<K extends CommandName> = HostCommands[K]['result'];
export type EventMap = HostEvents & PageEvents;
export type EventName = keyof EventMap;
type Listener = (payload: unknown) => void;

/** The object the host registers in each page's web channel. */
interface HostObject {
  call(name: string, argsJson: string, done: (envelope: string) => void): void;
  emitEvent(name: string, payloadJson: string): void;
  hostEvent: { connect(callback: (name: string, payloadJson: string) => void): void };
}

interface Envelope {
  ok: boolean;
  result?: unknown;
  error?: string;
}

declare global {
  interface Window {
    qt?: { webChannelTransport: unknown };
    QWebChannel?: new (transport: unknown, ready: (channel: { objects: { host: HostObject } }) => void) => unknown;
  }
}

/** Error of a host command: `message` is the host's text exactly. */
export class HostError extends Error {}

export const NO_HOST = 'no host';

const listeners = new Map<string, Set<Listener>>();
let connection: Promise<HostObject> | null = null;

/** True when the page runs inside the application (the bridge is there). */
export function hasHost(): boolean {
  return typeof window !== 'undefined' && !!window.qt?.webChannelTransport && !!window.QWebChannel;
}

function connect(): Promise<HostObject> {
  if (connection) return connection;
  connection = new Promise<HostObject>((resolve, reject) => {
    const Channel = window.QWebChannel;
    if (!hasHost() || !Channel) {
      reject(new HostError(NO_HOST));
      return;
    }
    new Channel(window.qt?.webChannelTransport, (channel) => {
      const host = channel.objects.host;
      host.hostEvent.connect((name, payloadJson) => deliver(name, payloadJson));
      resolve(host);
    });
  });
  return connection;
}

function deliver(name: string, payloadJson: string): void {
  const set = listeners.get(name);
  if (!set || set.size === 0) return;
  let payload: unknown;
  try {
    payload = payloadJson ? JSON.parse(payloadJson) : null;
  } catch {
    return;
  }
  for (const listener of [...set]) {
    try {
      listener(payload);
    } catch (error) {
      console.error(error);
    }
  }
}

/** Calls a host command; resolves with its result or rejects with a HostError holding its text. */
export async function invoke<K extends CommandName>(
  name: K,
  ...args: CommandArgs<K> extends Record<string, never> ? [] | [CommandArgs<K>] : [CommandArgs<K>]
): Promise<CommandResult<K>> {
  const host = await connect();
  return new Promise<CommandResult<K>>((resolve, reject) => {
    host.call(name, JSON.stringify(args[0] ?? {}), (envelopeJson) => {
      let envelope: Envelope;
      try {
        envelope = JSON.parse(envelopeJson) as Envelope;
      } catch {
        reject(new HostError(`${name}: unreadable answer`));
        return;
      }
      if (envelope.ok) resolve((envelope.result ?? null) as CommandResult<K>);
      else reject(new HostError(envelope.error ?? `${name} failed`));
    });
  });
}

/** Listens to a host or page event; answers a function that stops listening. */
export function listen<K extends EventName>(name: K, callback: (payload: EventMap[K]) => void): () => void {
  let set = listeners.get(name);
  if (!set) {
    set = new Set();
    listeners.set(name, set);
  }
  const listener = callback as Listener;
  set.add(listener);
  if (hasHost()) void connect().catch(() => undefined);
  return () => set.delete(listener);
}

/** Sends a page event to every page of every window (this one included). */
export async function emit<K extends keyof PageEvents>(name: K, payload: PageEvents[K]): Promise<void> {
  const host = await connect();
  host.emitEvent(name, JSON.stringify(payload ?? null));
}

/** Writes a line to the diagnostic log; never fails. */
export function appLog(line: string): void {
  if (!hasHost()) return;
  invoke('app_log', { line }).catch(() => undefined);
}

/** The same client for automation and the browser console. */
export function exposeOnWindow(): void {
  (window as unknown as { tavio: unknown }).tavio = { host: { invoke, listen, emit } };
}
