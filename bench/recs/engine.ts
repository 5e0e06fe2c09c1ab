// One engine pass (index, profile, rows) over a synthetic show list with 300 history entries, at
// 20,000 and 100,000 shows, against JSON.parse of the same list's provider reply in the same run.
// Run with: npx vite-node bench/recs/engine.ts
import { buildAffinityProfile, buildCatalogIndex, buildRows } from '../../ui/src/recs/engine';

const PREFIXES = ['NF', 'DE', '4K-NF', 'FR', 'AMZ', 'KR', 'IN-KD', 'SE', 'AR-SUBS', 'MAX'];
const GENRES = ['Drama', 'Crime', 'Comedy', 'Sci-Fi & Fantasy', 'Animation', 'Documentary', 'Action & Adventure'];
const ROUNDS = 5;

function shows(count: number): Record<string, unknown>[] {
  const list: Record<string, unknown>[] = [];
  for (let index = 0; index < count; index++) {
    const title = Math.floor(index / 3);
    list.push({
      series_id: index + 1,
      name: `${PREFIXES[index % PREFIXES.length]} - Show ${title} (${1990 + (title % 35)})${index % 7 === 0 ? ' (KR)' : ''}`,
      tmdb: index % 11 === 0 ? '' : String(10_000 + title),
      genre: `${GENRES[title % GENRES.length]}, ${GENRES[(title * 7) % GENRES.length]}`,
      rating: String((title % 90) / 10),
      cover: `http://img.example/${index}.jpg`,
      last_modified: String(1_780_000_000 - (title % 60) * 86_400),
    });
  }
  return list;
}

function history(count: number, showCount: number): Record<string, unknown>[] {
  return Array.from({ length: count }, (_, index) => {
    const seriesId = ((index * 97) % showCount) + 1;
    return { _section: 'series', series_id: seriesId, stream_id: index + 1, name: `NF - Show ${seriesId}` };
  });
}

function median(values: number[]): number {
  const sorted = [...values].sort((left, right) => left - right);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function measure(count: number): { pass: number; parse: number } {
  const list = shows(count);
  const text = JSON.stringify(list);
  const state = { history: history(300, count), favs: {}, finishedSeries: {} };
  const passes: number[] = [];
  const parses: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    let start = performance.now();
    JSON.parse(text);
    parses.push(performance.now() - start);
    start = performance.now();
    const index = buildCatalogIndex(list);
    const profile = buildAffinityProfile(state, index);
    buildRows(profile, index, { langPrefs: null });
    passes.push(performance.now() - start);
  }
  return { pass: median(passes), parse: median(parses) };
}

const small = measure(20_000);
const large = measure(100_000);
console.log(
  `20,000 shows:  engine pass ${small.pass.toFixed(1)} ms, JSON.parse of the reply ${small.parse.toFixed(1)} ms, ratio ${(small.pass / small.parse).toFixed(2)}`,
);
console.log(
  `100,000 shows: engine pass ${large.pass.toFixed(1)} ms, JSON.parse of the reply ${large.parse.toFixed(1)} ms, ratio ${(large.pass / large.parse).toFixed(2)}`,
);
console.log(
  `growth 20k → 100k: engine ×${(large.pass / small.pass).toFixed(2)}, JSON.parse ×${(large.parse / small.parse).toFixed(2)} (linear is ×5)`,
);
