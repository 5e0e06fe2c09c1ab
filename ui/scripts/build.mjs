// Bundles every page (one script each) and writes its HTML, with the head every page shares, the
// shared style sheet and the logo into the output folder the host compiles into the executable.
import { build } from 'esbuild';
import { copyFileSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const ui = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const outIndex = process.argv.indexOf('--out');
const out = outIndex > 0 ? resolve(process.argv[outIndex + 1]) : resolve(ui, '../build/ui');
export const PAGES = ['auth', 'index', 'browse', 'player', 'pctl'];

mkdirSync(out, { recursive: true });
await build({
  entryPoints: Object.fromEntries(PAGES.map((page) => [page, resolve(ui, `pages/${page}/${page}.ts`)])),
  outdir: out,
  bundle: true,
  format: 'iife',
  target: 'chrome102',
  minify: true,
  sourcemap: false,
  legalComments: 'none',
  logLevel: 'warning',
});
const SHARED_HEAD_MARKER = /^( *)<!-- shared head:.*-->$/m;
const sharedHead = readFileSync(resolve(ui, 'pages/shared/head.html'), 'utf8').trimEnd().split('\n');

for (const page of PAGES) {
  // A page's own style sheet comes from the CSS its script imports (esbuild writes it); the
  // executable's file list names one per page, so pages without one get an empty sheet, which
  // the page does not link (one request fewer on every page change).
  const styleFile = resolve(out, `${page}.css`);
  if (!existsSync(styleFile)) writeFileSync(styleFile, '');
  const pageStyle = statSync(styleFile).size > 0 ? `<link rel="stylesheet" href="${page}.css" />` : null;
  const html = readFileSync(resolve(ui, `pages/${page}/${page}.html`), 'utf8');
  const marker = SHARED_HEAD_MARKER.exec(html);
  if (!marker) throw new Error(`pages/${page}/${page}.html lacks the shared head marker`);
  const head = sharedHead
    .map((line) => (line === '<!-- page style -->' ? pageStyle : line.replaceAll('{{page}}', page)))
    .filter((line) => line !== null)
    .map((line) => marker[1] + line)
    .join('\n');
  writeFileSync(
    resolve(out, `${page}.html`),
    html.replace(SHARED_HEAD_MARKER, () => head),
  );
}
copyFileSync(resolve(ui, 'pages/shared/style.css'), resolve(out, 'style.css'));
copyFileSync(resolve(ui, 'pages/shared/logo.svg'), resolve(out, 'logo.svg'));
