import { describe, expect, it } from 'vitest';
import { OrderedTable } from '../../src/tables/OrderedTable';

describe('ordered tables', () => {
  it('keeps entries by order, ties in the order added, and replaces an entry with a known id', () => {
    const table = new OrderedTable([
      { id: 'b', order: 20 },
      { id: 'a', order: 10 },
      { id: 'c', order: 20 },
    ]);
    table.add({ id: 'd', order: 15 });
    table.add({ id: 'a', order: 30 });
    table.remove('missing');
    expect(table.list().map((entry) => entry.id)).toEqual(['d', 'b', 'c', 'a']);
    table.remove('b');
    expect(table.list().map((entry) => `${entry.id}${entry.order}`)).toEqual(['d15', 'c20', 'a30']);
  });
});
