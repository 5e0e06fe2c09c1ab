import { describe, expect, it } from 'vitest';
import {
  apiAddress,
  displayHost,
  episodeAddress,
  hasWebScheme,
  liveAddress,
  movieAddress,
  normaliseBaseAddress,
  ownPlayableAddress,
  timeshiftPathAddress,
  timeshiftQueryAddress,
  xmltvAddress,
} from '../../src/provider/addresses';

const plain = { base: 'http://tv.example:8080', user: 'alice', pass: 'secret' };
const awkward = { base: 'http://tv.example:8080/', user: 'a@b c', pass: 'p&w#1+2%3/4' };

describe('provider addresses', () => {
  it.each([
    [
      'handshake without action',
      apiAddress(plain, null),
      'http://tv.example:8080/player_api.php?username=alice&password=secret',
    ],
    [
      'empty action',
      apiAddress(plain, ''),
      'http://tv.example:8080/player_api.php?username=alice&password=secret&action=',
    ],
    [
      'action with extra parameters',
      apiAddress(plain, 'get_short_epg', [
        ['stream_id', 7],
        ['limit', 1],
      ]),
      'http://tv.example:8080/player_api.php?username=alice&password=secret&action=get_short_epg&stream_id=7&limit=1',
    ],
    ['live', liveAddress(plain, 42), 'http://tv.example:8080/live/alice/secret/42.m3u8'],
    [
      'movie with extension',
      movieAddress(plain, { stream_id: '9', container_extension: 'mkv' }),
      'http://tv.example:8080/movie/alice/secret/9.mkv',
    ],
    [
      'movie with stored _ext',
      movieAddress(plain, { stream_id: 9, _ext: 'mp4' }),
      'http://tv.example:8080/movie/alice/secret/9.mp4',
    ],
    [
      'movie default ts',
      movieAddress(plain, { stream_id: 9, container_extension: ' ' }),
      'http://tv.example:8080/movie/alice/secret/9.ts',
    ],
    [
      'episode extension',
      episodeAddress(plain, { id: '5', container_extension: 'mp4' }),
      'http://tv.example:8080/series/alice/secret/5.mp4',
    ],
    [
      'episode extension in info',
      episodeAddress(plain, { id: 5, info: { container_extension: 'avi' } }),
      'http://tv.example:8080/series/alice/secret/5.avi',
    ],
    [
      'episode stored _ext',
      episodeAddress(plain, { id: 5, _ext: 'ts' }),
      'http://tv.example:8080/series/alice/secret/5.ts',
    ],
    ['episode default mkv', episodeAddress(plain, { id: 5 }), 'http://tv.example:8080/series/alice/secret/5.mkv'],
    ['guide', xmltvAddress(plain), 'http://tv.example:8080/xmltv.php?username=alice&password=secret'],
  ])('%s', (_label, actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('percent-encodes credentials in every address and drops trailing slashes of the base', () => {
    const user = 'a%40b%20c';
    const pass = 'p%26w%231%2B2%253%2F4';
    const request = { streamId: 3, startToken: '2024-01-15:18-00', durationMinutes: 60 };
    expect(apiAddress(awkward, 'get_live_streams', [['category_id', 'x&y']])).toBe(
      `http://tv.example:8080/player_api.php?username=${user}&password=${pass}&action=get_live_streams&category_id=x%26y`,
    );
    expect(liveAddress(awkward, 3)).toBe(`http://tv.example:8080/live/${user}/${pass}/3.m3u8`);
    expect(movieAddress(awkward, { stream_id: 3 })).toBe(`http://tv.example:8080/movie/${user}/${pass}/3.ts`);
    expect(episodeAddress(awkward, { id: 3 })).toBe(`http://tv.example:8080/series/${user}/${pass}/3.mkv`);
    expect(xmltvAddress(awkward)).toBe(`http://tv.example:8080/xmltv.php?username=${user}&password=${pass}`);
    expect(timeshiftPathAddress(awkward, request)).toBe(
      `http://tv.example:8080/timeshift/${user}/${pass}/60/2024-01-15%3A18-00/3.ts`,
    );
    expect(timeshiftQueryAddress(awkward, request)).toBe(
      `http://tv.example:8080/streaming/timeshift.php?username=${user}&password=${pass}&stream=3&start=2024-01-15%3A18-00&duration=60`,
    );
    // Every credential survives a round trip through the address parser.
    const parsed = new URL(apiAddress(awkward, null));
    expect([parsed.searchParams.get('username'), parsed.searchParams.get('password')]).toEqual([
      awkward.user,
      awkward.pass,
    ]);
  });

  it('encodes hostile ids and extensions instead of letting them change the path', () => {
    expect(movieAddress(plain, { stream_id: '../../x?y', container_extension: 'mp4#z' })).toBe(
      'http://tv.example:8080/movie/alice/secret/..%2F..%2Fx%3Fy.mp4%23z',
    );
    expect(liveAddress({ ...plain, pass: 'bad\uD800' }, 1)).toBe(
      'http://tv.example:8080/live/alice/bad%EF%BF%BD/1.m3u8',
    );
  });

  it.each([
    ['  HTTP://Tv.Example:8080///  ', 'http://Tv.Example:8080'],
    ['Https://tv.example/path/', 'https://tv.example/path'],
    ['ftp://tv.example/', 'ftp://tv.example'],
  ])('normalises the base %j', (typed, stored) => {
    expect(normaliseBaseAddress(typed)).toBe(stored);
  });

  it.each([
    ['http://a', true],
    ['HTTPS://a', true],
    ['ftp://a', false],
    ['httpx://a', false],
  ])('web scheme of %s', (text, expected) => {
    expect(hasWebScheme(text)).toBe(expected);
  });

  it.each([
    ['http://cdn.example/a.m3u8', 'http://cdn.example/a.m3u8'],
    [' rtmp://live.example/app/stream ', 'rtmp://live.example/app/stream'],
    ['udp://@239.0.0.1:1234', 'udp://@239.0.0.1:1234'],
    ['file:///etc/passwd', null],
    ['javascript:alert(1)', null],
    ['not an address', null],
    ['', null],
  ])('own playable address of %j', (url, expected) => {
    expect(ownPlayableAddress({ url })).toBe(expected);
  });

  it.each([
    ['http://tv.example:8080/x', 'tv.example'],
    ['https://tv.example', 'tv.example'],
    ['tv.example:99', 'tv.example'],
    ['', ''],
  ])('display host of %j', (address, host) => {
    expect(displayHost(address)).toBe(host);
  });
});
