// Host transfers side by side. Run with: npx vite-node bench/transfers/run.ts
// 1. 64 `fetch_text` calls at once to a loopback server that answers each after 4 s, against
//    one call alone in the same run.
// 2. A guide page's 40 per-channel tables (`get_simple_data_table`) from a panel without
//    cross-origin headers whose every table answers after 300 ms, all at once through the host
//    as the pages send them once a server is known to need it, against one table request alone.
//    The panel serves a table the demo provider made, after a pure 300 ms wait (a real panel
//    answers requests in parallel); the same figure straight from the demo provider, whose one
//    Node thread builds the tables one after another, is printed beside it.
import { createServer } from 'node:http';
import { launchApp } from '../../e2e/support/app';
import { startDemoProvider } from '../../e2e/support/demoProvider';
import { ensureDisplay } from '../../e2e/support/display';

type HostWindow = Window & { tavio: { host: { invoke(name: string, args?: unknown): Promise<unknown> } } };

const SLOW_MS = 4000;

ensureDisplay();
const slowServer = createServer((request, response) => {
  setTimeout(() => response.end(`reply ${request.url ?? ''}`), SLOW_MS);
});
await new Promise<void>((listening) => slowServer.listen(0, '127.0.0.1', listening));
const slowAddress = slowServer.address();
const slowPort = typeof slowAddress === 'object' && slowAddress ? slowAddress.port : 0;

const provider = await startDemoProvider({ port: 0, live: 200, delayMs: 300 });
const credentials = `username=${encodeURIComponent(provider.user)}&password=${encodeURIComponent(provider.pass)}`;
const tablePath = (index: number) =>
  `/player_api.php?${credentials}&action=get_simple_data_table&stream_id=${index + 1}`;
const providerTables = Array.from({ length: 40 }, (_, index) => provider.url + tablePath(index));
const table = Buffer.from(await (await fetch(providerTables[0] ?? '')).arrayBuffer());
const panel = createServer((_request, response) => {
  setTimeout(() => response.writeHead(200, { 'content-type': 'application/json' }).end(table), 300);
});
await new Promise<void>((listening) => panel.listen(0, '127.0.0.1', listening));
const panelAddress = panel.address();
const panelOrigin = `http://127.0.0.1:${typeof panelAddress === 'object' && panelAddress ? panelAddress.port : 0}`;
const panelTables = Array.from({ length: 40 }, (_, index) => panelOrigin + tablePath(index));

const app = await launchApp();
try {
  const page = await app.page('index');
  const figures = await page.evaluate(
    async (port, count, tables, demoTables) => {
      const host = (window as unknown as HostWindow).tavio.host;
      const time = async (action: () => Promise<unknown>) => {
        const started = performance.now();
        await action();
        return performance.now() - started;
      };
      const fetchText = (url: string) => host.invoke('fetch_text', { url });
      const slow = (index: number) => fetchText(`http://127.0.0.1:${port}/slow?n=${index}`);
      const single = await time(() => slow(-1));
      const many = await time(() => Promise.all(Array.from({ length: count }, (_, index) => slow(index))));
      const guide = async (urls: string[]) => {
        await fetchText(urls[0] ?? '');
        const one = await time(() => fetchText(urls[1] ?? ''));
        const all = await time(() => Promise.all(urls.map((url) => fetchText(url))));
        return { one, all };
      };
      return { single, many, panel: await guide(tables), demo: await guide(demoTables) };
    },
    slowPort,
    64,
    panelTables,
    providerTables,
  );
  console.log(
    `64 fetch_text of ${SLOW_MS / 1000} s at once: ${figures.many.toFixed(0)} ms vs one alone ${figures.single.toFixed(0)} ms, ratio ${(figures.many / figures.single).toFixed(2)}x (target <= 3x)`,
  );
  console.log(
    `guide page, 40 tables of 300 ms without cross-origin headers: ${figures.panel.all.toFixed(0)} ms vs one table ${figures.panel.one.toFixed(0)} ms, ratio ${(figures.panel.all / figures.panel.one).toFixed(2)}x (target <= 4x)`,
  );
  console.log(
    `  the same from the demo provider (tables built one after another): ${figures.demo.all.toFixed(0)} ms vs ${figures.demo.one.toFixed(0)} ms, ratio ${(figures.demo.all / figures.demo.one).toFixed(2)}x`,
  );
} finally {
  await app.kill();
  slowServer.close();
  panel.close();
  await provider.close();
}
process.exit(0);
