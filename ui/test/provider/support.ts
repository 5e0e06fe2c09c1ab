// Test doubles shared by the provider, playlist and sign-in tests: an in-memory store with a
// capacity limit, and a scripted fetch that records the addresses it was asked for.
import { KeyValueStore, type StoreBackend } from '../../src/store/store';
import type { FetchFunction } from '../../src/provider/xtream';

export class MemoryBackend implements StoreBackend {
  readonly map = new Map<string, string>();
  constructor(public capacityChars = Number.POSITIVE_INFINITY) {}
  getItem(key: string): string | null {
    return this.map.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    let used = key.length + value.length;
    for (const [other, text] of this.map) if (other !== key) used += other.length + text.length;
    if (used > this.capacityChars) throw new Error('QuotaExceededError');
    this.map.set(key, value);
  }
  removeItem(key: string): void {
    this.map.delete(key);
  }
  key(index: number): string | null {
    return [...this.map.keys()][index] ?? null;
  }
  get length(): number {
    return this.map.size;
  }
  clear(): void {
    this.map.clear();
  }
}

export function memoryStore(capacityChars?: number, now: () => number = () => Date.now()) {
  const backend = new MemoryBackend(capacityChars);
  return { backend, store: new KeyValueStore(() => backend, now) };
}

export type Reply = { status?: number; body: string } | Error;

/** A fetch answering from a function of the address; every address asked for is recorded. */
export function scriptedFetch(answer: (url: string) => Reply | Promise<Reply>) {
  const calls: string[] = [];
  const fetchFunction: FetchFunction = async (input) => {
    calls.push(input);
    const reply = await answer(input);
    if (reply instanceof Error) throw reply;
    return new Response(reply.body, { status: reply.status ?? 200 });
  };
  return { calls, fetch: fetchFunction };
}

export function json(value: unknown, status = 200): Reply {
  return { status, body: JSON.stringify(value) };
}
