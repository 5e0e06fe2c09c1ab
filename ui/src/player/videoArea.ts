// The engine draws into a native child window that covers the main window's page, so nothing the
// player page shows is visible above it. While a layer of the page must be seen, the video child
// is moved out of its way: off the window entirely, or below a band at the top.

export type VideoCover = 'none' | 'band' | 'all';

export interface Viewport {
  /** CSS pixels. */
  width: number;
  height: number;
  devicePixelRatio: number;
}

export interface VideoRectangle {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Height of the band kept free at the top for a notice, in CSS pixels. */
export const NOTICE_BAND_CSS = 96;

/** One physical pixel outside the client area: the child exists but shows nothing. */
const OUT_OF_SIGHT: VideoRectangle = { x: -2, y: -2, w: 1, h: 1 };

/** Where the video child goes, in physical pixels relative to the client area. */
export function videoRectangle(viewport: Viewport, cover: VideoCover): VideoRectangle {
  const ratio = viewport.devicePixelRatio > 0 ? viewport.devicePixelRatio : 1;
  const width = Math.max(1, Math.round(viewport.width * ratio));
  const height = Math.max(1, Math.round(viewport.height * ratio));
  if (cover === 'all') return OUT_OF_SIGHT;
  if (cover === 'band') {
    const band = Math.min(height - 1, Math.round(NOTICE_BAND_CSS * ratio));
    return { x: 0, y: band, w: width, h: height - band };
  }
  return { x: 0, y: 0, w: width, h: height };
}
