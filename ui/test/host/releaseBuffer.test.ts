import { describe, expect, it } from 'vitest';
import { releaseBuffer } from '../../src/host/releaseBuffer';

describe('releaseBuffer', () => {
  it('detaches a buffer, and leaves an empty one alone', () => {
    const buffer = new Uint8Array(1024).fill(7).buffer;
    releaseBuffer(buffer);
    expect(buffer.byteLength).toBe(0);
    expect(() => releaseBuffer(new ArrayBuffer(0))).not.toThrow();
  });
});
