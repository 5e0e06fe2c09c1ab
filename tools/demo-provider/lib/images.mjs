// Placeholder pictures drawn as SVG: channel logos, posters, backdrops and
// episode stills, each labelled with the record's name so screenshots show
// which record a card belongs to. Channel logos look like real ones: wide or
// square, transparent around the mark, lettering that runs to the edges.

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

/** Logo layouts, chosen by stream id: 1, 4, 7 … wordmark; 2, 5, 8 … square badge; 3, 6, 9 … emblem and name. */
export const LOGO_LAYOUTS = [
  { name: 'emblem', width: 320, height: 180 },
  { name: 'wordmark', width: 400, height: 100 },
  { name: 'badge', width: 200, height: 200 },
];

function initials(label) {
  const letters = label
    .split(/\s+/)
    .filter((word) => /^[\p{L}\p{N}]/u.test(word))
    .map((word) => [...word][0].toUpperCase());
  return letters.slice(0, 3).join('') || '?';
}

/**
 * SVG text of a channel logo on a transparent background. The wordmark (4:1)
 * stretches the name from edge to edge; the badge (1:1) puts initials in a
 * ring with the name along the bottom edge; the emblem (16:9) sets a disc
 * beside the name, which runs to the right edge. Some marks are dark, some
 * light, as real logos are.
 */
export function channelLogo(streamId, label) {
  const layout = LOGO_LAYOUTS[Number(streamId) % LOGO_LAYOUTS.length];
  const { width, height } = layout;
  const hue = hashParts(label) % 360;
  const ink = hashParts(label, 'ink') % 2 === 0 ? '#111' : '#fff';
  const accent = `hsl(${hue},75%,48%)`;
  const name = escapeXml(label);
  const mark = escapeXml(initials(label));
  const font = 'font-family="sans-serif" font-weight="bold"';
  let body;
  if (layout.name === 'wordmark') {
    body =
      `<text x="2" y="72" ${font} font-size="64" fill="${accent}" textLength="${width - 4}" lengthAdjust="spacingAndGlyphs">${name}</text>` +
      `<rect x="2" y="84" width="${width - 4}" height="8" fill="${ink}"/>`;
  } else if (layout.name === 'badge') {
    body =
      `<circle cx="100" cy="84" r="70" fill="none" stroke="${accent}" stroke-width="14"/>` +
      `<text x="100" y="104" ${font} font-size="56" fill="${ink}" text-anchor="middle">${mark}</text>` +
      `<text x="1" y="196" ${font} font-size="26" fill="${ink}" textLength="198" lengthAdjust="spacingAndGlyphs">${name}</text>`;
  } else {
    body =
      `<circle cx="62" cy="90" r="58" fill="${accent}"/>` +
      `<text x="62" y="108" ${font} font-size="48" fill="#fff" text-anchor="middle">${mark}</text>` +
      `<text x="128" y="104" ${font} font-size="40" fill="${ink}" textLength="${width - 130}" lengthAdjust="spacingAndGlyphs">${name}</text>`;
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">${body}</svg>`;
}
