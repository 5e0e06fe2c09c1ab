// Classifying 100,000 live channels for the Sports section (keyword index) and for the kids gate
// (kids words, famous channels, language prefix), against a plain pass that only lower-cases the
// same names, in the same run. Run with: npx vite-node bench/classify/run.ts
import { buildSportsIndex } from '../../ui/src/sports/sportsIndex';
import { isKidChannel, langOk } from '../../ui/src/kids/kidsFilter';
import type { CatalogueItem } from '../../ui/src/provider/types';

const COUNT = Number(process.env.CHANNELS ?? 100_000);
const ROUNDS = 7;
const LIMIT_MS = 100;

const PREFIXES = ['UK| ', 'SE| ', 'DE| ', 'US: ', 'FR - ', 'IT| ', 'ES| ', 'AR| ', 'NORDIC ', 'XY| ', '', '(PL) '];
const WORDS = [
  'Sky Sports Premier League',
  'Cartoon Network',
  'News 24',
  'Eurosport 2',
  'Barnkanalen',
  'Discovery Science',
  'NHL Center Ice',
  'Kinderkanal',
  'Movie Max',
  'Tennis Channel',
  'Formula 1 TV',
  'Nick Jr.',
  'Музыка ТВ',
  'Детский мир',
  'Comedy Central',
  'ESPN 2',
  'Golf Channel',
  'Niños TV',
  'Replay',
  'beIN Sports 3',
];
const SUFFIXES = ['', ' HD', ' FHD', ' 4K', ' +1', ' (DE)', ' ᴴᴰ', ' 🏆'];
const GROUPS = ['UK| Sports', 'SE| Barn', 'DE| Nachrichten', 'KIDS', 'US| Entertainment', 'WORLD SPORT'];

function channels(): CatalogueItem[] {
  const list: CatalogueItem[] = [];
  for (let index = 0; index < COUNT; index++) {
    const name =
      PREFIXES[index % PREFIXES.length]! +
      WORDS[(index * 7) % WORDS.length]! +
      (index % 9 === 0 ? ` ${index}` : '') +
      SUFFIXES[(index * 3) % SUFFIXES.length]!;
    list.push({ name, stream_id: index + 1, category_id: String(index % GROUPS.length) });
  }
  return list;
}

const categoryNames = new Map(GROUPS.map((name, index) => [String(index), name]));

function median(values: number[]): number {
  const sorted = [...values].sort((left, right) => left - right);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function time(run: () => number): { ms: number; result: number } {
  const times: number[] = [];
  let result = 0;
  for (let round = 0; round < ROUNDS; round++) {
    const started = performance.now();
    result = run();
    times.push(performance.now() - started);
  }
  return { ms: median(times), result };
}

const names = channels();
const lowerCase = time(() => {
  let length = 0;
  for (const item of names) length += (item.name as string).toLowerCase().length;
  return length;
});
const sports = time(() => {
  // A fresh list object each round: the index is kept per list, so this always classifies.
  return buildSportsIndex([...names], categoryNames).length;
});
const chosen = ['sv', 'en'];
const kids = time(() => {
  let kept = 0;
  for (const item of names) if (langOk(item.name, chosen) && isKidChannel(item.name)) kept++;
  return kept;
});

const line = (label: string, figure: { ms: number; result: number }) =>
  `${label.padEnd(28)} ${figure.ms.toFixed(1).padStart(7)} ms  ${(figure.ms / lowerCase.ms).toFixed(1).padStart(6)}× lower-casing  (${figure.result})`;
console.log(`${COUNT.toLocaleString('en')} live channels, median of ${ROUNDS} rounds`);
console.log(line('lower-case every name', lowerCase));
console.log(line('Sports index', sports));
console.log(line('kids gate (language + kids)', kids));
for (const [label, figure] of [
  ['Sports index', sports],
  ['kids gate', kids],
] as const) {
  if (figure.ms > LIMIT_MS) console.log(`!! ${label} over ${LIMIT_MS} ms`);
}
