// Profile switching in the real application against the local backend, next to the app's plain
// start to the browse screen in the same run; and the merge of 1,000 + 1,000 history entries next
// to reading and writing back the device's list.
// Run with: npx vite-node bench/profiles/switch.ts   (ROUNDS changes the number of switches;
// MERGE_ONLY=1 measures the merge alone)
import { createClient } from '@supabase/supabase-js';
import type { Page } from 'puppeteer-core';
import { launchApp, type RunningApp } from '../../e2e/support/app';
import { startDemoProvider } from '../../e2e/support/demoProvider';
import { configurationFile, startLocalBackend } from '../../e2e/support/localBackend';
import { KeyValueStore, type StoreBackend } from '../../ui/src/store/store';
import { mergeIntoLocal } from '../../ui/src/sync/stateDocument';

const ROUNDS = Number(process.env.ROUNDS ?? 5);
const PASSWORD = 'bench-password';
class NoSocket {}
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

function history(tag: string, count: number, offset = 0) {
  return Array.from({ length: count }, (_, index) => ({
    stream_id: offset + index,
    name: `${tag} ${index}`,
    _section: index % 3 === 0 ? 'series' : 'vod',
    _watchedAt: 1_700_000_000_000 + index * 1000,
  }));
}

function favourites(tag: string, count: number) {
  return Object.fromEntries(
    Array.from({ length: count }, (_, index) => [String(index), { stream_id: index, name: `${tag} fav ${index}` }]),
  );
}

class MapBackend implements StoreBackend {
  readonly items = new Map<string, string>();
  get length() {
    return this.items.size;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  clear() {
    this.items.clear();
  }
}

function mergeBench(): void {
  const device = history('device', 1000);
  const document = { history: history('cloud', 1000, 500), recsHist: null, favs: null };
  const deviceText = JSON.stringify(device);
  const mergeTimes: number[] = [];
  const baseTimes: number[] = [];
  for (let round = 0; round < 210; round++) {
    const backend = new MapBackend();
    backend.setItem('iptv_history', deviceText);
    const store = new KeyValueStore(() => backend);
    let started = performance.now();
    mergeIntoLocal(store, document);
    mergeTimes.push(performance.now() - started);
    started = performance.now();
    // Baseline: reading the stored device list and writing it back, with no merging.
    backend.setItem('iptv_history_copy', JSON.stringify(JSON.parse(deviceText) as unknown[]));
    baseTimes.push(performance.now() - started);
  }
  const mergeMs = median(mergeTimes.slice(10));
  const baseMs = median(baseTimes.slice(10));
  // On a loaded machine the process is often descheduled mid-run: the fastest run shows the cost.
  const fastestMerge = Math.min(...mergeTimes.slice(10));
  const fastestBase = Math.min(...baseTimes.slice(10));
  console.log(
    `merge of 1,000 + 1,000 history entries: median ${mergeMs.toFixed(2)} ms, fastest ${fastestMerge.toFixed(2)} ms (target ≤ 5 ms); reading and writing back the device list: median ${baseMs.toFixed(2)} ms, fastest ${fastestBase.toFixed(2)} ms; ratio of medians ${(mergeMs / baseMs).toFixed(2)}x`,
  );
}

/** Milliseconds from `start` (page clock) until the browse screen shows cards and holds `marker`. */
async function browsePainted(page: Page, marker: string): Promise<number> {
  return page.evaluate(async (expected) => {
    const given = Date.now();
    await new Promise<void>((done, fail) => {
      const check = () =>
        document.querySelector('.card, .rail-card') && (localStorage.getItem('iptv_history') ?? '').includes(expected)
          ? done()
          : Date.now() - given > 60_000
            ? fail(new Error(`the browse screen never showed ${expected}`))
            : setTimeout(check, 5);
      check();
    });
    return performance.timeOrigin + performance.now() - Number(sessionStorage.getItem('bench_started'));
  }, marker);
}

async function plainStart(app: RunningApp, marker: string): Promise<number> {
  const page = await app.page('browse');
  await page.evaluate(() =>
    sessionStorage.setItem('bench_started', String(performance.timeOrigin + performance.now())),
  );
  await page.reload();
  return browsePainted(await app.page('browse', 30_000), marker);
}

async function switchTo(app: RunningApp, profileId: string, marker: string): Promise<number> {
  const page = await app.page('browse');
  await page.click('.switch-profile-button');
  await page.waitForSelector('.profiles-screen .profile-tile');
  await page.evaluate((id) => {
    sessionStorage.setItem('bench_started', String(performance.timeOrigin + performance.now()));
    document.querySelector<HTMLButtonElement>(`.profile-tile[data-profile-id="${id}"]`)!.click();
  }, profileId);
  await new Promise((settle) => setTimeout(settle, 300));
  const next = await app.page('browse', 30_000);
  try {
    return await browsePainted(next, marker);
  } catch (error) {
    await next.screenshot({ path: '/tmp/bench-switch.png' });
    console.log(
      await next.evaluate(() => [
        location.href,
        Object.keys(localStorage).join(','),
        (localStorage.getItem('iptv_history') ?? '').slice(0, 200),
      ]),
    );
    throw error;
  }
}

mergeBench();
if (process.env.MERGE_ONLY) process.exit(0);

const [backend, provider] = await Promise.all([
  startLocalBackend(),
  startDemoProvider({ port: 0, live: 200, vod: 200, series: 20, cors: true }),
]);
const app = await launchApp({ configFile: configurationFile(backend.url, backend.anonKey) });
try {
  const owner = createClient(backend.url, backend.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: NoSocket as never },
  });
  const { error } = await owner.auth.signUp({
    email: 'bench-profiles@example.com',
    password: PASSWORD,
    options: { data: { username: 'bench.profiles' } },
  });
  if (error) throw error;
  const ids: string[] = [];
  for (const name of ['One', 'Two']) {
    const row = await owner.from('sub_users').insert({ name }).select('id').single();
    const id = (row.data as { id: string }).id;
    ids.push(id);
    await owner.from('su_playlists').insert({
      sub_user_id: id,
      source_type: 'xtream',
      url: provider.url,
      username: provider.user,
      password: provider.pass,
      is_active: true,
    });
    await owner
      .from('su_state')
      .upsert({ sub_user_id: id, data: { history: history(name, 1000), favs: favourites(name, 200) } });
  }
  let page = await app.page('auth');
  await page.waitForSelector('.account:not([hidden]) #account-identifier');
  await page.evaluate(() => localStorage.setItem('recs_lang_prompt_shown', '1'));
  await page.$eval('#account-identifier', (field) => ((field as HTMLInputElement).value = 'bench.profiles'));
  await page.$eval('#account-signin-password', (field, text) => ((field as HTMLInputElement).value = text), PASSWORD);
  await page.click('#account-signin-submit');
  await page.waitForSelector('.profile-tile');
  await page.click(`.profile-tile[data-profile-id="${ids[0]}"]`);
  page = await app.page('browse', 30_000);
  await page.waitForSelector('.switch-profile-button');
  await switchTo(app, ids[1]!, 'Two 999'); // warm-up
  const startTimes: number[] = [];
  const switchTimes: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const target = round % 2 === 0 ? 0 : 1;
    switchTimes.push(await switchTo(app, ids[target]!, `${target === 0 ? 'One' : 'Two'} 999`));
    startTimes.push(await plainStart(app, `${target === 0 ? 'One' : 'Two'} 999`));
  }
  const startMs = median(startTimes);
  const switchMs = median(switchTimes);
  console.log(
    `profile switch (tile → browse screen with the profile's rows, 1,000 history + 200 favourites): ${switchMs.toFixed(0)} ms (median of ${ROUNDS}); plain start to the browse screen ${startMs.toFixed(0)} ms; the switch adds ${(switchMs - startMs).toFixed(0)} ms (ratio ${(switchMs / startMs).toFixed(2)}x; target: adds ≤ 500 ms)`,
  );
} finally {
  await app.kill();
  await provider.close();
  await backend.stop();
}
process.exit(0);
