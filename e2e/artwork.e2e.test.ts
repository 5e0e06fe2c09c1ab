// Pictures on the browse screen against the demo provider: a wide channel logo is drawn whole
// inside its tile, a film poster fills its card, and History picks the shape by the item's kind.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ElementHandle, Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from './support/app';
import { startDemoProvider, type DemoProvider } from './support/demoProvider';
import { openSignedInBrowse } from './support/stores';

let provider: DemoProvider;
let app: RunningApp;
let page: Page;

beforeAll(async () => {
  provider = await startDemoProvider({ port: 0, live: 40, vod: 40, series: 5, cors: true });
  app = await launchApp();
  page = await app.page('index');
});

afterAll(async () => {
  await app?.kill();
  await provider?.close();
});

async function openBrowse(extra: Record<string, string>): Promise<void> {
  await openSignedInBrowse(page, provider, extra);
}

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

interface Drawing {
  objectFit: string;
  natural: number;
  drawnAspect: number;
  drawn: Box;
  frame: Box;
}

/**
 * Where the browser draws the loaded picture of the first card whose picture has the given
 * aspect (width / height): its content box with object-fit and object-position applied.
 */
async function drawing(aspect: number): Promise<Drawing> {
  const handle = (await page.waitForFunction(
    (wanted) =>
      [...document.querySelectorAll<HTMLImageElement>('.grid .card .card-image img')].find(
        (image) =>
          image.complete &&
          image.naturalHeight > 0 &&
          Math.abs(image.naturalWidth / image.naturalHeight - wanted) < 0.01 &&
          image.getBoundingClientRect().bottom < window.innerHeight,
      ),
    { timeout: 30_000 },
    aspect,
  )) as ElementHandle<HTMLImageElement>;
  return handle.evaluate((image) => {
    const style = getComputedStyle(image);
    const rect = image.getBoundingClientRect();
    const pixels = (value: string) => Number.parseFloat(value) || 0;
    const left = rect.left + pixels(style.borderLeftWidth) + pixels(style.paddingLeft);
    const top = rect.top + pixels(style.borderTopWidth) + pixels(style.paddingTop);
    const width = rect.right - pixels(style.borderRightWidth) - pixels(style.paddingRight) - left;
    const height = rect.bottom - pixels(style.borderBottomWidth) - pixels(style.paddingBottom) - top;
    const natural = image.naturalWidth / image.naturalHeight;
    let drawnWidth = width;
    let drawnHeight = height;
    if (style.objectFit === 'contain') {
      const scale = Math.min(width / image.naturalWidth, height / image.naturalHeight);
      drawnWidth = image.naturalWidth * scale;
      drawnHeight = image.naturalHeight * scale;
    }
    const [x = '50%', y = '50%'] = style.objectPosition.split(' ');
    const share = (value: string) => (value.endsWith('%') ? Number.parseFloat(value) / 100 : 0.5);
    const drawnLeft = left + (width - drawnWidth) * share(x);
    const drawnTop = top + (height - drawnHeight) * share(y);
    const frame = image.closest('.card-image')!.getBoundingClientRect();
    return {
      objectFit: style.objectFit,
      natural,
      drawnAspect: drawnWidth / drawnHeight,
      drawn: { left: drawnLeft, top: drawnTop, right: drawnLeft + drawnWidth, bottom: drawnTop + drawnHeight },
      frame: { left: frame.left, top: frame.top, right: frame.right, bottom: frame.bottom },
    };
  });
}

function inside(inner: Box, outer: Box): boolean {
  const slack = 0.5;
  return (
    inner.left >= outer.left - slack &&
    inner.top >= outer.top - slack &&
    inner.right <= outer.right + slack &&
    inner.bottom <= outer.bottom + slack
  );
}

describe('card pictures', () => {
  it('draws a 4:1 channel logo whole inside its tile and lets a film poster fill its card', async () => {
    await openBrowse({ nav_section: 'live' });
    const logo = await drawing(4);
    expect(logo.objectFit).toBe('contain');
    expect(logo.drawnAspect).toBeCloseTo(4, 2);
    expect(inside(logo.drawn, logo.frame)).toBe(true);
    // Whole, yet not lost in its tile: the logo spans most of the tile's width.
    expect(logo.drawn.right - logo.drawn.left).toBeGreaterThan((logo.frame.right - logo.frame.left) * 0.6);
    const square = await drawing(1);
    expect(square.drawnAspect).toBeCloseTo(1, 2);
    expect(inside(square.drawn, square.frame)).toBe(true);

    await page.click('.section-button[data-section="vod"]');
    await page.waitForFunction(() => document.querySelector('.section-title')?.textContent === 'Movies');
    const poster = await drawing(2 / 3);
    expect(poster.objectFit).toBe('cover');
    for (const side of ['left', 'top', 'right', 'bottom'] as const) {
      expect(Math.abs(poster.drawn[side] - poster.frame[side])).toBeLessThan(1);
    }
  });

  it('gives History a logo tile for a channel and a poster card for a film', async () => {
    const list = async (action: string) => {
      const account = `username=${encodeURIComponent(provider.user)}&password=${encodeURIComponent(provider.pass)}`;
      const reply = await fetch(`${provider.url}/player_api.php?${account}&action=${action}`);
      return (await reply.json()) as Array<Record<string, unknown>>;
    };
    const [channel] = await list('get_live_streams');
    const [film] = await list('get_vod_streams');
    const history = [
      { ...channel, _section: 'live', _watchedAt: 2 },
      { ...film, _section: 'vod', _watchedAt: 1 },
    ];
    await openBrowse({ nav_section: 'history', iptv_history: JSON.stringify(history) });
    await page.waitForFunction(() => document.querySelectorAll('.grid .card').length === 2);
    const shapes = await page.$$eval('.grid .card .card-image', (pictures) =>
      pictures.map((picture) => {
        const rect = picture.getBoundingClientRect();
        return [picture.classList.contains('logo-box'), Math.round((rect.width / rect.height) * 100) / 100];
      }),
    );
    expect(shapes).toEqual([
      [true, Math.round((16 / 9) * 100) / 100],
      [false, Math.round((2 / 3) * 100) / 100],
    ]);
  });
});
