import { beforeEach, describe, expect, it } from 'vitest';
import { buildCard, ratingBadge, type CardContext } from '../../src/browse/cards';
import { Grid, PAGE_SIZE } from '../../src/browse/grid';
import {
  directExtension,
  writeDirectRequest,
  writeEpisodeRequest,
  writeLiveRequest,
  writeMovieRequest,
} from '../../src/browse/playRequest';
import { startSection } from '../../src/browse/sections';
import { readPlayRequest } from '../../src/player/playRequest';
import { settings } from '../../src/store/store';

const credentials = { base: 'http://provider.test:8080', user: 'me@home', pass: 'p&ss' };

beforeEach(() => localStorage.clear());

describe('play requests', () => {
  it.each([
    ['http://h/live/stream.TS?token=1', 'ts'],
    ['http://h/a.mkv', 'mkv'],
    ['http://h/video.flv', 'm3u8'],
    ['http://h/path.m3u8/next', 'm3u8'],
  ])('%s plays as %s', (url, extension) => expect(directExtension(url)).toBe(extension));

  it('writes a live request and removes catch-up leftovers', () => {
    settings.set('stream_dur', '3600');
    settings.set('ts_live_url', 'http://old');
    writeLiveRequest(
      { stream_id: 7, name: 'News', stream_icon: 'logo', tv_archive: '1', tv_archive_duration: '3' },
      credentials,
    );
    expect({ ...localStorage }).toEqual({
      stream_url: 'http://provider.test:8080/live/me%40home/p%26ss/7.m3u8',
      stream_name: 'News',
      stream_thumb: 'logo',
      stream_id: '7',
      stream_ext: 'm3u8',
      stream_section: 'live',
      stream_series_id: '',
      stream_archive: '1',
      stream_dvr: '1',
      stream_arch_dur: '3',
    });
  });

  it('writes movie and episode requests', () => {
    settings.set('stream_dur', '60');
    settings.set('ts_live_url', 'http://kept');
    writeMovieRequest({ stream_id: 9, title: 'Film', cover: 'c', _ext: 'mp4' }, 'vod', credentials);
    expect(settings.get('stream_url')).toBe('http://provider.test:8080/movie/me%40home/p%26ss/9.mp4');
    expect([settings.get('stream_name'), settings.get('stream_thumb'), settings.get('stream_section')]).toEqual([
      'Film',
      'c',
      'vod',
    ]);
    expect(settings.get('stream_dur')).toBeNull();
    expect(settings.get('ts_live_url')).toBe('http://kept');
    writeEpisodeRequest({ episodeId: '55', extension: '', title: 'Pilot', seriesId: '3' }, credentials);
    expect(settings.get('stream_url')).toBe('http://provider.test:8080/series/me%40home/p%26ss/55.mkv');
    expect([settings.get('stream_series_id'), settings.get('stream_thumb'), settings.get('stream_ext')]).toEqual([
      '3',
      '',
      'mkv',
    ]);
  });

  it('carries the request headers of a direct item into the play request, and only of that one', () => {
    const options = { userAgent: 'UA (X, Y)', referrer: 'http://r/', headers: { Origin: 'http://o' } };
    expect(writeDirectRequest({ url: 'http://s/1.ts', name: 'A', stream_options: options })).toBe(true);
    expect(JSON.parse(settings.get('stream_options') ?? 'null')).toEqual(options);
    // Options of a favourite or history entry are read back as any stored data: unsound ones go.
    writeDirectRequest({ url: 'http://s/1.ts', name: 'A', stream_options: { userAgent: 'a\r\nX: 1', script: 'x' } });
    expect(settings.get('stream_options')).toBeNull();
    writeDirectRequest({ url: 'http://s/1.ts', name: 'A', stream_options: options });
    writeLiveRequest({ stream_id: 5, name: 'Live' }, credentials);
    expect(settings.get('stream_options')).toBeNull();
  });

  it('writes a playlist channel with an archive rule as an archive channel, and a plain one as none', () => {
    const channel = {
      url: 'http://s/news.m3u8',
      name: 'News',
      stream_id: 'm3u_3',
      tv_archive: 1,
      tv_archive_duration: 5,
      catchup_type: 'shift',
      catchup_source: '',
    };
    expect(writeDirectRequest(channel)).toBe(true);
    const archiveKeys = () =>
      ['stream_archive', 'stream_dvr', 'stream_arch_dur', 'stream_catchup'].map((name) => settings.get(name));
    expect(archiveKeys()).toEqual(['1', '1', '5', '{"type":"shift","source":"","days":5}']);
    expect(readPlayRequest(settings).catchup).toEqual({ type: 'shift', source: '', days: 5 });
    // An archive flag without a rule it can use is no archive.
    writeDirectRequest({ ...channel, catchup_type: 'mystery' });
    expect(archiveKeys()).toEqual(['0', '0', '5', null]);
    writeDirectRequest(channel);
    writeLiveRequest({ stream_id: 5, name: 'Live' }, credentials);
    expect(settings.get('stream_catchup')).toBeNull();
    settings.set('stream_catchup', '{"type":"shift","source":7}');
    expect(readPlayRequest(settings).catchup).toEqual({ type: 'shift', source: '', days: 1 });
    settings.set('stream_catchup', 'not json');
    expect(readPlayRequest(settings).catchup).toBeNull();
  });

  it('plays direct items only from streaming addresses', () => {
    expect(writeDirectRequest({ url: 'file:///etc/passwd', name: 'x' })).toBe(false);
    expect(settings.get('stream_url')).toBeNull();
    expect(writeDirectRequest({ url: 'rtmp://live.test/app/key', name: 'R' })).toBe(true);
    expect(settings.get('stream_url')).toBe('rtmp://live.test/app/key');
    expect(writeDirectRequest({ url: 'https://cdn.test/a.mp4', name: 'A', logo: 'l', stream_id: 'm3u_1' })).toBe(true);
    expect([settings.get('stream_ext'), settings.get('stream_section'), settings.get('stream_thumb')]).toEqual([
      'mp4',
      'live',
      'l',
    ]);
  });
});

describe('start section', () => {
  it.each([
    [{ tavio_start_section: 'history', nav_section: 'vod' }, 'xtream', 'history'],
    [{ tavio_start_section: 'foryou', nav_section: 'vod' }, 'xtream', 'vod'],
    [{ tavio_start_section: 'sports' }, 'xtream', 'live'],
    [{ nav_section: 'series' }, 'm3u', 'live'],
    [{ tavio_start_section: 'favourites' }, 'm3u', 'favourites'],
    [{}, 'xtream', 'live'],
  ] as const)('%j on %s opens %s', (keys, source, expected) => {
    for (const [key, value] of Object.entries(keys)) settings.set(key, value);
    expect(startSection(source)).toBe(expected);
  });
});

function context(overrides: Partial<CardContext> = {}): CardContext {
  return {
    section: 'vod',
    historyCards: false,
    favouriteKeys: new Set(),
    history: [],
    onOpen: () => undefined,
    onHeart: () => undefined,
    ...overrides,
  };
}

describe('cards', () => {
  it.each([
    [{ rating: '7.25' }, 'IMDB: 7.3'],
    [{ rating: 'N/A', rating_5based: 4 }, 'IMDB: 4.0'],
    [{ rating: '' }, ''],
  ])('%j has badge %j', (item, badge) => expect(ratingBadge(item)).toBe(badge));

  it('shows progress, extension, heart and refuses image addresses that are not web addresses', () => {
    settings.set('r_5', '4000');
    settings.set('d_5', '8000');
    const card = buildCard(
      { stream_id: 5, name: '<b>Film</b>', container_extension: 'mkv', stream_icon: 'javascript:alert(1)' },
      context({ favouriteKeys: new Set(['5']) }),
    );
    expect(card.querySelector('.card-title')!.textContent).toBe('<b>Film</b>');
    expect(card.querySelector('b')).toBeNull();
    expect(card.querySelector('img')).toBeNull();
    expect(card.querySelector('.card-ext')!.textContent).toBe('MKV');
    expect(card.querySelector('.card-resume')!.textContent).toBe('▶ Resume 1h 6m');
    expect((card.querySelector('.card-progress-fill') as HTMLElement).style.width).toBe('50%');
    expect(card.querySelector('.card-heart')!.textContent).toBe('❤️');
    settings.set('w_5', '1');
    const watched = buildCard({ stream_id: 5, name: 'Film' }, context());
    expect(watched.querySelector('.card-watched')!.textContent).toBe('✓ Watched');
    expect(watched.querySelector('.card-progress')).toBeNull();
  });
});

describe('grid', () => {
  function makeGrid() {
    const scroller = document.createElement('div');
    const grid = document.createElement('div');
    const count = document.createElement('div');
    scroller.append(grid);
    document.body.append(scroller, count);
    return { view: new Grid(scroller, grid, count), grid, count };
  }
  const items = (n: number) => Array.from({ length: n }, (_, index) => ({ stream_id: index, name: `Item ${index}` }));
  const factory = (item: { name?: string }) =>
    Object.assign(document.createElement('div'), { className: 'card', textContent: item.name });

  it('draws pages of 50 and counts the shown list', () => {
    const { view, grid, count } = makeGrid();
    view.show(items(120), factory);
    expect(grid.children).toHaveLength(PAGE_SIZE);
    expect(count.textContent).toBe('120 items');
    view.appendPage();
    view.appendPage();
    view.appendPage();
    expect(grid.children).toHaveLength(120);
    view.show(items(1), factory);
    expect(count.textContent).toBe('1 item');
    view.show([], factory);
    expect(grid.textContent).toBe('No items found.');
    expect(count.textContent).toBe('0 items');
  });

  it('keeps the drawn pages full when a card is removed', () => {
    const { view, grid, count } = makeGrid();
    const list = items(60);
    view.show(list, factory);
    view.removeCard(grid.children[0] as HTMLElement, list[0]!);
    expect(grid.children).toHaveLength(PAGE_SIZE);
    expect(grid.lastElementChild!.textContent).toBe('Item 50');
    expect(count.textContent).toBe('59 items');
  });
});
