import { describe, expect, it } from 'vitest';
import { MAX_CHANGELOG_CHARS, releaseOfRow, updatePlatform } from '../../src/update/releaseRow';

const DIGEST = 'AB'.repeat(32);

describe('releaseOfRow', () => {
  it('keeps a well-formed row, with the digest in lower case', () => {
    expect(
      releaseOfRow({
        version: ' 1.16.4 ',
        changelog: 'a\nb',
        download_url: ' https://x.example/s.run ',
        sha256: DIGEST,
        mandatory: true,
      }),
    ).toEqual({
      version: '1.16.4',
      changelog: 'a\nb',
      downloadUrl: 'https://x.example/s.run',
      sha256: DIGEST.toLowerCase(),
      mandatory: true,
    });
  });

  it.each([
    ['javascript:alert(1)', ''],
    ['file:///etc/passwd', ''],
    ['http://has space/x', ''],
    ['ftp://x/y', ''],
    [42, ''],
    [`https://x.example/${'a'.repeat(3000)}`, ''],
    ['HTTP://x.example/y', 'HTTP://x.example/y'],
  ])('address %s → %s', (address, expected) => {
    expect(releaseOfRow({ version: '2', download_url: address, sha256: DIGEST })?.downloadUrl).toBe(expected);
  });

  it('drops what cannot be trusted: short or non-hex digests, non-boolean flags, endless notes', () => {
    const row = releaseOfRow({
      version: '2',
      sha256: 'abc',
      mandatory: 'true',
      changelog: 'x'.repeat(MAX_CHANGELOG_CHARS + 5),
    });
    expect([row?.sha256, row?.mandatory, row?.changelog.length, row?.downloadUrl]).toEqual([
      '',
      false,
      MAX_CHANGELOG_CHARS,
      '',
    ]);
    expect(releaseOfRow({ version: '2', sha256: 'g'.repeat(64) })?.sha256).toBe('');
  });

  it('refuses rows without a readable version', () => {
    for (const row of [null, 'text', {}, { version: 'abc' }, { version: '<b>1</b>' }, { version: 3 }]) {
      expect(releaseOfRow(row)).toBeNull();
    }
  });
});

describe('updatePlatform', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2', 'linux'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'macos'],
  ])('%s → %s', (agent, platform) => {
    expect(updatePlatform(agent)).toBe(platform);
  });
});
