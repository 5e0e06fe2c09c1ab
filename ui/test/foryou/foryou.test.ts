import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import '../../src/foryou/ForYou';
import { startSection } from '../../src/browse/sections';
import { watchedShows } from '../../src/foryou/extraRails';
import { heroQuality, heroStars, provRating } from '../../src/foryou/hero';
import { openLangPicker } from '../../src/foryou/picker';
import { readLangPrefs, seriesIdToOpen } from '../../src/foryou/seriesPath';
import { buildCatalogIndex } from '../../src/recs/catalogIndex';
import type { RecItem } from '../../src/recs/rows';
import { settings } from '../../src/store/store';

beforeEach(() => {
  localStorage.clear();
  document.body.replaceChildren();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('For You pieces', () => {
  it('is the start section when none is remembered', () => {
    expect(startSection('xtream')).toBe('foryou');
    settings.set('nav_section', 'vod');
    expect(startSection('xtream')).toBe('vod');
    settings.set('nav_section', 'foryou');
    expect(startSection('m3u')).toBe('live');
  });

  it.each([
    [{ rating_5based: '4.5', rating: '3' }, 9],
    [{ rating_5based: '0', rating: '7.2' }, 7.2],
    [{ rating: '608' }, 0],
    [{ rating_5based: 55, rating: 'N/A' }, 0],
    [{}, 0],
  ])('provider rating of %j is %d', (item, expected) => {
    expect(provRating(item)).toBeCloseTo(expected);
  });

  it('draws stars by halves of the score and finds the quality badge', () => {
    expect([0, 1, 6.8, 7, 9.9, 10].map(heroStars)).toEqual(['', '★☆☆☆☆', '★★★☆☆', '★★★★☆', '★★★★★', '★★★★★']);
    expect(['NF - Show 4K', 'Show (UHD)', 'Show 1080p', 'FHD Show', 'HDR Show', 'Show'].map(heroQuality)).toEqual([
      '4K',
      '4K',
      'HD',
      'HD',
      '',
      '',
    ]);
  });

  it('opens the variant of the chosen language, else the canonical copy', () => {
    const index = buildCatalogIndex([
      { series_id: 1, name: 'NF - Dark', tmdb: '5', genre: 'Drama' },
      { series_id: 2, name: 'DE - Dark', tmdb: '5', genre: 'Drama' },
    ]);
    const item = { ...index.groups.get('5')! } as RecItem;
    expect(seriesIdToOpen(item)).toBe('1');
    settings.set('langpref_5', 'de');
    expect(seriesIdToOpen(item)).toBe('2');
    settings.set('langpref_5', 'ko');
    expect(seriesIdToOpen(item)).toBe('1');
  });

  it('reads language preferences defensively', () => {
    for (const [stored, expected] of [
      ['["en","ko"]', ['en', 'ko']],
      ['null', null],
      ['[]', null],
      ['{"a":1}', null],
      ['not json', null],
    ] as const) {
      settings.set('recs_lang_prefs', stored);
      expect(readLangPrefs()).toEqual(expected);
    }
  });

  it('lists favourite shows and shows with five distinct episodes once, by series id', () => {
    const episode = (seriesId: number, id: number) => ({
      _section: 'series' as const,
      series_id: seriesId,
      stream_id: id,
      name: 'x',
    });
    const signal = [
      ...[1, 2, 3, 4, 5].map((id) => episode(30, id)),
      ...[1, 2, 3, 4, 4, 4].map((id) => episode(7, id)),
      ...[1, 2, 3, 4, 5].map((id) => episode(12, id)),
    ];
    const favourites = {
      '12': { series_id: 12, name: 'Fav', _section: 'series' as const },
      '99': { stream_id: 99, name: 'Film', _section: 'vod' as const },
    };
    const shows = watchedShows(favourites, signal);
    expect(shows.map((show) => [show.series_id, show.name])).toEqual([
      [12, 'Fav'],
      [30, 'x'],
    ]);
  });
});

describe('chip picker', () => {
  it('keeps the pick order, numbers it, insists on one, and allows one picker at a time', () => {
    vi.useFakeTimers();
    const saved: string[][] = [];
    const picker = openLangPicker({
      initial: ['fr', 'fr'],
      ordered: true,
      minOne: true,
      onSave: (codes) => saved.push(codes),
    })!;
    expect(openLangPicker({})).toBeNull();
    const chip = (code: string) => document.querySelector<HTMLButtonElement>(`.chip[data-code="${code}"]`)!;
    chip('ko').click();
    chip('en').click();
    expect(['fr', 'ko', 'en'].map((code) => chip(code).querySelector('.chip-badge')!.textContent)).toEqual([
      '1',
      '2',
      '3',
    ]);
    for (const code of ['fr', 'ko', 'en']) chip(code).click();
    document.querySelector<HTMLButtonElement>('.picker-save')!.click();
    expect(document.querySelector('.picker-error')!.textContent).toBe('Pick at least one language.');
    chip('ja').click();
    document.querySelector<HTMLButtonElement>('.picker-save')!.click();
    expect(saved).toEqual([['ja']]);
    expect(picker.element.isConnected).toBe(false);
  });

  it('Back presses Skip when there is one; the backdrop dismisses', () => {
    const events: string[] = [];
    const first = openLangPicker({ showSkip: true, onSkip: () => events.push('skip') })!;
    first.back();
    const second = openLangPicker({ onDismiss: () => events.push('dismiss') })!;
    second.element.click();
    expect(events).toEqual(['skip', 'dismiss']);
    expect(document.querySelector('.picker')).toBeNull();
  });
});
