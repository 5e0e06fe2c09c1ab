import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  classifyLanguage,
  hasKidWord,
  isBlockedTitle,
  isFamousKidsChannel,
  isKidChannel,
  norm,
} from '../../src/kids/kidsFilter';
import {
  BLOCKED_TITLES,
  FAMOUS_KIDS_CHANNELS,
  KIDS_STEMS,
  KIDS_WORDS,
  STEM_EXCLUSIONS,
} from '../../src/kids/kidsWords';
import { LANGUAGE_NAMES, MULTI_REGION_WORDS, NEUTRAL_WORDS, PREFIX_CODES } from '../../src/kids/kidsLanguages';
import * as reference from './referenceClassifier';

function answers(classify: typeof reference, name: unknown): string {
  const language = classify.classifyLanguage(name);
  return [
    classify.hasKidWord(name),
    classify.isKidChannel(name),
    classify.isFamousKidsChannel(name),
    classify.isBlockedTitle(name),
    language.kind === 'languages' ? language.codes.join(',') : language.kind,
  ].join(' ');
}

const fast = { classifyLanguage, hasKidWord, isBlockedTitle, isFamousKidsChannel, isKidChannel } as typeof reference;

/** The names among `names` the two classifiers disagree on. */
function disagreements(names: readonly string[]): string[] {
  return names.filter((name) => answers(fast, name) !== answers(reference, name));
}

// Pieces real names are made of, and the characters that fold in unusual ways.
const tableWords = [
  ...KIDS_WORDS,
  ...KIDS_STEMS.flatMap((stem) => [stem, `${stem}kanalen`]),
  ...STEM_EXCLUSIONS,
  ...FAMOUS_KIDS_CHANNELS,
  ...BLOCKED_TITLES,
  ...LANGUAGE_NAMES.keys(),
  ...MULTI_REGION_WORDS.keys(),
  ...NEUTRAL_WORDS,
  ...PREFIX_CODES.keys(),
  'Детский',
  'ΠΑΙΔΙΚΆ',
  'ΣΑΣ',
  'キッズ',
  'news',
  'hd',
];
const oddCharacters = [
  ..."|-–—:▶► \t\u00a0\u3000()+.'ı\u0130ΣσςøæłđÆØ\u0301\u0338\u0483éÉñçİ\u212a\u1d34🏆🧸\ud800\udfff",
];
const fragment = fc.oneof(
  fc.constantFrom(...tableWords),
  fc.constantFrom(...tableWords).map((word) => word.toUpperCase()),
  fc.constantFrom(...oddCharacters),
  fc.string({ maxLength: 4, unit: 'binary' }),
  fc.string({ maxLength: 6 }),
);

describe('the kids classifier agrees with plain text processing', () => {
  it('on generated names', () => {
    fc.assert(
      fc.property(fc.array(fragment, { maxLength: 8 }), fc.constantFrom('', ' ', '-', '_'), (parts, joint) => {
        expect(disagreements([parts.join(joint)])).toEqual([]);
      }),
      { numRuns: 3000 },
    );
  }, 60_000);

  it('on every character between and inside words', () => {
    const names: string[] = [];
    for (let code = 0; code < 0x10000; code++) {
      const character = String.fromCharCode(code);
      names.push(`BA${character}RN`, `NO${character}RSK${character}KIDS`, `Y${character}-${character}UK| ${character}`);
    }
    expect(disagreements(names)).toEqual([]);
  }, 60_000);

  it('folds each character as a whole name is folded', () => {
    expect(norm('Børnekanalen ÆØ İ')).toBe(reference.norm('Børnekanalen ÆØ İ'));
  });
});
