import { describe, expect, it } from 'vitest';
import { catchupAddress, fillCatchupTemplate, readCatchup, type M3UCatchup } from '../../src/provider/m3uCatchup';

// 2024-01-15 18:00:00 UTC to 18:30:00, watched at 20:00:00.
const TIMES = { startSeconds: 1_705_341_600, endSeconds: 1_705_343_400, nowSeconds: 1_705_348_800 };

describe('fillCatchupTemplate', () => {
  it.each([
    ['{utc}', '1705341600'],
    ['${start}', '1705341600'],
    ['{start}', '1705341600'],
    ['{utcend}|${end}|{end}', '1705343400|1705343400|1705343400'],
    ['{lutc}|${now}|${timestamp}', '1705348800|1705348800|1705348800'],
    ['{duration}|${duration}|{duration:60}', '1800|1800|30'],
    ['{offset}|${offset}|{offset:60}', '7200|7200|120'],
    ['{Y}-{m}-{d}:{H}-{M}-{S}', '2024-01-15:18-00-00'],
    ['{utc:Y-m-d H:M:S}', '2024-01-15%2018:00:00'],
    ['${end:YmdHMS}', '20240115183000'],
    ['no placeholders {at all', 'no placeholders {at all'],
  ])('%s', (template, expected) => {
    expect(fillCatchupTemplate(template, TIMES)).toBe(expected);
  });

  it.each(['{channel}', '${id}', '{duration:0}', '{offset:x}', '{Y:1}'])('refuses %s', (template) => {
    expect(fillCatchupTemplate(`http://a/${template}`, TIMES)).toBeNull();
  });
});

describe('catchupAddress', () => {
  const of = (type: M3UCatchup['type'], source = ''): M3UCatchup => ({ type, source, days: 1 });
  it.each([
    [
      of('default', 'http://arc.example/ch?start={utc}&end={utcend}'),
      'http://live.example/ch.m3u8',
      'http://arc.example/ch?start=1705341600&end=1705343400',
    ],
    [
      of('append', '?utc={utc}&lutc={lutc}'),
      'http://live.example/ch.ts',
      'http://live.example/ch.ts?utc=1705341600&lutc=1705348800',
    ],
    [
      of('append', '?utc={utc}'),
      'http://live.example/ch.ts?token=1',
      'http://live.example/ch.ts?token=1&utc=1705341600',
    ],
    [
      of('append', '/archive-{utc}-{duration}'),
      'http://live.example/ch',
      'http://live.example/ch/archive-1705341600-1800',
    ],
    [of('shift'), 'http://live.example/ch.ts', 'http://live.example/ch.ts?utc=1705341600&lutc=1705348800'],
    [of('shift'), 'http://live.example/ch.ts?t=1', 'http://live.example/ch.ts?t=1&utc=1705341600&lutc=1705348800'],
    [
      of('flussonic'),
      'http://f.example/ch/index.m3u8?token=x',
      'http://f.example/ch/index-1705341600-1800.m3u8?token=x',
    ],
    [of('flussonic'), 'http://f.example/ch/video.m3u8', 'http://f.example/ch/video-1705341600-1800.m3u8'],
    [of('flussonic'), 'http://f.example/ch/mpegts', 'http://f.example/ch/timeshift_abs-1705341600.ts'],
    [
      of('flussonic', 'http://f.example/ch/archive-{utc}-{duration}.ts'),
      'http://f.example/ch/mpegts',
      'http://f.example/ch/archive-1705341600-1800.ts',
    ],
  ])('%o on %s', (catchup, live, expected) => {
    expect(catchupAddress(catchup, live, TIMES)).toBe(expected);
  });

  it.each([
    ['a non-web template', of('default', 'rtmp://arc/{utc}'), 'http://live/ch.ts'],
    ['a non-web live address', of('shift'), 'rtmp://live/ch'],
    ['a flussonic address of unknown form', of('flussonic'), 'http://f.example/ch/stream'],
    ['a blank in the address', of('default', 'http://arc/{utc} x'), 'http://live/ch.ts'],
    ['a line break in the address', of('append', '\n{utc}'), 'http://live/ch.ts'],
  ])('none for %s', (_label, catchup, live) => {
    expect(catchupAddress(catchup, live, TIMES)).toBeNull();
  });
});

describe('readCatchup', () => {
  const attributes = { catchup: '', catchupType: '', catchupSource: '', catchupDays: '', timeshift: '' };
  it.each([
    [
      { catchup: 'Flussonic-HLS', catchupDays: '7' },
      { type: 'flussonic', days: 7 },
    ],
    [{ catchup: 'fs' }, { type: 'flussonic', days: 1 }],
    [
      { catchupType: 'shift', catchupDays: '9999' },
      { type: 'shift', days: 365 },
    ],
    [
      { catchup: 'shift', catchupDays: 'soon', timeshift: '4' },
      { type: 'shift', days: 1 },
    ],
    [{ timeshift: '4' }, { type: 'shift', days: 4 }],
  ])('%o', (given, expected) => {
    expect(readCatchup({ ...attributes, ...given }, 'http://live.example/ch/index.m3u8')).toMatchObject(expected);
  });

  it('refuses a template of more than 4 KB', () => {
    const source = `http://arc/{utc}?pad=${'x'.repeat(5000)}`;
    expect(readCatchup({ ...attributes, catchupSource: source }, 'http://live/ch.ts')).toBeNull();
  });
});
