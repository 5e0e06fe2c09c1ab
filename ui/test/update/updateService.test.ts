import { describe, expect, it } from 'vitest';
import { KeyValueStore } from '../../src/store/store';
import { CheckKind, SIGNIN_RECHECK_KEY } from '../../src/update/UpdateCheck';
import { scheduleBrowseChecks, type BrowseTimers } from '../../src/update/updateService';
import { MemoryStorage } from '../support/memoryStorage';

function memoryStore(): KeyValueStore {
  const backing = new MemoryStorage();
  return new KeyValueStore(() => backing);
}

function fakeTimers() {
  const once: Array<[() => void, number]> = [];
  const every: Array<[() => void, number]> = [];
  const focus: Array<() => void> = [];
  const timers: BrowseTimers = {
    setTimeout: (callback, delayMs) => once.push([callback, delayMs]),
    setInterval: (callback, delayMs) => every.push([callback, delayMs]),
    onFocus: (callback) => focus.push(callback),
  };
  return { timers, once, every, focus };
}

describe('browse screen checks', () => {
  it('forces the first check once after a sign-in and runs passive checks every minute and on focus', () => {
    const store = memoryStore();
    store.set(SIGNIN_RECHECK_KEY, '1');
    const kinds: CheckKind[] = [];
    const fake = fakeTimers();
    scheduleBrowseChecks({ check: async (kind) => (kinds.push(kind), null) }, () => false, store, fake.timers);
    expect([fake.once[0]?.[1], fake.every[0]?.[1]]).toEqual([2800, 60000]);
    fake.once[0]?.[0]();
    expect(store.get(SIGNIN_RECHECK_KEY)).toBeNull();
    fake.every[0]?.[0]();
    fake.focus[0]?.();
    expect(fake.once[1]?.[1]).toBe(500);
    fake.once[1]?.[0]();
    expect(kinds).toEqual([CheckKind.Forced, CheckKind.Passive, CheckKind.Passive]);
  });

  it('stays quiet while the welcome panel is open; the held-back forced check runs next', () => {
    const store = memoryStore();
    store.set(SIGNIN_RECHECK_KEY, '1');
    const kinds: CheckKind[] = [];
    let panelOpen = true;
    const fake = fakeTimers();
    scheduleBrowseChecks({ check: async (kind) => (kinds.push(kind), null) }, () => panelOpen, store, fake.timers);
    fake.once[0]?.[0]();
    fake.every[0]?.[0]();
    expect(kinds).toEqual([]);
    panelOpen = false;
    fake.every[0]?.[0]();
    fake.every[0]?.[0]();
    expect(kinds).toEqual([CheckKind.Forced, CheckKind.Passive]);
  });
});
