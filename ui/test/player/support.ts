// Test stand-ins: a settings store with a capacity, and a host that records commands and lets a
// test deliver events.
import { vi } from 'vitest';
import { KeyValueStore } from '../../src/store/store';
import { MemoryStorage } from '../support/memoryStorage';

export { MemoryStorage };
import type { HostPort } from '../../src/player/hostPort';

export function memoryStore(entries: Record<string, string> = {}, capacity = Infinity) {
  const backend = new MemoryStorage(capacity);
  for (const [key, value] of Object.entries(entries)) backend.items.set(key, value);
  return { backend, store: new KeyValueStore(() => backend) };
}

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

type Answer = unknown | ((args: Record<string, unknown>) => unknown);

/** A host whose commands answer null unless told otherwise. */
export class FakeHost {
  readonly calls: Call[] = [];
  readonly emitted: Array<{ name: string; payload: unknown }> = [];
  readonly lines: string[] = [];
  private readonly listeners = new Map<string, Array<(payload: unknown) => void>>();
  private readonly answers = new Map<string, Answer>();
  private readonly failures = new Map<string, string>();
  connected = true;

  answer(name: string, value: Answer): void {
    this.answers.set(name, value);
  }

  fail(name: string, text: string): void {
    this.failures.set(name, text);
  }

  deliver(name: string, payload: unknown = null): void {
    for (const listener of this.listeners.get(name) ?? []) listener(payload);
  }

  names(): string[] {
    return this.calls.map((call) => call.name);
  }

  sets(prop?: string): string[] {
    return this.calls
      .filter((call) => call.name === 'mpv_set' && (prop === undefined || call.args.prop === prop))
      .map((call) => `${call.args.prop}=${call.args.value}`);
  }

  port(): HostPort {
    return {
      invoke: vi.fn(async (name: string, args?: Record<string, unknown>) => {
        this.calls.push({ name, args: args ?? {} });
        const failure = this.failures.get(name);
        if (failure !== undefined) throw new Error(failure);
        const answer = this.answers.get(name);
        return typeof answer === 'function'
          ? (answer as (a: Record<string, unknown>) => unknown)(args ?? {})
          : (answer ?? null);
      }) as unknown as HostPort['invoke'],
      listen: ((name: string, callback: (payload: unknown) => void) => {
        const list = this.listeners.get(name) ?? [];
        list.push(callback);
        this.listeners.set(name, list);
        return () => undefined;
      }) as HostPort['listen'],
      emit: (async (name: string, payload: unknown) => {
        this.emitted.push({ name, payload });
      }) as HostPort['emit'],
      hasHost: () => this.connected,
      log: (line: string) => this.lines.push(line),
    };
  }
}

/** Lets queued promise callbacks run. */
export async function settle(): Promise<void> {
  for (let round = 0; round < 10; round++) await Promise.resolve();
}
