import { describe, expect, it } from 'vitest';
import type { TrackRecord } from '../../src/host/protocol.generated';
import {
  isClosedCaption,
  preferredSubtitle,
  storedStyleProperties,
  subtitleEntries,
  subtitlePreferenceKey,
} from '../../src/player/subtitles';
import { memoryStore } from './support';

function sub(id: number, fields: Partial<TrackRecord> = {}): TrackRecord {
  return { type: 'sub', id, lang: '', title: '', codec: 'subrip', selected: false, ...fields };
}

describe('subtitle tracks', () => {
  it.each([
    [{ codec: 'eia_608' }, true],
    [{ codec: 'CEA-708' }, true],
    [{ title: 'English SDH' }, true],
    [{ title: 'English (CC)' }, true],
    [{ title: 'Closed Captions' }, true],
    [{ title: 'Accent' }, false],
    [{ title: 'English' }, false],
  ])('%j is a closed caption: %s', (fields, expected) => {
    expect(isClosedCaption(sub(1, fields))).toBe(expected);
  });

  it('lists closed captions last and marks them when their label does not say so', () => {
    const entries = subtitleEntries([
      sub(1, { codec: 'eia_608', lang: 'en' }),
      { type: 'audio', id: 1, lang: 'en', title: '', codec: 'aac', selected: true },
      sub(2, { lang: 'sv' }),
      sub(3, { title: 'English CC', codec: 'eia_608' }),
    ]);
    expect(entries.map((entry) => `${entry.index}:${entry.label}`)).toEqual(['1:sv', '0:en [CC]', '2:English CC']);
  });

  it.each([
    ['en|2', [sub(1), sub(2), sub(3)], 3],
    ['en|2', [sub(1, { lang: 'sv' }), sub(2, { lang: 'en' })], 2],
    ['en|2', [sub(7)], 7],
    ['fr|5', [sub(1), sub(2)], null],
    ['__off__', [sub(1)], null],
    ['en|0', [sub(1, { selected: true }), sub(2, { lang: 'en' })], null],
    ['|1', [sub(1), sub(2)], 2],
    ['garbage', [sub(1), sub(2)], null],
  ])('preference %s picks track %s', (preference, tracks, expected) => {
    expect(preferredSubtitle(preference, tracks)?.id ?? null).toBe(expected);
  });

  it.each([
    ['77', '5', true, 'subpref_77'],
    ['', '5', false, 'subpref_v5'],
    ['', '', false, null],
  ])('preference key for series %s, stream %s', (seriesId, streamId, episode, expected) => {
    expect(subtitlePreferenceKey(seriesId, streamId, episode)).toBe(expected);
  });
});

describe('subtitle style', () => {
  const text = (entries: Record<string, string>) =>
    storedStyleProperties(memoryStore(entries).store).map(({ prop, value }) => `${prop}=${value}`);

  it('applies scale, colour, background and position in that order', () => {
    expect(text({ sub_scale: '1.4', sub_color: '#FFFFFF00', sub_bg: 'box', sub_pos: '10' })).toEqual([
      'sub-scale=1.4',
      'sub-color=#FFFFFF00',
      'sub-border-style=background-box',
      'sub-back-color=#000000',
      'sub-shadow-offset=0',
      'sub-pos=10',
    ]);
    expect(text({ sub_bg: 'shadow' }).slice(2, 6)).toEqual([
      'sub-border-style=outline-and-shadow',
      'sub-back-color=#00000000',
      'sub-shadow-color=#000000',
      'sub-shadow-offset=3',
    ]);
  });

  it('sends only the offered values, whatever the store holds', () => {
    expect(text({ sub_scale: '99', sub_color: 'red', sub_bg: 'neon', sub_pos: '-5' })).toEqual([
      'sub-scale=1',
      'sub-color=#FFFFFFFF',
      'sub-border-style=outline-and-shadow',
      'sub-back-color=#00000000',
      'sub-shadow-offset=0',
      'sub-pos=100',
    ]);
  });
});
