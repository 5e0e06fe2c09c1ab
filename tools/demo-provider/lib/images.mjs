// Placeholder pictures drawn as SVG: channel logos, posters, backdrops and
// episode stills, each labelled with the record's name so screenshots show
// which record a card belongs to.

import { escapeXml } from './guide.mjs';
import { hashParts } from './random.mjs';

const SHAPES = {
  logo: { width: 200, height: 200, size: 26 },
  poster: { width: 300, height: 450, size: 28 },
  backdrop: { width: 640, height: 360, size: 36 },
  still: { width: 320, height: 180, size: 20 },
};

/** Splits a label into at most four lines of roughly perLine characters. */
function lines(label, perLine) {
  const result = [];
  let line = '';
  for (const word of label.split(/\s+/)) {
    if (line && line.length + word.length + 1 > perLine) {
      result.push(line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  if (line) result.push(line);
  return result.slice(0, 4);
}

/** SVG text of a picture of the given shape ("logo", "poster", "backdrop", "still"). */
export function picture(shape, label) {
  const { width, height, size } = SHAPES[shape];
  const hue = hashParts(label) % 360;
  const text = lines(label, Math.max(6, Math.floor((width / size) * 1.6)));
  const top = height / 2 - ((text.length - 1) * size * 1.2) / 2;
  const spans = text
    .map((line, index) => `<text x="50%" y="${Math.round(top + index * size * 1.2)}">${escapeXml(line)}</text>`)
    .join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">` +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="hsl(${hue},55%,38%)"/>` +
    `<stop offset="1" stop-color="hsl(${(hue + 40) % 360},60%,18%)"/></linearGradient></defs>` +
    `<rect width="100%" height="100%" fill="url(#g)"/>` +
    `<g fill="#fff" font-family="sans-serif" font-size="${size}" font-weight="bold" text-anchor="middle" dominant-baseline="middle">${spans}</g></svg>`
  );
}

export const PICTURE_SHAPES = Object.keys(SHAPES);
