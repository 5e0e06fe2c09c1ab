import { describe, expect, it } from 'vitest';
import { jsonMembers, memberValue } from '../../src/guide/jsonMembers';

/** The members as JSON.parse would give them, read through the index. */
function parsedMembers(text: string): Record<string, unknown> | null {
  const members = jsonMembers(text);
  if (!members) return null;
  return Object.fromEntries([...members].map(([key, range]) => [key, memberValue(text, range)]));
}

describe('JSON members', () => {
  it('finds every member as JSON.parse reads it, whatever its strings hold', () => {
    for (const value of [
      {},
      { a: [{ s: 1, e: 2, t: 'x ] } [ { , " \\ ', d: '\\"' }], 'b\\"c': 'q"', 'é\u2028': [[], {}, null, true, -1.5e3] },
      { 'tab\there': '\\', dup: 1, '': 'empty key' },
      { '\\': { nested: { deeper: ['}'] } }, n: 0 },
    ]) {
      const text = JSON.stringify(value, null, 1);
      expect(parsedMembers(text)).toEqual(value);
      expect(parsedMembers(JSON.stringify(value))).toEqual(value);
    }
    // The last of a repeated key wins, and only the part asked for is read.
    expect(parsedMembers(' {"a":1,"a":[2]} ')).toEqual({ a: [2] });
    const record = '{"url":"u","map":{"x":[1]},"t":5}';
    const map = jsonMembers(record)!.get('map')!;
    const inner = jsonMembers(record, map[0], map[1])!;
    expect([...inner.keys()]).toEqual(['x']);
    expect(memberValue(record, inner.get('x')!)).toEqual([1]);
  });

  it('answers null for what is not one object, and leaves bad values to their reader', () => {
    for (const text of [
      '',
      ' ',
      '[]',
      '"{}"',
      '{',
      '{"a":1',
      '{"a" 1}',
      '{"a":}',
      '{"a":1,}',
      '{"a":[1}',
      '{"a":"x}',
      '{a:1}',
      '{"a":1} x',
      '{"a":{"b":[}]}}',
      '<html>not json',
    ]) {
      expect(jsonMembers(text), text).toBeNull();
    }
    const loose = '{"a":tru,"b":[1]}';
    const members = jsonMembers(loose)!;
    expect(memberValue(loose, members.get('a')!)).toBeUndefined();
    expect(memberValue(loose, members.get('b')!)).toEqual([1]);
  });
});
