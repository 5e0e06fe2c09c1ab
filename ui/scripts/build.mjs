// Bundles every page (one script each) and copies its HTML, the shared style sheet and the
// logo into the output folder the host compiles into the executable.
import { build } from 'esbuild';
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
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
for (const page of PAGES) {
  copyFileSync(resolve(ui, `pages/${page}/${page}.html`), resolve(out, `${page}.html`));
  // A page's own style sheet comes from the CSS its script imports (esbuild writes it); the
  // executable's file list names one per page, so pages without one get an empty sheet.
  if (!existsSync(resolve(out, `${page}.css`))) writeFileSync(resolve(out, `${page}.css`), '');
}
copyFileSync(resolve(ui, 'pages/shared/style.css'), resolve(out, 'style.css'));
copyFileSync(resolve(ui, 'pages/shared/logo.svg'), resolve(out, 'logo.svg'));
