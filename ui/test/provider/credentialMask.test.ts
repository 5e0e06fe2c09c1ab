import { describe, expect, it } from 'vitest';
import { maskCredentials } from '../../src/provider/credentialMask';

describe('credentials hidden on screen', () => {
  it.each([
    ['loadfile http://h:8080/movie/ann/s3cret/7.mkv failed', 'loadfile http://h:8080/movie/***/***/7.mkv failed'],
    ['http://h/LIVE/ann/s3cret/5.m3u8', 'http://h/LIVE/***/***/5.m3u8'],
    ['http://h/timeshift/ann/s3cret/60/2024-01-15:18-00/5.ts', 'http://h/timeshift/***/***/60/2024-01-15:18-00/5.ts'],
    [
      'http://h/get.php?Username=ann&PASSWORD=s%26cret&type=m3u_plus',
      'http://h/get.php?Username=***&PASSWORD=***&type=m3u_plus',
    ],
    ['https://ann:s3cret@cdn.test/list.m3u', 'https://***@cdn.test/list.m3u'],
    ['http://h:8080/ann/s3cret/12345', 'http://h:8080/***/***/12345'],
    ['(http://h:8080/ann/s3cret/12345.ts)', '(http://h:8080/***/***/12345.ts)'],
    [
      'http://proxy.test/play?src=http%3A%2F%2Fh%2Fget.php%3Fusername%3Dann%26password%3Ds3cret',
      'http://proxy.test/play?src=http%3A%2F%2Fh%2Fget.php%3Fusername%3D***%26password%3D***',
    ],
  ])('%s', (text, shown) => {
    expect(maskCredentials(text)).toBe(shown);
    expect(maskCredentials(text)).not.toMatch(/ann|s3cret|s%26cret/);
  });

  it.each([
    'load libmpv.so.2: not found',
    'http://cdn.test/films/best/trailer.mp4',
    'http://h/news/7',
    'user@example.com wrote',
  ])('leaves %s alone', (text) => expect(maskCredentials(text)).toBe(text));
});
