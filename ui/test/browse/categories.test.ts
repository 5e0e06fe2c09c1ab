import { describe, expect, it } from 'vitest';
import {
  filterCategories,
  moveGroup,
  orderCategories,
  rangeSelection,
  stepCategory,
  toggleSelection,
} from '../../src/browse/categoryOrder';
import { parseRegionTokens, regionRank } from '../../src/provider/sorting';

const categories = ['UK| News', 'SE| Sport', 'Kids', 'SE - Film', 'SERBIA'].map((name, index) => ({
  category_id: index + 1,
  category_name: name,
}));

describe('region tokens', () => {
  it.each([
    ['SE| Sports', 0],
    ['SE - News', 0],
    ['(SE) Kids', 0],
    ['|SE| Movies', 0],
    ['UK| Movies', 1],
    ['UK', 1],
    ['SERBIA', 999],
    ['', 999],
  ])('%s ranks %i with SE UK', (name, rank) => expect(regionRank(name, ['SE', 'UK'])).toBe(rank));

  it('parses what the viewer types', () => {
    expect(parseRegionTokens(' se, uk;dk ')).toEqual(['SE', 'UK', 'DK']);
    expect(parseRegionTokens('fr|de/ it')).toEqual(['FR', 'DE', 'IT']);
    expect(parseRegionTokens('  ')).toEqual([]);
  });
});

describe('category order', () => {
  const names = (list: { category_name: string }[]) => list.map((category) => category.category_name);

  it('puts manual ids first, skips unknown ones, and region-sorts the rest', () => {
    expect(names(orderCategories(categories, [], []))).toEqual(names(categories));
    expect(names(orderCategories(categories, [], ['SE', 'UK']))).toEqual([
      'SE| Sport',
      'SE - Film',
      'UK| News',
      'Kids',
      'SERBIA',
    ]);
    expect(names(orderCategories(categories, ['3', '99', '1'], ['SE']))).toEqual([
      'Kids',
      'UK| News',
      'SE| Sport',
      'SE - Film',
      'SERBIA',
    ]);
  });

  it('moves a selected group before the target in its old relative order', () => {
    const ids = ['a', 'b', 'c', 'd', 'e', 'f'];
    expect(moveGroup(ids, 'e', 'b', new Set(['d', 'f', 'e']))).toEqual(['a', 'd', 'e', 'f', 'b', 'c']);
    expect(moveGroup(ids, 'e', 'b', new Set(['a']))).toEqual(['a', 'e', 'b', 'c', 'd', 'f']);
    expect(moveGroup(ids, 'e', 'f', new Set(['d', 'f', 'e']))).toBeNull();
    expect(moveGroup(ids, 'a', 'gone', new Set())).toEqual(['b', 'c', 'd', 'e', 'f', 'a']);
  });

  it('steps one entry and refuses to leave the list', () => {
    expect(stepCategory(['a', 'b', 'c'], 'b', -1)).toEqual(['b', 'a', 'c']);
    expect(stepCategory(['a', 'b', 'c'], 'c', 1)).toBeNull();
    expect(stepCategory(['a', 'b', 'c'], 'a', -1)).toBeNull();
  });

  it('selects with ctrl and shift', () => {
    const ids = ['a', 'b', 'c', 'd'];
    let selection = toggleSelection({ selected: new Set(), anchor: null }, 'b');
    selection = rangeSelection(selection, ids, 'd', 'a');
    expect([...selection.selected].sort()).toEqual(['b', 'c', 'd']);
    expect(selection.anchor).toBe('b');
    const fromOpen = rangeSelection({ selected: new Set(), anchor: 'gone' }, ids, 'c', 'a');
    expect([...fromOpen.selected].sort()).toEqual(['a', 'b', 'c']);
    const alone = rangeSelection({ selected: new Set(), anchor: null }, ids, 'c', 'all');
    expect([...alone.selected]).toEqual(['c']);
    expect(alone.anchor).toBe('c');
  });

  it('filters by name, letter case ignored', () => {
    expect(names(filterCategories(categories, 'se'))).toEqual(['SE| Sport', 'SE - Film', 'SERBIA']);
    expect(filterCategories(categories, '')).toHaveLength(5);
  });
});
