import { describe, expect, it } from 'vitest';
import { AcceleratedSeek, formatTime, seekFlashText, seekTarget } from '../../src/player/timeline';
import { SPEEDS, speedButtonLabel, speedMenuLabel, storedSpeed } from '../../src/player/speed';
import { memoryStore } from './support';

describe('time readout', () => {
  it.each([
    [0, '00:00'],
    [-4, '00:00'],
    [NaN, '00:00'],
    [59.9, '00:59'],
    [61, '01:01'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [36_061, '10:01:01'],
  ])('%s s reads %s', (seconds, text) => {
    expect(formatTime(seconds)).toBe(text);
  });

  it('keeps seek targets inside the item', () => {
    expect([seekTarget(-10, 100), seekTarget(50, 100), seekTarget(120, 100), seekTarget(5, 0)]).toEqual([0, 50, 99, 0]);
  });
});

describe('accelerated seek', () => {
  it('grows the step with the time a key is held', () => {
    const seek = new AcceleratedSeek();
    const steps: number[] = [];
    for (let ms = 0; ms <= 5000; ms += 100) steps.push(seek.step(1, ms));
    expect(steps[0]).toBe(10);
    expect(steps[10]).toBe(22);
    expect(steps[20]).toBe(58);
    expect(steps[44]).toBe(240);
    expect(steps[50]).toBe(240);
  });

  it('starts again after a pause, a direction change or a release', () => {
    const seek = new AcceleratedSeek();
    seek.step(1, 0);
    seek.step(1, 400);
    expect(seek.step(1, 800)).toBeCloseTo(10 + 0.64 * 12);
    expect(seek.step(1, 1300)).toBe(10);
    seek.step(1, 1700);
    expect(seek.step(-1, 1800)).toBe(10);
    seek.step(-1, 2100);
    seek.release();
    expect(seek.step(-1, 2200)).toBe(10);
  });

  it('flashes rounded steps', () => {
    expect(seekFlashText(1, 21.6)).toBe('⏩ +22s');
    expect(seekFlashText(-1, 10)).toBe('⏪ -10s');
  });
});

describe('speed', () => {
  it('labels and reads the stored speed', () => {
    expect(SPEEDS.map(speedMenuLabel)).toEqual([
      '2×',
      '1.75×',
      '1.5×',
      '1.25×',
      '1× (normal)',
      '0.75×',
      '0.5×',
      '0.25×',
    ]);
    expect(speedButtonLabel(1)).toBe('1×');
    expect(storedSpeed(memoryStore({ player_speed: '1.5' }).store)).toBe(1.5);
    expect(storedSpeed(memoryStore({ player_speed: '16' }).store)).toBe(1);
  });
});
