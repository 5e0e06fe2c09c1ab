// Channel search over 100,000 names: the prepared index against fuse.js and against calling
// fuzzyMatch per name, same names and queries, same run. Run with: npx vite-node bench/browse/fuzzy.ts
import Fuse from 'fuse.js';
import { FuzzyIndex, fuzzyMatch } from '../../ui/src/browse/fuzzy';

const COUNT = Number(process.env.CHANNELS ?? 100_000);
const ROUNDS = 5;

const REGIONS = ['UK|', 'SE|', 'DE|', 'US|', 'FR|', 'IT|', 'ES|', 'NL|', 'PL|', 'TR|', 'AR|', '(CA)', 'IN -', 'PT|'];
const BRANDS = [
  'Sky',
  'BBC',
  'ITV',
  'Premier',
  'Euro',
  'Discovery',
  'National',
  'Fox',
  'CNN',
  'Cartoon',
  'Nick',
  'TV',
  'Canal',
  'Rai',
  'Viaplay',
  'Star',
  'Zee',
  'Sony',
  'Al',
  'MTV',
];
const TOPICS = [
  'Sports',
  'News',
  'Cinema',
  'Movies',
  'League',
  'Kids',
  'Geographic',
  'Channel',
  'Music',
  'Drama',
  'Comedy',
  'Action',
  'Documentary',
  'Football',
  'Golf',
  'Tennis',
  'History',
  'Science',
  'Travel',
  'Food',
  'Arena',
  'Max',
  'Plus',
  'Premium',
  'Jazeera',
  'Hits',
];
const SUFFIX = ['', '', '', 'HD', 'FHD', '4K', '1', '2', '3', '+1', 'UHD', 'SD'];

let seed = 12_345;
function next(): number {
  seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648;
  return seed / 2_147_483_648;
}
const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)]!;

const names: string[] = [];
for (let index = 0; index < COUNT; index++) {
  const words = [pick(REGIONS), pick(BRANDS), pick(TOPICS)];
  if (next() < 0.4) words.push(pick(TOPICS));
  words.push(pick(SUFFIX));
  if (next() < 0.3) words.push(String(Math.floor(next() * 500)));
  names.push(words.filter(Boolean).join(' '));
}
const texts = names.map(
  (name, index) => `${name} ${pick(['Sports', 'News', 'Entertainment', 'Kids', 'Movies'])} ${index % 7}`,
);
const QUERIES = [
  'premier leauge',
  'sky sports',
  'bbc two',
  'discovry',
  'news',
  'cnn',
  'eurosprot',
  'national geographic hd',
  'kids 4k',
  'se| golf',
];

function timeEach(run: (query: string) => number): { perQueryMs: number; matches: number } {
  let matches = 0;
  const started = performance.now();
  for (let round = 0; round < ROUNDS; round++) for (const query of QUERIES) matches += run(query);
  return { perQueryMs: (performance.now() - started) / (ROUNDS * QUERIES.length), matches: matches / ROUNDS };
}

const buildStart = performance.now();
const index = new FuzzyIndex(texts);
const buildMs = performance.now() - buildStart;
const ours = timeEach((query) => index.search(query).length);
const perName = timeEach((query) => texts.reduce((count, text) => count + (fuzzyMatch(text, query) ? 1 : 0), 0));
const fuseBuildStart = performance.now();
const fuse = new Fuse(texts, { threshold: 0.4, ignoreLocation: true });
const fuseBuildMs = performance.now() - fuseBuildStart;
const baseline = timeEach((query) => fuse.search(query).length);

console.log(`channel search over ${COUNT} names, ${QUERIES.length} queries × ${ROUNDS} rounds`);
console.log(
  `  prepared index: ${ours.perQueryMs.toFixed(2)} ms per query (index built once in ${buildMs.toFixed(0)} ms)`,
);
console.log(`  fuzzyMatch per name: ${perName.perQueryMs.toFixed(2)} ms per query`);
console.log(`  fuse.js: ${baseline.perQueryMs.toFixed(2)} ms per query (index built in ${fuseBuildMs.toFixed(0)} ms)`);
console.log(`  ratio fuse.js / prepared index: ${(baseline.perQueryMs / ours.perQueryMs).toFixed(1)}x`);
console.log(`  ratio fuzzyMatch per name / prepared index: ${(perName.perQueryMs / ours.perQueryMs).toFixed(1)}x`);
if (ours.matches !== perName.matches) throw new Error('the index and fuzzyMatch disagree');
