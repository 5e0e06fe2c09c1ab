import { describe, expect, it } from 'vitest';
import { FuzzyIndex, fuzzyMatch, lev, normTxt } from '../../src/browse/fuzzy';

describe('normTxt', () => {
  it.each([
    ['Sky-Sports', 'sky sports'],
    ['  BBC   One | HD ', 'bbc one hd'],
    ['Ärztin: Folge 2', 'ärztin folge 2'],
    ['Новости 24', 'новости 24'],
    ['!!!', ''],
  ])('%s → %s', (text, normalised) => expect(normTxt(text)).toBe(normalised));
});

describe('lev', () => {
  it.each([
    ['leauge', 'league', 1],
    ['', 'abc', 3],
    ['kitten', 'sitting', 3],
    ['ab', 'ba', 1],
    ['ca', 'abc', 3],
    ['same', 'same', 0],
  ])('%s ~ %s = %i', (left, right, distance) => {
    expect(lev(left, right)).toBe(distance);
    expect(lev(right, left)).toBe(distance);
  });
});

describe('fuzzyMatch', () => {
  it.each([
    ['Premier League HD', 'premier leauge', true],
    ['BBC1', 'bbc', true],
    ['BBC2 HD', 'bbc two', false],
    ['Sky Sports', 'Sky-Sports', true],
    ['Sports Sky', 'sky sports', true],
    ['Discovery Channel', 'discovry', true],
    ['Discovery Channel', 'dsicovery', true],
    ['Eurosport 2', 'eurosprot', true],
    ['CNN', 'cnm', false],
    ['anything', '', true],
    ['', 'query', false],
    ['Formula 1 Grand Prix', 'grand prix', true],
    ['National Geographic', 'geograph', true],
    ['National Geographic', 'geography channel', false],
  ])('%s ~ %s → %s', (text, query, expected) => expect(fuzzyMatch(text, query)).toBe(expected));
});

describe('FuzzyIndex', () => {
  it('answers exactly what fuzzyMatch answers for every text', () => {
    const words = [
      'sky',
      'sports',
      'news',
      'bbc',
      'one',
      'two',
      'premier',
      'league',
      'hd',
      'uk',
      'se|',
      'kids',
      'film4',
    ];
    let seed = 7;
    const next = () => (seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648) / 2_147_483_648;
    const texts = Array.from({ length: 400 }, () =>
      Array.from({ length: 1 + Math.floor(next() * 4) }, () => words[Math.floor(next() * words.length)]).join(' '),
    );
    texts.push('', 'Premier League HD');
    const index = new FuzzyIndex(texts);
    for (const query of ['premier leauge', 'sky-sports', 'bbc two', 'news', 'sprots hd', 'uk', '', 'kidz', 'film']) {
      const expected = texts.flatMap((text, position) => (fuzzyMatch(text, query) ? [position] : []));
      expect(index.search(query)).toEqual(expected);
    }
    expect(index.search('sky', 3)).toHaveLength(3);
  });
});
