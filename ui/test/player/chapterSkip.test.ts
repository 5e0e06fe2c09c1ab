import { describe, expect, it } from 'vitest';
import { ChapterSkip, skipWindows, type SkipDecision } from '../../src/player/chapterSkip';

function run(skip: ChapterSkip, positions: number[], duration: number, autoSkip = false): SkipDecision[] {
  return positions.map((position) => skip.onTime(position, duration, autoSkip));
}

describe('skip windows', () => {
  it('estimates intro and credits for a 45-minute episode without chapters', () => {
    const skip = new ChapterSkip();
    expect(run(skip, [59, 60, 200], 2700)).toEqual([
      { action: 'none' },
      { action: 'show', kind: 'intro' },
      { action: 'none' },
    ]);
    expect(skip.press(200, 2700)).toBe(285);
    expect(run(skip, [300, 420, 421, 2489, 2490], 2700)).toEqual([
      { action: 'none' },
      { action: 'none' },
      { action: 'none' },
      { action: 'none' },
      { action: 'show', kind: 'credits' },
    ]);
    expect(skip.press(2500, 2700)).toBe(2698);
    expect(run(skip, [2600], 2700)).toEqual([{ action: 'none' }]);
  });

  it('takes the intro from a chapter named like one and its following chapter', () => {
    const chapters = [
      { title: 'Cold open', time: 0 },
      { title: 'Intro', time: 30 },
      { title: 'Part 1', time: 95.5 },
      { title: 'End Credits', time: 1500 },
    ];
    const windows = skipWindows(chapters, 1600);
    expect(windows.intro).toMatchObject({ start: 30, end: 95.5 });
    expect(windows.intro!.target(40)).toBe(95.5);
    expect(windows.credits).toMatchObject({ start: 1500, end: 1598 });
    expect(
      skipWindows(
        [
          { title: 'Introduction', time: 30 },
          { title: 'x', time: 60 },
        ],
        200,
      ).intro,
    ).toBeNull();
    expect(skipWindows([{ title: 'Intro', time: 30 }], 200).intro).toBeNull();
  });

  it('leaves the chapter window at its end but includes an estimated one', () => {
    const skip = new ChapterSkip();
    skip.setChapters([
      { title: 'Intro', time: 10 },
      { title: 'Story', time: 20 },
    ]);
    expect(skip.onTime(20, 100, false)).toEqual({ action: 'none' });
    expect(skip.onTime(19.9, 100, false)).toEqual({ action: 'show', kind: 'intro' });
    expect(skip.onTime(20, 100, false)).toEqual({ action: 'hide' });
    expect(skipWindows([], 1000).intro!.end).toBe(400);
  });

  it('skips at once with auto-skip, once per episode, and again after a reset', () => {
    const skip = new ChapterSkip();
    expect(run(skip, [70, 80], 2700, true)).toEqual([
      { action: 'seek', kind: 'intro', target: 155 },
      { action: 'none' },
    ]);
    skip.reset();
    expect(skip.onTime(70, 2700, true)).toEqual({ action: 'seek', kind: 'intro', target: 155 });
  });

  it('keeps a shown button when auto-skip is switched on meanwhile', () => {
    const skip = new ChapterSkip();
    expect(skip.onTime(70, 2700, false)).toEqual({ action: 'show', kind: 'intro' });
    expect(skip.onTime(75, 2700, true)).toEqual({ action: 'none' });
  });

  it('ignores chapters without usable times', () => {
    expect(
      skipWindows(
        [
          { title: 'credits', time: null },
          { title: 'credits', time: 0 },
        ],
        300,
      ).credits,
    ).toBeNull();
  });
});
