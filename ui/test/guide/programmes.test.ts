import { describe, expect, it } from 'vitest';
import { rowBlocks, axisOrigin, labelTimes, nowScrollLeft, AXIS_PX } from '../../src/guide/geometry';
import {
  dEpg,
  listingProgrammes,
  normEpg,
  progNow,
  strToUtc,
  timeOfDay,
  type Programme,
} from '../../src/guide/programmes';

const at = (text: string) => Date.parse(`${text}Z`);
const programme = (start: string, stop: string, title = 'P'): Programme => ({
  start_ts: at(start),
  stop_ts: at(stop),
  title,
  desc: '',
});
const b64 = (text: string) => Buffer.from(text, 'utf8').toString('base64');

describe('listing texts', () => {
  it.each([
    [b64('The News'), 'The News'],
    ['Sport News', 'Sport News'],
    [b64('Café Zürich'), 'Café Zürich'],
    ['Documentary', 'Documentary'],
    ['abcd1234', 'abcd1234'],
    [b64('\u0001\u0002\u0003\u0004\u0005\u0006\u0007'), b64('\u0001\u0002\u0003\u0004\u0005\u0006\u0007')],
    [b64('<b>bold</b>'), '<b>bold</b>'],
    [Buffer.from([0xff, 0xfe, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47]).toString('base64'), '//5BQkNERUZH'],
    ['', ''],
    [null, ''],
  ])('%s reads as %s', (value, expected) => expect(dEpg(value)).toBe(expected));

  it('takes the wall-clock text through the server offset over a shifted stamp', () => {
    const [first] = listingProgrammes(
      {
        epg_listings: [
          {
            start: '2026-08-17 23:40:00',
            end: '2026-08-18 00:10:00',
            start_timestamp: '1',
            stop_timestamp: '2',
            title: b64('Late Show'),
          },
          'garbage',
        ],
      },
      7_200,
    );
    expect(new Date(first!.start_ts).toISOString()).toBe('2026-08-17T21:40:00.000Z');
    expect(first!.title).toBe('Late Show');
    expect(
      listingProgrammes({ epg_listings: [{ start: 'never', start_timestamp: '1000', stop_timestamp: '1600' }] }, 0),
    ).toEqual([{ start_ts: 1_000_000, stop_ts: 1_600_000, title: '', desc: '' }]);
    expect(listingProgrammes('<html>', 0)).toEqual([]);
    expect(strToUtc('no time here', 0)).toBe(0);
  });
});

describe('cleaning and drawing a row', () => {
  it('drops empty programmes and trims overlaps to the previous stop', () => {
    const cleaned = normEpg([
      programme('2026-01-01T10:50', '2026-01-01T12:00', 'second'),
      programme('2026-01-01T10:00', '2026-01-01T11:00', 'first'),
      programme('2026-01-01T10:10', '2026-01-01T10:40', 'inside'),
      programme('2026-01-01T13:00', '2026-01-01T13:00', 'empty'),
      programme('2026-01-01T14:00', '2026-01-01T13:00', 'backwards'),
    ]);
    expect(cleaned.map((entry) => [entry.title, new Date(entry.start_ts).toISOString().slice(11, 16)])).toEqual([
      ['first', '10:00'],
      ['second', '11:00'],
    ]);
    expect(progNow(cleaned, at('2026-01-01T11:00'))?.title).toBe('second');
    expect(progNow(cleaned, at('2026-01-01T12:00'))).toBeNull();
  });

  it('leaves a 2 px gutter, draws a running programme from x 0 and one that runs past the axis up to its end, and gives 8 px at least', () => {
    const now = at('2026-01-01T10:40');
    const origin = axisOrigin(now);
    const [first, second, short, last] = rowBlocks(
      normEpg([
        programme('2026-01-01T10:00', '2026-01-01T11:00'),
        programme('2026-01-01T10:50', '2026-01-01T12:00'),
        programme('2026-01-01T12:30', '2026-01-01T12:31'),
        programme('2026-01-01T14:00', '2026-01-01T16:00'),
      ]),
      origin,
      now,
    );
    // The axis starts at 10:10; 11:00 is 300 px in; it ends at 14:40, 1620 px in.
    expect([first!.left, first!.width, first!.now]).toEqual([0, 298, true]);
    expect([second!.left, second!.width]).toEqual([300, 358]);
    expect(short!.width).toBe(8);
    expect([last!.left, last!.width]).toEqual([1_380, 240]);
    expect(rowBlocks([programme('2026-01-01T20:00', '2026-01-01T21:00')], origin, now)).toEqual([]);
    expect(labelTimes(origin)).toHaveLength(10);
    expect(nowScrollLeft(origin, now)).toBe(180 - 24);
    expect(AXIS_PX).toBe(1_620);
  });
});

describe('time of day', () => {
  it('reads as the locale’s two-digit 24-hour time, and as toLocaleTimeString for no time at all', () => {
    for (const ms of [0, at('2026-03-29T00:59:00'), at('2026-10-25T23:30:00'), 1_700_000_000_500, NaN, 9e15]) {
      const expected = new Date(ms).toLocaleTimeString(undefined, {
        hour: '2-digit',
        minute: '2-digit',
        hour12: false,
      });
      expect(timeOfDay(ms)).toBe(expected);
    }
  });
});
