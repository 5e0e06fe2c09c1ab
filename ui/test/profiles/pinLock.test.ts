import { describe, expect, it } from 'vitest';
import { PinLock, pinWaitMs } from '../../src/profiles/pinLock';
import { KeyValueStore } from '../../src/store/store';
import { MemoryStorage } from '../support/memoryStorage';

function lock() {
  const backend = new MemoryStorage();
  let nowMs = 1_000_000;
  const store = new KeyValueStore(() => backend);
  return { store, backend, pins: new PinLock(store, () => nowMs), advance: (ms: number) => (nowMs += ms) };
}

describe('profile PIN', () => {
  it('keeps only a salted hash: the PIN text is nowhere in the store, and equal PINs hash differently', async () => {
    const { pins, backend } = lock();
    await pins.setPin('a', '1234');
    await pins.setPin('b', '1234');
    const stored = [...backend.items.values()];
    expect(stored.join(' ')).not.toContain('1234');
    expect(stored[0]).not.toBe(stored[1]);
    expect(await pins.check('a', '1234')).toEqual({ result: 'open' });
    expect(await pins.check('a', '4321')).toEqual({ result: 'wrong' });
  });

  it.each(['12a4', '123', '12345', ' 1234'])('refuses "%s" as a PIN', async (pin) => {
    await expect(lock().pins.setPin('a', pin)).rejects.toThrow('PIN must be exactly 4 digits (or blank).');
  });

  it('a blank PIN removes it; a profile without a PIN is open', async () => {
    const { pins } = lock();
    await pins.setPin('a', '0000');
    await pins.setPin('a', '');
    expect(pins.hasPin('a')).toBe(false);
    expect(await pins.check('a', '')).toEqual({ result: 'open' });
  });

  it('slows down after three wrong entries, survives a reload, and the right PIN resets the count', async () => {
    const { pins, store, advance } = lock();
    await pins.setPin('a', '2468');
    for (let attempt = 0; attempt < 3; attempt++) expect((await pins.check('a', '0000')).result).toBe('wrong');
    // Even the right PIN waits, and a new lock over the same store (a reload) waits as well.
    expect(await pins.check('a', '2468')).toEqual({ result: 'wait', waitMs: 30_000 });
    expect(new PinLock(store, () => 1_000_000 + 10_000).waitMs('a')).toBe(20_000);
    advance(30_000);
    expect((await pins.check('a', '1111')).result).toBe('wrong');
    expect(pins.waitMs('a')).toBe(60_000);
    advance(60_000);
    expect(await pins.check('a', '2468')).toEqual({ result: 'open' });
    expect(pins.waitMs('a')).toBe(0);
    expect([0, 1, 2, 3, 4, 5, 20].map(pinWaitMs)).toEqual([0, 0, 0, 30_000, 60_000, 120_000, 900_000]);
  });

  it('a garbled stored hash or wait record opens nothing and blocks nothing forever', async () => {
    const { pins, store } = lock();
    store.set('tavio_pin_a', 'pbkdf2$99999999999$x$y');
    store.set('tavio_pin_wait_a', '{"wrong":1,"untilMs":1e300}');
    expect(pins.waitMs('a')).toBe(900_000);
    store.set('tavio_pin_wait_a', 'garbage');
    expect(await pins.check('a', '1234')).toEqual({ result: 'wrong' });
  });
});
