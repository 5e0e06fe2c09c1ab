#!/usr/bin/env node
// Figures for a huge catalogue, printed as ratios against a baseline measured
// in the same run: JSON.parse of the whole film section, which every client
// pays anyway. Usage: node tools/demo-provider/bench.mjs [live vod series]

import { startDemoProvider } from './server.mjs';

const [live = 20_000, vod = 100_000, series = 20_000] = process.argv.slice(2).map(Number);

async function timed(work) {
  const started = performance.now();
  const result = await work();
  return [performance.now() - started, result];
}

const [startMs, provider] = await timed(() => startDemoProvider({ port: 0, live, vod, series }));
try {
  const query = 'username=demo&password=demo';
  const api = (extra) => fetch(`${provider.url}/player_api.php?${query}${extra}`).then((response) => response.text());
  const [wholeMs, wholeText] = await timed(() => api('&action=get_vod_streams'));
  const [parseMs] = await timed(() => JSON.parse(wholeText));
  const [categoryFirstMs] = await timed(() => api('&action=get_vod_streams&category_id=100'));
  const [categoryAgainMs] = await timed(() => api('&action=get_vod_streams&category_id=100'));
  const [guideMs, guideBytes] = await timed(
    async () => (await (await fetch(`${provider.url}/xmltv.php?${query}`)).arrayBuffer()).byteLength,
  );
  const ratio = (ms) => `${ms.toFixed(0)} ms = ${(ms / parseMs).toFixed(2)}x baseline`;
  console.log(`catalogue: ${live} live, ${vod} films, ${series} shows`);
  console.log(
    `baseline JSON.parse of the film section (${(wholeText.length / 1e6).toFixed(1)} MB): ${parseMs.toFixed(0)} ms`,
  );
  console.log(`start (media ready, catalogue built, big sections serialised): ${ratio(startMs)}`);
  console.log(`whole film section over HTTP: ${ratio(wholeMs)}`);
  console.log(`one film category, first request: ${ratio(categoryFirstMs)}; again: ${ratio(categoryAgainMs)}`);
  console.log(`XMLTV guide, gzip, ${(guideBytes / 1e6).toFixed(1)} MB: ${ratio(guideMs)}`);
} finally {
  await provider.close();
}
