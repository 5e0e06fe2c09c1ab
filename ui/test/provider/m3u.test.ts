import { describe, expect, it } from 'vitest';
import { parseM3U } from '../../src/provider/m3u';

const lines = (...text: string[]) => text.join('\n');

describe('parseM3U', () => {
  it('reads the attributes, title and address of an entry', () => {
    const result = parseM3U(
      lines(
        '#EXTM3U x-tvg-url="http://guide.example/epg.xml"',
        '#EXTINF:-1 tvg-id="alpha1" tvg-name="A" tvg-logo="a.png" group-title="News",Alpha',
        'http://s.example/1.ts',
      ),
    );
    expect(result.cats).toEqual([{ category_id: 'g_0', category_name: 'News' }]);
    expect(result.all).toEqual([
      {
        name: 'A',
        title: 'A',
        stream_icon: 'a.png',
        logo: 'a.png',
        epg_channel_id: 'alpha1',
        group: 'News',
        _section: 'live',
        url: 'http://s.example/1.ts',
        stream_id: 'm3u_0',
      },
    ]);
    expect(result.items).toEqual({ g_0: result.all });
  });

  it.each([
    [
      'no attributes',
      lines('#EXTINF:-1,Alpha', 'http://x/1'),
      { name: 'Alpha', group: 'Uncategorised', stream_icon: '' },
    ],
    ['no comma', lines('#EXTINF:-1 tvg-name="N"', 'http://x/1'), { name: 'N', title: 'N' }],
    ['nothing at all', lines('#EXTINF:-1', 'http://x/1'), { name: 'Unknown', epg_channel_id: '' }],
    [
      'an address without #EXTINF',
      'http://x/1',
      { name: 'Unknown', title: 'Unknown', group: 'Uncategorised', logo: '' },
    ],
    ['an empty tvg-name', lines('#EXTINF:-1 tvg-name="",Title', 'http://x/1'), { name: 'Title' }],
    [
      'attribute names in capitals',
      lines('#EXTINF:-1 TVG-NAME="Big" Group-Title="G",t', 'http://x/1'),
      { name: 'Big', group: 'G' },
    ],
    [
      'attributes after a comma-bearing value',
      lines('#EXTINF:-1 tvg-name="News, Weather" tvg-logo="l.png" group-title="G",Title', 'http://x/1'),
      { name: 'News, Weather', stream_icon: 'l.png', group: 'G' },
    ],
    [
      'the first of a repeated attribute',
      lines('#EXTINF:-1 group-title="One" group-title="Two",t', 'http://x/1'),
      { group: 'One' },
    ],
    [
      'a longer name ending in the attribute name',
      lines('#EXTINF:-1 xtvg-id="x",t', 'http://x/1'),
      { epg_channel_id: 'x' },
    ],
    [
      'an unclosed value',
      lines('#EXTINF:-1 tvg-name="open tvg-id="i,t', 'http://x/1'),
      { name: 'open tvg-id=', epg_channel_id: '' },
    ],
    [
      'a title with spaces around',
      lines('#EXTINF:-1 ,  Spaced  ', '  http://x/1  '),
      { name: 'Spaced', url: 'http://x/1' },
    ],
  ])('entry with %s', (_label, text, expected) => {
    expect(parseM3U(text).all[0]).toMatchObject(expected);
  });

  it('applies #EXTGRP to the current entry and to the next entry without group-title', () => {
    const result = parseM3U(
      lines(
        '#EXTINF:-1,One',
        '#EXTGRP:Sports',
        'http://x/1',
        '#EXTINF:-1,Two',
        'http://x/2',
        '#EXTINF:-1,Three',
        'http://x/3',
        '#EXTGRP: Music ',
        '#EXTINF:-1 group-title="Own",Four',
        'http://x/4',
        '#EXTINF:-1,Five',
        '#EXTGRP',
        'http://x/5',
      ),
    );
    expect(result.all.map((item) => [item.name, item.group])).toEqual([
      ['One', 'Sports'],
      ['Two', 'Sports'],
      ['Three', 'Uncategorised'],
      ['Four', 'Own'],
      ['Five', 'Uncategorised'],
    ]);
  });

  it('numbers addresses and groups by position, keeps duplicates and file order', () => {
    const result = parseM3U(
      lines(
        '#EXTINF:-1,Lost',
        '#EXTINF:-1 group-title="B",First',
        'http://x/same',
        '#EXTVLCOPT:http-user-agent=Test',
        '#EXTINF:-1 group-title="A",Second',
        'http://x/same',
        '#EXTINF:-1 group-title="b",Third',
        'http://x/3',
        '#EXTINF:-1 group-title="B",Fourth',
        'http://x/4',
      ),
    );
    expect(result.all.map((item) => [item.name, item.stream_id])).toEqual([
      ['First', 'm3u_0'],
      ['Second', 'm3u_1'],
      ['Third', 'm3u_2'],
      ['Fourth', 'm3u_3'],
    ]);
    expect(result.cats.map((cat) => [cat.category_id, cat.category_name])).toEqual([
      ['g_0', 'B'],
      ['g_1', 'A'],
      ['g_2', 'b'],
    ]);
    expect(result.items.g_0!.map((item) => item.name)).toEqual(['First', 'Fourth']);
  });

  it('reads CRLF line ends, a byte-order mark, blank lines and a missing final line end', () => {
    const text =
      '\uFEFF#EXTM3U\r\n\r\n   \r\n#EXTINF:-1 tvg-id="i",Name\r\n\r\nhttp://x/1\r\n#EXTINF:-1,Two\r\nhttp://x/2';
    const result = parseM3U(text);
    expect(result.all.map((item) => [item.name, item.url, item.epg_channel_id])).toEqual([
      ['Name', 'http://x/1', 'i'],
      ['Two', 'http://x/2', ''],
    ]);
  });

  it('takes any non-comment line as an address', () => {
    expect(parseM3U('just some words\n#comment').all).toMatchObject([{ name: 'Unknown', url: 'just some words' }]);
    expect(parseM3U('').all).toEqual([]);
    expect(parseM3U('#EXTM3U\n#EXTINF:-1,Dangling').all).toEqual([]);
  });

  it('survives binary garbage and a 10 MB line', () => {
    const garbage = Array.from({ length: 200_000 }, (_, index) => String.fromCharCode((index * 7919) % 65_536)).join(
      '',
    );
    const result = parseM3U(garbage);
    expect(result.all.every((item) => item.stream_id.startsWith('m3u_'))).toBe(true);
    const huge = `#EXTINF:-1 tvg-name="${'n'.repeat(10_000_000)}",t\nhttp://x/1`;
    expect(parseM3U(huge).all[0]!.name).toHaveLength(10_000_000);
    // Heads without commas or attributes, with the only `="` and comma at the very end: searches
    // must not rescan the rest of the file for every line.
    const sparse = `${'#EXTINF:-1 tvg-id\nhttp://x\n'.repeat(100_000)}tail="x",y`;
    expect(parseM3U(sparse).all).toHaveLength(100_001);
    const hugeAddress = parseM3U(`#EXTINF:-1,t\n${'a'.repeat(10_000_000)}`);
    expect(hugeAddress.all[0]!.url).toHaveLength(10_000_000);
  }, 60_000);

  it('reads a playlist of a million lines', () => {
    const entries = 500_000;
    const parts: string[] = ['#EXTM3U'];
    for (let index = 0; index < entries; index++) {
      parts.push(`#EXTINF:-1 tvg-id="c${index}" group-title="G${index % 50}",Channel ${index}`, `http://x/${index}.ts`);
    }
    const result = parseM3U(parts.join('\n'));
    expect(result.all).toHaveLength(entries);
    expect(result.cats).toHaveLength(50);
    expect(result.all[entries - 1]).toMatchObject({
      name: `Channel ${entries - 1}`,
      stream_id: `m3u_${entries - 1}`,
      group: 'G49',
      epg_channel_id: `c${entries - 1}`,
    });
    expect(result.items.g_7).toHaveLength(entries / 50);
    // Ids are built from cached pieces and guide ids are shared through a hash of their text (half
    // a million ids make a hundred or so hash collisions): every one must still be its own.
    const wrong = result.all.findIndex(
      (item, index) => item.stream_id !== `m3u_${index}` || item.epg_channel_id !== `c${index}`,
    );
    expect(wrong).toBe(-1);
  }, 60_000);
});
