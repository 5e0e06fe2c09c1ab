// The per-device profile PIN: kept only as a salted, slow hash under `tavio_pin_<profile id>`,
// compared locally, and after repeated wrong entries the next try has to wait. Page thread;
// hashing runs in the browser's crypto service.
import type { KeyValueStore } from '../store/store';

export const PIN_PATTERN = /^\d{4}$/;
export const PIN_KEY_PREFIX = 'tavio_pin_';
/** Wrong entries and the time before which no entry is compared, per profile. */
export const PIN_WAIT_KEY_PREFIX = 'tavio_pin_wait_';
export const PIN_HASH_ITERATIONS = 100_000;

/** Wrong entries allowed without a wait; then 30 s, doubling for each further one, at most 15 min. */
export const FREE_WRONG_ENTRIES = 3;
export const FIRST_WAIT_MS = 30_000;
export const LONGEST_WAIT_MS = 15 * 60_000;

export function pinWaitMs(wrongEntries: number): number {
  if (wrongEntries < FREE_WRONG_ENTRIES) return 0;
  return Math.min(LONGEST_WAIT_MS, FIRST_WAIT_MS * 2 ** (wrongEntries - FREE_WRONG_ENTRIES));
}

function toBase64(bytes: Uint8Array): string {
  return btoa(String.fromCharCode(...bytes));
}

function fromBase64(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (character) => character.charCodeAt(0));
}

async function derive(pin: string, salt: Uint8Array, iterations: number): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(pin), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt as BufferSource, iterations },
    key,
    256,
  );
  return new Uint8Array(bits);
}

/** "pbkdf2$<iterations>$<salt>$<hash>" of a PIN. */
export async function hashPin(pin: string, salt: Uint8Array = crypto.getRandomValues(new Uint8Array(16))) {
  const hash = await derive(pin, salt, PIN_HASH_ITERATIONS);
  return `pbkdf2$${PIN_HASH_ITERATIONS}$${toBase64(salt)}$${toBase64(hash)}`;
}

async function matches(pin: string, stored: string): Promise<boolean> {
  const [scheme, iterationsText, saltText, hashText] = stored.split('$');
  const iterations = Number(iterationsText);
  if (scheme !== 'pbkdf2' || !Number.isInteger(iterations) || iterations < 1 || iterations > 10_000_000) return false;
  try {
    const expected = fromBase64(hashText ?? '');
    const actual = await derive(pin, fromBase64(saltText ?? ''), iterations);
    let difference = expected.length ^ actual.length;
    for (let index = 0; index < actual.length; index++) difference |= actual[index]! ^ (expected[index] ?? 0);
    return difference === 0;
  } catch {
    return false;
  }
}

export type PinVerdict = { result: 'open' } | { result: 'wrong' } | { result: 'wait'; waitMs: number };

interface WaitRecord {
  wrong: number;
  untilMs: number;
}

export class PinLock {
  constructor(
    private readonly store: KeyValueStore,
    private readonly now: () => number = () => Date.now(),
  ) {}

  hasPin(profileId: string): boolean {
    return (this.store.get(PIN_KEY_PREFIX + profileId) ?? '') !== '';
  }

  /** Stores the PIN's hash; a blank PIN removes it. The PIN itself is never kept. */
  async setPin(profileId: string, pin: string): Promise<void> {
    if (pin === '') return this.clearPin(profileId);
    if (!PIN_PATTERN.test(pin)) throw new Error('PIN must be exactly 4 digits (or blank).');
    this.store.set(PIN_KEY_PREFIX + profileId, await hashPin(pin));
    this.store.remove(PIN_WAIT_KEY_PREFIX + profileId);
  }

  clearPin(profileId: string): void {
    this.store.remove(PIN_KEY_PREFIX + profileId);
    this.store.remove(PIN_WAIT_KEY_PREFIX + profileId);
  }

  /** How long before the next entry is compared (0 = now). */
  waitMs(profileId: string): number {
    return Math.max(0, this.waitRecord(profileId).untilMs - this.now());
  }

  /** Compares an entry; a profile without a PIN is open. Wrong entries make later ones wait. */
  async check(profileId: string, entry: string): Promise<PinVerdict> {
    const stored = this.store.get(PIN_KEY_PREFIX + profileId) ?? '';
    if (stored === '') return { result: 'open' };
    const waitMs = this.waitMs(profileId);
    if (waitMs > 0) return { result: 'wait', waitMs };
    if (PIN_PATTERN.test(entry) && (await matches(entry, stored))) {
      this.store.remove(PIN_WAIT_KEY_PREFIX + profileId);
      return { result: 'open' };
    }
    const wrong = this.waitRecord(profileId).wrong + 1;
    this.store.setJson(PIN_WAIT_KEY_PREFIX + profileId, { wrong, untilMs: this.now() + pinWaitMs(wrong) });
    return { result: 'wrong' };
  }

  private waitRecord(profileId: string): WaitRecord {
    const record = this.store.getObject<Partial<WaitRecord>>(PIN_WAIT_KEY_PREFIX + profileId);
    const wrong = Number(record.wrong);
    const untilMs = Number(record.untilMs);
    return {
      wrong: Number.isInteger(wrong) && wrong > 0 ? wrong : 0,
      // A wait beyond the longest one is a clock or store that went wrong: cap it.
      untilMs: Number.isFinite(untilMs) ? Math.min(untilMs, this.now() + LONGEST_WAIT_MS) : 0,
    };
  }
}
