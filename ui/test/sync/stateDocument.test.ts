import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { historyIdentity } from '../../src/library/history';
import { KeyValueStore } from '../../src/store/store';
import {
  clearLocalState,
  collectLocalState,
  joinHistory,
  mergeIntoLocal,
  type StateDocument,
} from '../../src/sync/stateDocument';
import { MemoryStorage } from '../support/memoryStorage';

function storeWith(entries: Record<string, string> = {}): KeyValueStore {
  const backend = new MemoryStorage();
  for (const [key, value] of Object.entries(entries)) backend.setItem(key, value);
  return new KeyValueStore(() => backend);
}

function entry(id: number, watchedAt: number, section = 'vod'): Record<string, unknown> {
  return { stream_id: id, name: `Item ${id}`, _section: section, _watchedAt: watchedAt };
}

const emptyDocument: StateDocument = {
  history: null,
  recsHist: null,
  favs: null,
  finished: {},
  finishedSeries: {},
  resume: {},
  prefs: {},
};

describe('merge edge cases', () => {
  it('150 device + 120 document entries with 40 shared → the newest 200 of the 230', () => {
    const device = Array.from({ length: 150 }, (_, index) => entry(index, 1000 + index));
    // ids 110…229: 40 shared with the device (110…149), the shared ones newer in the document.
    const document = Array.from({ length: 120 }, (_, index) => entry(110 + index, 5000 + index));
    const store = storeWith({ iptv_history: JSON.stringify(device) });
    expect(mergeIntoLocal(store, { history: document })).toBe(true);
    const merged = store.getArray<Record<string, unknown>>('iptv_history');
    expect(merged).toHaveLength(200);
    expect(new Set(merged.map(historyIdentity)).size).toBe(200);
    expect(merged[0]).toMatchObject({ stream_id: 229 });
    // The oldest 30 device-only entries (ids 0…29) fall off the end.
    expect(merged.some((item) => item.stream_id === 29)).toBe(false);
    expect(merged.some((item) => item.stream_id === 30)).toBe(true);
  });

  it.each([
    ['document further', '600', '900', '900'],
    ['device further', '900', '600', '900'],
    ['only in the document', null, '42', '42'],
  ])('resume: %s', (_, device, incoming, expected) => {
    const store = storeWith(device === null ? {} : { r_7: device });
    mergeIntoLocal(store, { resume: { 7: incoming } });
    expect(store.get('r_7')).toBe(expected);
  });

  it('finished wins over a resume point from either side', () => {
    const store = storeWith({ r_1: '300', w_2: '1', r_2: '50' });
    mergeIntoLocal(store, { finished: { 1: '1' }, resume: { 1: '900', 2: '999', 3: '10' } });
    expect([store.get('r_1'), store.get('r_2'), store.get('w_1'), store.get('r_3')]).toEqual([null, null, '1', '10']);
  });

  it('favourites merge as a union and the device record wins; settings: the device wins, missing ones are copied', () => {
    const store = storeWith({
      iptv_favs: JSON.stringify({ 1: { stream_id: 1, name: 'mine' } }),
      iptv_view: 'list',
    });
    mergeIntoLocal(store, {
      favs: { 1: { stream_id: 1, name: 'theirs' }, 2: { stream_id: 2, name: 'removed here' } },
      prefs: {
        iptv_view: 'grid',
        nav_section: 'vod',
        catOrder_live: '["3"]',
        iptv_url: 'http://evil',
        tavio_pin_x: '1',
      },
    });
    expect(store.getObject('iptv_favs')).toEqual({
      1: { stream_id: 1, name: 'mine' },
      2: { stream_id: 2, name: 'removed here' },
    });
    expect([store.get('iptv_view'), store.get('nav_section'), store.get('catOrder_live')]).toEqual([
      'list',
      'vod',
      '["3"]',
    ]);
    // Keys the document may not set are not settings of the profile.
    expect([store.get('iptv_url'), store.get('tavio_pin_x')]).toEqual([null, null]);
  });

  it('one item from two devices is one entry, whatever type its id has', () => {
    const store = storeWith({ iptv_history: JSON.stringify([entry(5, 100)]) });
    mergeIntoLocal(store, { history: [{ ...entry(5, 200), stream_id: '5' }] });
    expect(store.getArray('iptv_history')).toEqual([{ ...entry(5, 200), stream_id: '5' }]);
  });

  it.each([
    ['not an object', 'garbage'],
    ['an array', [1, 2]],
    ['null', null],
    [
      'wrong types everywhere',
      { history: 'x', recsHist: {}, favs: [1], finished: 3, finishedSeries: 'y', resume: [], prefs: null },
    ],
    ['wrong entry types', { history: [1, 'x', null, {}], favs: { 1: 'x' }, resume: { 9: {} }, finished: { 1: {} } }],
  ])('a document that is %s changes nothing', (_, document) => {
    const before = { iptv_history: JSON.stringify([entry(1, 1)]), r_1: '30', iptv_favs: '{"1":{"stream_id":1}}' };
    const store = storeWith(before);
    expect(mergeIntoLocal(store, document)).toBe(false);
    expect(Object.fromEntries(store.keys().map((key) => [key, store.get(key)]))).toEqual(before);
  });

  it('an unreadable device list is never replaced by the merge', () => {
    const store = storeWith({ iptv_history: '{broken' });
    mergeIntoLocal(store, { history: [entry(1, 1)] });
    expect(store.get('iptv_history')).toBe('{broken');
  });

  it('100,000 document entries merge to the cap', () => {
    const history = Array.from({ length: 100_000 }, (_, index) => entry(index, index));
    const store = storeWith();
    mergeIntoLocal(store, { history, recsHist: history });
    expect(store.getArray('iptv_history')).toHaveLength(200);
    expect(store.getArray('iptv_recs_hist')).toHaveLength(300);
    expect(store.getArray<Record<string, unknown>>('iptv_history')[0]).toMatchObject({ stream_id: 99_999 });
  });

  it('collects the document and clears exactly the per-profile keys', () => {
    const store = storeWith({
      iptv_history: '[]',
      iptv_favs: '{}',
      w_1: '1',
      ws_2: '1',
      r_3: '77',
      nav_cat_live: '4',
      foryou_seeds_vod: '[]',
      iptv_url: 'http://p',
      pc_live: '{}',
      iptv_is_kids: '1',
      omdb_cache: '{}',
      tavio_active_subuser: 'p1',
      tavio_pin_p1: 'hash',
      'sb-token': 'x',
    });
    expect(collectLocalState(store)).toEqual({
      ...emptyDocument,
      history: [],
      favs: {},
      finished: { 1: '1' },
      finishedSeries: { 2: '1' },
      resume: { 3: '77' },
      prefs: { foryou_seeds_vod: '[]', nav_cat_live: '4' },
    });
    clearLocalState(store);
    expect(store.keys().sort()).toEqual(['omdb_cache', 'sb-token', 'tavio_active_subuser', 'tavio_pin_p1']);
  });
});

// ---- properties -------------------------------------------------------------------------------

const historyEntry = fc.record({
  stream_id: fc.integer({ min: 1, max: 400 }),
  _section: fc.constantFrom('live', 'vod', 'series'),
  _watchedAt: fc.integer({ min: 0, max: 10_000 }),
});
const idMap = (values: fc.Arbitrary<string>) => fc.dictionary(fc.integer({ min: 1, max: 50 }).map(String), values);
const favourite = fc.record({ stream_id: fc.integer({ min: 1, max: 50 }), name: fc.string({ maxLength: 5 }) });
const side = fc.record({
  history: fc.array(historyEntry, { maxLength: 260 }),
  recsHist: fc.array(historyEntry, { maxLength: 340 }),
  favs: fc.dictionary(fc.integer({ min: 1, max: 50 }).map(String), favourite),
  finished: idMap(fc.constant('1')),
  resume: idMap(fc.integer({ min: 0, max: 9000 }).map(String)),
  prefs: fc.dictionary(fc.constantFrom('iptv_view', 'nav_section', 'nav_cat_live', 'catOrder_vod'), fc.string()),
});
type Side = typeof side extends fc.Arbitrary<infer T> ? T : never;

function deviceStore(device: Side): KeyValueStore {
  const entries: Record<string, string> = {
    iptv_history: JSON.stringify(device.history),
    iptv_recs_hist: JSON.stringify(device.recsHist),
    iptv_favs: JSON.stringify(device.favs),
  };
  for (const [id, value] of Object.entries(device.finished)) entries[`w_${id}`] = value;
  for (const [id, value] of Object.entries(device.resume)) entries[`r_${id}`] = value;
  Object.assign(entries, device.prefs);
  return storeWith(entries);
}

function snapshot(store: KeyValueStore): Record<string, string | null> {
  return Object.fromEntries(store.keys().map((key) => [key, store.get(key)]));
}

/** Newest time per identity over both lists. */
function newestByIdentity(lists: Array<Array<Record<string, unknown>>>): Map<string, number> {
  const newest = new Map<string, number>();
  for (const item of lists.flat()) {
    const identity = historyIdentity(item);
    newest.set(identity, Math.max(newest.get(identity) ?? -1, Number(item._watchedAt)));
  }
  return newest;
}

describe('merge properties', () => {
  it('keeps what it must, holds the caps, lets the device win, and a second merge changes nothing', () => {
    fc.assert(
      fc.property(side, side, (device, document) => {
        const store = deviceStore(device);
        mergeIntoLocal(store, { ...document, finishedSeries: {} });

        for (const [key, limit, lists] of [
          ['iptv_history', 200, [device.history, document.history]],
          ['iptv_recs_hist', 300, [device.recsHist, document.recsHist]],
        ] as const) {
          const merged = store.getArray<Record<string, unknown>>(key);
          // An empty document list is no merge: the device's list stays exactly as it was.
          if (lists[1].length === 0) {
            expect(merged).toEqual(lists[0]);
            continue;
          }
          const newest = newestByIdentity([...lists]);
          expect(merged.length).toBe(Math.min(limit, newest.size));
          expect(new Set(merged.map(historyIdentity)).size).toBe(merged.length);
          // Every watch newer than the oldest one kept is there, at its newest time.
          const cutoff = merged.length ? Number(merged[merged.length - 1]!._watchedAt) : Infinity;
          for (const [identity, time] of newest) {
            const kept = merged.find((item) => historyIdentity(item) === identity);
            if (time > cutoff) expect(kept && Number(kept._watchedAt)).toBe(time);
          }
        }

        const favs = store.getObject<Record<string, unknown>>('iptv_favs');
        expect(Object.keys(favs).sort()).toEqual(
          [...new Set([...Object.keys(device.favs), ...Object.keys(document.favs)])].sort(),
        );
        for (const [key, record] of Object.entries(device.favs)) expect(favs[key]).toEqual(record);

        for (const id of new Set([...Object.keys(device.finished), ...Object.keys(document.finished)]))
          expect(store.get(`w_${id}`)).toBe('1');
        for (const id of new Set([...Object.keys(device.resume), ...Object.keys(document.resume)])) {
          const finished = store.get(`w_${id}`) === '1';
          const furthest = Math.max(Number(device.resume[id] ?? 0), Number(document.resume[id] ?? 0));
          if (finished) expect(store.get(`r_${id}`)).toBeNull();
          else expect(Number(store.get(`r_${id}`))).toBe(furthest);
        }
        for (const [key, value] of Object.entries(device.prefs)) expect(store.get(key)).toBe(value);
        for (const [key, value] of Object.entries(document.prefs))
          if (!(key in device.prefs)) expect(store.get(key)).toBe(value);

        const once = snapshot(store);
        expect(mergeIntoLocal(store, document)).toBe(false);
        expect(snapshot(store)).toEqual(once);
      }),
      { numRuns: 60 },
    );
  });

  it('merging a device with its own document changes nothing', () => {
    fc.assert(
      fc.property(side, (device) => {
        const store = deviceStore(device);
        mergeIntoLocal(store, {}); // normalises nothing: an empty document is no change
        const first = snapshot(store);
        mergeIntoLocal(store, collectLocalState(store));
        const settled = snapshot(store);
        // Only the device's own duplicate watches and finished resume points may settle once.
        expect(mergeIntoLocal(store, collectLocalState(store))).toBe(false);
        expect(snapshot(store)).toEqual(settled);
        expect(Object.keys(settled).length).toBeLessThanOrEqual(Object.keys(first).length);
      }),
      { numRuns: 40 },
    );
  });

  it('joinHistory is independent of which side listed a watch first', () => {
    fc.assert(
      fc.property(fc.array(historyEntry, { maxLength: 50 }), fc.array(historyEntry, { maxLength: 50 }), (a, b) => {
        const identities = (list: Array<Record<string, unknown>>) =>
          new Map(list.map((item) => [historyIdentity(item), Number(item._watchedAt)]));
        expect(identities(joinHistory(a, b, 1000))).toEqual(identities(joinHistory(b, a, 1000)));
      }),
    );
  });
});
