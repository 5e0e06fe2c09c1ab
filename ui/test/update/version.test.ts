import { describe, expect, it } from 'vitest';
import { compareVersions, isReadableVersion } from '../../src/update/version';

describe('compareVersions', () => {
  it.each([
    ['1.16.3', '1.16.3.0', 0],
    ['1.16.3', '1.16.3', 0],
    ['1.16.10', '1.16.9', 1],
    ['1.16.9', '1.16.10', -1],
    ['2', '1.99.99', 1],
    ['1.16.4beta', '1.16.4', 0],
    ['1.16.5rc1', '1.16.4', 1],
    ['1.x.9', '1.0.9', 0],
    ['', '0.0', 0],
    ['garbage', '0', 0],
    ['1..2', '1.0.2', 0],
    ['99999999999999999999', '1', 1],
  ])('%s vs %s → %i', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
    expect(compareVersions(b, a)).toBe(-expected || 0);
  });

  it('survives values that are not text', () => {
    expect(compareVersions(undefined as unknown as string, null as unknown as string)).toBe(0);
  });
});

describe('isReadableVersion', () => {
  it.each([
    ['1.16.4', true],
    ['1.16.4-beta.2', true],
    ['1', true],
    ['v1.2', false],
    ['1.2<script>', false],
    ['', false],
    ['1.2.', false],
    ['1.' + '2'.repeat(40), false],
    [42, false],
  ])('%s → %s', (text, expected) => {
    expect(isReadableVersion(text)).toBe(expected);
  });
});
