// @vitest-environment node
// The sync module against the local backend (PostgreSQL, auth, REST), with two devices signed in
// to one account: each device is its own settings store and backend client.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { KeyValueStore } from '../../src/store/store';
import { CloudSync, PUSH_DEBOUNCE_MS, type SyncEnvironment } from '../../src/sync/CloudSync';
import { MemoryStorage } from '../support/memoryStorage';

function memoryStore(): KeyValueStore {
  const storage = new MemoryStorage();
  return new KeyValueStore(() => storage);
}

interface LocalBackend {
  url: string;
  anonKey: string;
  stop(): Promise<void>;
}

let backend: LocalBackend;
const PASSWORD = 'secret-sync';
class NoSocket {}

function client(url = backend.url): SupabaseClient {
  const memory = new Map<string, string>();
  return createClient(url, backend.anonKey, {
    auth: {
      storage: {
        getItem: (key) => memory.get(key) ?? null,
        setItem: (key, value) => void memory.set(key, value),
        removeItem: (key) => void memory.delete(key),
      },
      persistSession: true,
      autoRefreshToken: false,
      detectSessionInUrl: false,
    },
    realtime: { transport: NoSocket as never },
  });
}

/** Timers that run only when the test says so; debounced pushes run at once. */
function manualEnvironment() {
  const ticks: Array<() => void> = [];
  const leaving: Array<() => void> = [];
  const environment: SyncEnvironment = {
    setTimer: (callback, delayMs) => setTimeout(callback, delayMs === PUSH_DEBOUNCE_MS ? 0 : delayMs),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    setRepeating: (callback) => ticks.push(callback),
    clearRepeating: () => ticks.splice(0),
    onPageLeaving: (callback) => void leaving.push(callback),
    now: () => Date.now(),
  };
  return { environment, tick: () => ticks.forEach((run) => run()), leave: () => leaving.forEach((run) => run()) };
}

interface Device {
  store: KeyValueStore;
  client: SupabaseClient;
  sync: CloudSync;
  tick(): void;
  leave(): void;
}

async function device(email: string, store = memoryStore(), url?: string) {
  const backendClient = client(url);
  if (!url) {
    const { error } = await backendClient.auth.signInWithPassword({ email, password: PASSWORD });
    expect(error).toBeNull();
  }
  const manual = manualEnvironment();
  const result: Device = {
    store,
    client: backendClient,
    sync: new CloudSync(backendClient, store, manual.environment),
    tick: manual.tick,
    leave: manual.leave,
  };
  return result;
}

async function cloudDocument(reader: Device, profileId: string): Promise<Record<string, unknown>> {
  const { data } = await reader.client.from('su_state').select('data').eq('sub_user_id', profileId);
  return ((data ?? [])[0]?.data ?? {}) as Record<string, unknown>;
}

async function settle(): Promise<void> {
  await new Promise((done) => setTimeout(done, 50));
}

let account = 0;
async function newAccount(): Promise<string> {
  const email = `sync${++account}@example.com`;
  const { error } = await client().auth.signUp({
    email,
    password: PASSWORD,
    options: { data: { username: `sync${account}` } },
  });
  expect(error).toBeNull();
  return email;
}

beforeAll(async () => {
  const location = '../../../tools/local-backend/lib/backend.mjs';
  const module = (await import(/* @vite-ignore */ location)) as {
    startLocalBackend(options: Record<string, unknown>): Promise<LocalBackend>;
  };
  const databasePort = Number.parseInt(process.env.TAVIO_TEST_POSTGRES_PORT ?? '', 10) || undefined;
  backend = await module.startLocalBackend({ databasePort });
}, 120_000);

afterAll(async () => {
  await backend?.stop();
});

const watch = (id: number, at: number) => ({ stream_id: id, name: `Film ${id}`, _section: 'vod', _watchedAt: at });

describe('two devices, one account', { timeout: 30_000 }, () => {
  it('history, favourites and resume made on one show on the other after a switch', async () => {
    const email = await newAccount();
    const first = await device(email);
    const kitchen = await first.sync.createSubUser({ name: 'Kitchen', color: '#1f7bff', isKids: false, kidsLangs: [] });
    first.sync.setActiveSubUser(kitchen.id);
    first.store.setJson('iptv_history', [watch(1, 100)]);
    expect(await first.sync.bootstrap()).toBe(false);
    // Watched on the first device after the page started: the next tick carries it.
    first.store.setJson('iptv_history', [watch(2, 200), watch(1, 100)]);
    first.store.setJson('iptv_favs', { 2: { stream_id: 2, name: 'Film 2', _section: 'vod' } });
    first.store.set('r_2', '600');
    first.store.set('nav_section', 'vod');
    await first.sync.handoff();

    const second = await device(email);
    second.sync.setActiveSubUser(kitchen.id);
    second.store.set('r_2', '120');
    second.store.set('nav_section', 'live');
    expect(await second.sync.bootstrap()).toBe(true);
    expect(second.store.getArray('iptv_history')).toEqual([watch(2, 200), watch(1, 100)]);
    expect(Object.keys(second.store.getObject('iptv_favs'))).toEqual(['2']);
    expect([second.store.get('r_2'), second.store.get('nav_section')]).toEqual(['600', 'live']);
    await second.sync.flushNow();
    // The union went back to the cloud at once.
    expect((await cloudDocument(second, kitchen.id)).prefs).toMatchObject({ nav_section: 'live' });
  });

  it('a failed pull never pushes: the cloud document survives a switch and a restart', async () => {
    const email = await newAccount();
    const owner = await device(email);
    const profile = await owner.sync.createSubUser({ name: 'Den', color: null, isKids: false, kidsLangs: [] });
    owner.sync.setActiveSubUser(profile.id);
    owner.store.setJson('iptv_history', [watch(7, 700)]);
    await owner.sync.bootstrap();
    await owner.sync.flushNow();

    // Another device whose backend is unreachable: pull fails, nothing may be written.
    const store = memoryStore();
    const offline = await device(email, store, 'http://127.0.0.1:9');
    offline.sync.setActiveSubUser(profile.id);
    expect(await offline.sync.bootstrap()).toBe(false);
    expect(offline.sync.writing()).toBe(false);
    offline.tick();
    offline.leave();
    await offline.sync.handoff();
    offline.sync.clearLocalState();

    // The backend is back (a restart): the same device pulls the intact document.
    const restarted = await device(email, store);
    expect(await restarted.sync.bootstrap()).toBe(true);
    expect(restarted.store.getArray('iptv_history')).toEqual([watch(7, 700)]);
    expect((await cloudDocument(owner, profile.id)).history).toEqual([watch(7, 700)]);
  });

  it('a tick pushes only to the profile it pulled for; stopping before sign-out flushes and then never pushes', async () => {
    const email = await newAccount();
    const viewer = await device(email);
    const mine = await viewer.sync.createSubUser({ name: 'Mine', color: null, isKids: false, kidsLangs: [] });
    const theirs = await viewer.sync.createSubUser({ name: 'Theirs', color: null, isKids: false, kidsLangs: [] });
    viewer.sync.setActiveSubUser(mine.id);
    await viewer.sync.bootstrap();
    await viewer.sync.flushNow();

    // Switched away meanwhile (another page chose a profile): the tick writes to neither.
    viewer.sync.setActiveSubUser(theirs.id);
    viewer.store.setJson('iptv_history', [watch(9, 900)]);
    viewer.tick();
    await settle();
    expect(await cloudDocument(viewer, theirs.id)).toEqual({});
    expect((await cloudDocument(viewer, mine.id)).history).toBeNull();

    const again = await device(email);
    again.sync.setActiveSubUser(mine.id);
    await again.sync.bootstrap();
    again.store.setJson('iptv_history', [watch(3, 300)]);
    await again.sync.stopAfterFlush();
    again.store.clear();
    again.tick();
    again.leave();
    await settle();
    expect((await cloudDocument(again, mine.id)).history).toEqual([watch(3, 300)]);
  });
});

describe('playlists', { timeout: 30_000 }, () => {
  it('push keeps one row per identity, a failed replace keeps the old rows, restore fills the device', async () => {
    const email = await newAccount();
    const viewer = await device(email);
    const profile = await viewer.sync.createSubUser({ name: 'Lists', color: null, isKids: false, kidsLangs: [] });
    viewer.sync.setActiveSubUser(profile.id);
    viewer.store.setJson('iptv_playlists', [
      { id: 'pl_a', name: 'A', url: 'http://tv.example/', user: 'u', pass: 'p', epgUrl: 'http://guide.example/a.xml' },
      { id: 'pl_b', name: 'A again', url: 'http://tv.example', user: 'u', pass: 'p' },
      {
        id: 'pl_c',
        name: 'List',
        source_type: 'm3u',
        url: 'http://m.example/x.m3u',
        m3u_url: 'http://m.example/x.m3u',
      },
    ]);
    viewer.store.set('iptv_active_playlist', 'pl_c');
    expect(await viewer.sync.syncPlaylistsFromLocal()).toBe(true);
    const guides = viewer.store.get('iptv_epg_map')!;
    const rows = async () =>
      (
        await viewer.client
          .from('su_playlists')
          .select('name, is_active')
          .eq('sub_user_id', profile.id)
          .order('position')
      ).data;
    expect(await rows()).toEqual([
      { name: 'A', is_active: false },
      { name: 'List', is_active: true },
    ]);

    // Six different playlists pass the device but not the cap: the old rows stay.
    viewer.store.setJson(
      'iptv_playlists',
      Array.from({ length: 6 }, (_, index) => ({ id: `pl_${index}`, url: `http://s${index}.example`, user: 'u' })),
    );
    expect(await viewer.sync.syncPlaylistsFromLocal()).toBe(false);
    expect(await rows()).toHaveLength(2);

    const fresh = await device(email);
    fresh.sync.setActiveSubUser(profile.id);
    fresh.store.set('iptv_epg_map', guides);
    expect(await fresh.sync.restorePlaylistsToLocal()).toBe(2);
    expect(fresh.store.get('iptv_url')).toBe('http://m.example/x.m3u');
    expect(fresh.store.get('iptv_remember')).toBe('1');
    expect(fresh.store.getArray<{ epgUrl?: string }>('iptv_playlists')[0]!.epgUrl).toBe('http://guide.example/a.xml');

    // A profile without rows leaves the device without a provider: the sign-in form shows.
    const empty = await fresh.sync.createSubUser({ name: 'Empty', color: null, isKids: false, kidsLangs: [] });
    fresh.sync.setActiveSubUser(empty.id);
    expect(await fresh.sync.restorePlaylistsToLocal()).toBe(0);
    expect([fresh.store.get('iptv_url'), fresh.store.get('iptv_playlists')]).toEqual([null, null]);
  });

  it('profile writes without a client or beyond the cap fail with the viewer’s words', async () => {
    const offline = new CloudSync(null, memoryStore());
    await expect(offline.createSubUser({ name: 'x', color: null, isKids: false, kidsLangs: [] })).rejects.toThrow(
      'Cloud sync is not configured.',
    );
    expect(await offline.listSubUsers()).toEqual([]);
    const signedOut = new CloudSync(client(), memoryStore());
    await expect(signedOut.createSubUser({ name: 'x', color: null, isKids: false, kidsLangs: [] })).rejects.toThrow(
      'Please sign in.',
    );
    const viewer = await device(await newAccount());
    for (let index = 0; index < 5; index++)
      await viewer.sync.createSubUser({ name: `P${index}`, color: null, isKids: index === 0, kidsLangs: ['en'] });
    await expect(viewer.sync.createSubUser({ name: 'Six', color: null, isKids: false, kidsLangs: [] })).rejects.toThrow(
      "You've reached your plan's profile limit.",
    );
    const listed = await viewer.sync.listSubUsers();
    expect(listed.map((profile) => [profile.name, profile.is_kids, profile.kids_langs])).toEqual([
      ['P0', true, ['en']],
      ['P1', false, []],
      ['P2', false, []],
      ['P3', false, []],
      ['P4', false, []],
    ]);
  });
});
