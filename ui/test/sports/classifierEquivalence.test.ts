import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { CatalogueItem } from '../../src/provider/types';
import { buildSportsIndex, classifyText } from '../../src/sports/sportsIndex';
import { GENERIC_SPORT_WORDS, SPORTS } from '../../src/sports/sportTable';
import * as reference from './referenceSportsIndex';

// Pieces real names and groups are made of, and characters that normalise in unusual ways.
const words = [
  ...SPORTS.flatMap((sport) => sport.keywords),
  ...GENERIC_SPORT_WORDS,
  'UK|',
  'SE:',
  'HD',
  'replay',
  'Fotbollskanalen',
  'Venus',
  'conflict',
  '#',
  ' # ',
];
const oddCharacters = [...'|-–:. \t\u00a0()+#éÉßİΣ\u0301🏆⚽\ud83c\ud800\udfff'];
const piece = fc.oneof(
  fc.constantFrom(...words),
  fc.constantFrom(...words).map((word) => word.toUpperCase()),
  fc.constantFrom(...oddCharacters),
  fc.string({ maxLength: 4, unit: 'binary' }),
  fc.string({ maxLength: 6 }),
);
const text = fc
  .tuple(fc.array(piece, { maxLength: 6 }), fc.constantFrom('', ' ', '-'))
  .map(([parts, joint]) => parts.join(joint));
// A phrase split between the end of a name and the start of its group ("Premier" / "League").
const phrases = [...SPORTS.flatMap((sport) => sport.keywords), ...GENERIC_SPORT_WORDS].filter((word) =>
  word.includes(' '),
);
const split = fc
  .tuple(fc.constantFrom(...phrases), text, text)
  .map(([phrase, before, after]) => [
    `${before} ${phrase.slice(0, phrase.indexOf(' '))}`,
    `${phrase.slice(phrase.indexOf(' '))}${after}`,
  ]);
const channel: fc.Arbitrary<CatalogueItem> = fc
  .record(
    {
      name: fc.oneof(text, fc.integer(), fc.constant(undefined)),
      group: fc.oneof(text, fc.constant(''), fc.integer()),
      category_id: fc.constantFrom('1', '2', '3', 4, undefined),
      category_name: fc.oneof(text, fc.constant(undefined)),
      stream_id: fc.oneof(fc.integer({ min: 8190, max: 8200 }), fc.constantFrom('8197', ' 368483 ', 368483, 'x')),
    },
    { requiredKeys: [] },
    // Provider data is untrusted: numbers where texts belong too.
  )
  .map((item) => item as unknown as CatalogueItem);
const categoryNames = new Map([
  ['1', 'UK| Sports'],
  ['2', 'SE| Fotboll'],
  ['3', 'Sky'],
]);

describe('the sport classifier agrees with scanning each channel whole', () => {
  it('on generated channel lists', () => {
    fc.assert(
      fc.property(fc.array(channel, { maxLength: 12 }), fc.boolean(), (list, withNames) => {
        const names = withNames ? categoryNames : undefined;
        const found = buildSportsIndex(list, names).map((entry) => [list.indexOf(entry.channel), [...entry.codes]]);
        const expected = reference
          .buildSportsIndex(list, names)
          .map((entry) => [list.indexOf(entry.channel), entry.codes]);
        expect(found).toEqual(expected);
      }),
      { numRuns: 2000 },
    );
  }, 60_000);

  it('on phrases running from a name into its group', () => {
    fc.assert(
      fc.property(fc.array(split, { minLength: 1, maxLength: 4 }), (pairs) => {
        const list: CatalogueItem[] = pairs.map(([name, group], id) => ({ name, group, stream_id: id }));
        const found = buildSportsIndex(list).map((entry) => [list.indexOf(entry.channel), [...entry.codes]]);
        const expected = reference.buildSportsIndex(list).map((entry) => [list.indexOf(entry.channel), entry.codes]);
        expect(found).toEqual(expected);
      }),
      { numRuns: 1000 },
    );
  }, 60_000);

  it('on names, groups and programme titles', () => {
    fc.assert(
      fc.property(text, text, text, (name, group, title) => {
        expect(classifyText(name, group, title)).toEqual(reference.classifyText(name, group, title));
      }),
      { numRuns: 2000 },
    );
  }, 60_000);
});
