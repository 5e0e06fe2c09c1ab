// One engine pass (index, profile, rows) over a synthetic show list with 300 history entries, at
// 20,000 and 100,000 shows, against JSON.parse of the same list's provider reply in the same run.
//
// Three kinds of pass, as For You makes them:
// - first: a list the engine has not seen (fresh objects, as the provider reply parses);
// - enriched: the same list after metadata changed the genres of a tenth of its items;
// - repeat: the same list unchanged (a later render, or no metadata arrived).
// A render makes up to three passes: the first, then one or two enriched or repeat passes.
// Run with: npx vite-node bench/recs/engine.ts
import { buildAffinityProfile, buildCatalogIndex, buildRows } from '../../ui/src/recs/engine';

const PREFIXES = ['NF', 'DE', '4K-NF', 'FR', 'AMZ', 'KR', 'IN-KD', 'SE', 'AR-SUBS', 'MAX'];
const GENRES = ['Drama', 'Crime', 'Comedy', 'Sci-Fi & Fantasy', 'Animation', 'Documentary', 'Action & Adventure'];
const ROUNDS = 7;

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

interface Measured {
  first: number;
  enriched: number;
  repeat: number;
  parse: number;
}

function measure(count: number): Measured {
  const text = JSON.stringify(shows(count));
  const state = { history: history(300, count), favs: {}, finishedSeries: {} };
  const pass = (list: unknown[]): number => {
    const start = performance.now();
    const index = buildCatalogIndex(list);
    const profile = buildAffinityProfile(state, index);
    buildRows(profile, index, { langPrefs: null });
    return performance.now() - start;
  };
  const times: Record<keyof Measured, number[]> = { first: [], enriched: [], repeat: [], parse: [] };
  for (let round = 0; round < ROUNDS; round++) {
    const start = performance.now();
    const list = JSON.parse(text) as Record<string, unknown>[];
    times.parse.push(performance.now() - start);
    times.first.push(pass(list));
    for (let position = round; position < list.length; position += 10) {
      list[position]!.genre = `${String(list[position]!.genre)}, Mystery`;
    }
    times.enriched.push(pass(list));
    times.repeat.push(pass(list));
  }
  return {
    first: median(times.first),
    enriched: median(times.enriched),
    repeat: median(times.repeat),
    parse: median(times.parse),
  };
}

function line(label: string, result: Measured): string {
  const ratio = (value: number) => (value / result.parse).toFixed(2);
  return (
    `${label}: first pass ${result.first.toFixed(1)} ms (×${ratio(result.first)}), ` +
    `enriched ${result.enriched.toFixed(1)} ms (×${ratio(result.enriched)}), ` +
    `repeat ${result.repeat.toFixed(1)} ms (×${ratio(result.repeat)}); ` +
    `JSON.parse of the reply ${result.parse.toFixed(1)} ms`
  );
}

const small = measure(20_000);
const large = measure(100_000);
console.log(line('20,000 shows ', small));
console.log(line('100,000 shows', large));
console.log(
  `render of three passes (first, enriched, repeat): 20,000 shows ${(small.first + small.enriched + small.repeat).toFixed(1)} ms`,
);
console.log(
  `growth 20k → 100k: first ×${(large.first / small.first).toFixed(2)}, enriched ×${(large.enriched / small.enriched).toFixed(2)}, ` +
    `repeat ×${(large.repeat / small.repeat).toFixed(2)}, JSON.parse ×${(large.parse / small.parse).toFixed(2)} (linear is ×5)`,
);
