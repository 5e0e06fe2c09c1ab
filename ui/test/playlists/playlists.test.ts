import { describe, expect, it } from 'vitest';
import {
  adoptOlderSignIn,
  canAddPlaylist,
  deletePlaylist,
  menuEntries,
  openAddMode,
  renamePlaylist,
  setGuideAddress,
  switchPlaylist,
} from '../../src/playlists/menu';
import {
  activePlaylist,
  fileDefaultName,
  m3uLinkDefaultName,
  playlistLabel,
  readPlaylists,
  xtreamDefaultName,
  type PlaylistRecord,
} from '../../src/playlists/playlists';
import type { KeyValueStore } from '../../src/store/store';
import { memoryStore } from '../provider/support';

const A = { id: 'pl_a', name: 'Home', url: 'http://a.example', user: 'ua', pass: 'pa' };
const B = { id: 'pl_b', url: 'http://b.example:81', user: 'ub', pass: 'pb', epgUrl: 'http://guide/b.xml' };
const M = { id: 'pl_m', source_type: 'm3u', name: 'List', url: 'm3u://pl_m', user: '', pass: '', m3u_text: '#EXTINF' };

function storeWith(list: PlaylistRecord[], activeId?: string): KeyValueStore {
  const { store } = memoryStore();
  store.setJson('iptv_playlists', list);
  if (activeId) {
    const active = list.find((record) => record.id === activeId)!;
    store.set('iptv_active_playlist', activeId);
    store.set('iptv_url', active.url ?? '');
    store.set('iptv_user', active.user ?? '');
    store.set('iptv_pass', active.pass ?? '');
  }
  return store;
}

describe('default names', () => {
  it.each([
    ['u', 'http://tv.example:8080/path', 'u @ tv.example'],
    ['u', 'HTTPS://tv.example', 'u @ tv.example'],
    ['u', 'http://', 'u'],
  ])('Xtream %s at %s', (user, url, name) => {
    expect(xtreamDefaultName(user, url)).toBe(name);
  });

  it.each([
    ['http://lists.example:8080/a/b/list.m3u?x=1', 'list.m3u @ lists.example'],
    ['http://lists.example/get.php?username=u', 'get.php @ lists.example'],
    ['http://lists.example/', 'Playlist @ lists.example'],
    [`http://lists.example/${'x'.repeat(40)}.m3u`, 'Playlist @ lists.example'],
    ['not a link', 'M3U playlist'],
  ])('M3U link %s', (link, name) => {
    expect(m3uLinkDefaultName(link)).toBe(name);
  });

  it.each([
    ['Family.m3u', 'Family'],
    ['Family.M3U8', 'Family'],
    ['notes.txt', 'notes'],
    ['list.m3u.txt', 'list.m3u'],
    ['.m3u', 'M3U playlist'],
    ['plain', 'plain'],
  ])('file %s', (file, name) => {
    expect(fileDefaultName(file)).toBe(name);
  });

  it('labels a record by name, else user, else address', () => {
    expect([playlistLabel(A), playlistLabel(B), playlistLabel({ url: 'http://c' })]).toEqual([
      'Home',
      'ub',
      'http://c',
    ]);
  });
});

describe('reading the saved list', () => {
  it('reads broken or odd values as an empty or filtered list', () => {
    const { store } = memoryStore();
    store.set('iptv_playlists', '{oops');
    expect(readPlaylists(store)).toEqual([]);
    store.set('iptv_playlists', JSON.stringify([A, null, 'x', 3]));
    expect(readPlaylists(store)).toEqual([A]);
  });

  it('finds the active record by id, else by the provider address', () => {
    expect(activePlaylist(storeWith([A, B], 'pl_b'))?.id).toBe('pl_b');
    const older = storeWith([A, B]);
    older.set('iptv_url', 'http://b.example:81');
    older.set('iptv_user', 'ub');
    expect(activePlaylist(older)?.id).toBe('pl_b');
    expect(activePlaylist(storeWith([A]))).toBeUndefined();
  });
});

describe('playlists menu', () => {
  it('lists rows with the active one marked, and gives records without an id one', () => {
    const store = storeWith([A, { url: 'http://c', user: 'uc', pass: 'pc' }], 'pl_a');
    const entries = menuEntries(store);
    expect(entries.map((entry) => [entry.label, entry.active])).toEqual([
      ['Home', true],
      ['uc', false],
    ]);
    expect(entries[1]!.id).toMatch(/^pl_\d+_\d+$/);
    expect(readPlaylists(store)[1]!.id).toBe(entries[1]!.id);
  });

  it('offers adding until five playlists are saved', () => {
    const four = Array.from({ length: 4 }, (_, index) => ({ ...A, id: `pl_${index}` }));
    expect(canAddPlaylist(storeWith(four))).toBe(true);
    expect(canAddPlaylist(storeWith([...four, B]))).toBe(false);
  });

  it('switches: keys copied, catalogue cache dropped', () => {
    const store = storeWith([A, M], 'pl_a');
    store.pcSet('cats_live', [1]);
    store.set('other', 'kept');
    switchPlaylist(M, store);
    expect([
      store.get('iptv_active_playlist'),
      store.get('iptv_url'),
      store.get('iptv_user'),
      store.get('iptv_pass'),
    ]).toEqual(['pl_m', 'm3u://pl_m', '', '']);
    expect(store.keysWithPrefix('pc_')).toEqual([]);
    expect(store.get('other')).toBe('kept');
  });

  it.each([
    ['a new name', '  Lounge ', true, 'Lounge'],
    ['an empty name', '   ', false, 'Home'],
  ])('renames with %s', (_label, typed, changed, stored) => {
    const store = storeWith([A]);
    expect(renamePlaylist('pl_a', typed, store)).toBe(changed);
    expect(readPlaylists(store)[0]!.name).toBe(stored);
  });

  it('sets and removes a guide address, dropping the stored guide', () => {
    const store = storeWith([A, B], 'pl_b');
    store.set('epg_xmltv', '{"url":"x"}');
    expect(setGuideAddress('pl_a', ' http://guide/a.xml.gz ', store)).toBe(false);
    expect(store.get('epg_xmltv')).toBeNull();
    expect(readPlaylists(store)[0]!.epgUrl).toBe('http://guide/a.xml.gz');
    expect(setGuideAddress('pl_b', '', store)).toBe(true);
    expect(readPlaylists(store)[1]).not.toHaveProperty('epgUrl');
  });

  it('deletes another record and keeps the active one', () => {
    const store = storeWith([A, B], 'pl_a');
    expect(deletePlaylist('pl_b', store)).toBe('rebuild');
    expect(readPlaylists(store).map((record) => record.id)).toEqual(['pl_a']);
    expect(store.get('iptv_url')).toBe('http://a.example');
  });

  it('deletes the active record and switches to the first remaining one', () => {
    const store = storeWith([A, B, M], 'pl_b');
    expect(deletePlaylist('pl_b', store)).toBe('switched');
    expect([store.get('iptv_active_playlist'), store.get('iptv_url')]).toEqual(['pl_a', 'http://a.example']);
  });

  it('deleting the only playlist opens add mode and forgets its account', () => {
    const store = storeWith([A], 'pl_a');
    expect(deletePlaylist('pl_a', store)).toBe('add-mode');
    expect(readPlaylists(store)).toEqual([]);
    expect([store.get('iptv_active_playlist'), store.get('iptv_url'), store.get('iptv_pass')]).toEqual([
      null,
      null,
      null,
    ]);
    expect([store.get('iptv_addmode'), store.get('iptv_change_list')]).toEqual(['1', '1']);
    // Nothing comes back when the viewer cancels adding and the browse screen starts again.
    expect(adoptOlderSignIn(false, store)).toBe(false);
  });

  it('opens add mode', () => {
    const { store } = memoryStore();
    openAddMode(store);
    expect([store.get('iptv_addmode'), store.get('iptv_change_list')]).toEqual(['1', '1']);
  });
});

describe('adopting an older sign-in', () => {
  function older(list: PlaylistRecord[] = []): KeyValueStore {
    const store = storeWith(list);
    store.set('iptv_url', 'http://old.example:8080');
    store.set('iptv_user', 'me');
    store.set('iptv_pass', 'pw');
    return store;
  }

  it('adds the signed-in account with its port in the name and makes it active', () => {
    const store = older();
    expect(adoptOlderSignIn(false, store, 42)).toBe(true);
    expect(readPlaylists(store)).toEqual([
      { id: 'pl_42', name: 'me @ old.example:8080', url: 'http://old.example:8080', user: 'me', pass: 'pw' },
    ]);
    expect(store.get('iptv_active_playlist')).toBe('pl_42');
  });

  it.each<[string, boolean, PlaylistRecord[]]>([
    ['with cloud sync', true, []],
    ['when already saved', false, [{ id: 'x', url: 'http://old.example:8080', user: 'me' }]],
    ['with five saved', false, Array.from({ length: 5 }, (_, index) => ({ ...A, id: `pl_${index}` }))],
  ])('does nothing %s', (_label, cloudSync, list) => {
    const store = older(list);
    expect(adoptOlderSignIn(cloudSync, store)).toBe(false);
    expect(readPlaylists(store)).toHaveLength(list.length);
  });

  it('keeps an existing active id', () => {
    const store = older([A]);
    store.set('iptv_active_playlist', 'pl_a');
    adoptOlderSignIn(false, store, 1);
    expect(store.get('iptv_active_playlist')).toBe('pl_a');
  });
});
