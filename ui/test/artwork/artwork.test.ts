import { describe, expect, it } from 'vitest';
import { artworkShape, channelLogo } from '../../src/artwork/artwork';
import { buildCard } from '../../src/browse/cards';
import type { CatalogueItem } from '../../src/provider/types';

const channel = { stream_id: 1, name: 'Sport Arena 1', stream_icon: 'http://p.test/logo/1.svg' };
const film = { stream_id: 7, name: 'Film', stream_icon: 'http://p.test/poster/7.svg' };
const show = { series_id: 3, name: 'Show', cover: 'http://p.test/poster/s3.svg' };

describe('channel logos and posters', () => {
  it.each([
    [channel, 'live', 'logo'],
    [film, 'vod', 'poster'],
    [show, 'series', 'poster'],
    [{ ...channel, _section: 'live' }, 'history', 'logo'],
    [{ ...film, _section: 'vod' }, 'history', 'poster'],
    [{ ...show, _section: 'series' }, 'favourites', 'poster'],
    [{ ...channel, _section: 'live' }, 'favourites', 'logo'],
    [
      { name: 'Entry', url: 'http://cdn.test/a.m3u8', stream_icon: 'http://cdn.test/a.png', _section: 'live' },
      'history',
      'logo',
    ],
  ] as Array<[CatalogueItem, string, string]>)('%j in %s is drawn as a %s', (item, section, shape) => {
    expect(artworkShape(item, section)).toBe(shape);
    const card = buildCard(item, {
      section,
      historyCards: section === 'history',
      favouriteKeys: new Set(),
      history: [],
      onOpen: () => undefined,
      onHeart: () => undefined,
    });
    const picture = card.querySelector('.card-image')!;
    expect([picture.classList.contains('logo-box'), card.classList.contains('card-channel')]).toEqual([
      shape === 'logo',
      shape === 'logo',
    ]);
    expect(picture.querySelector('img')!.classList.contains('logo-image')).toBe(shape === 'logo');
  });

  it('gives other places the same logo box, empty for addresses that are not web addresses', () => {
    const logo = channelLogo('https://p.test/logo.png', 'guide-logo');
    expect(logo.className).toBe('logo-box guide-logo');
    expect(logo.querySelector('img.logo-image')?.getAttribute('src')).toBe('https://p.test/logo.png');
    expect(channelLogo('javascript:alert(1)').childElementCount).toBe(0);
  });
});
