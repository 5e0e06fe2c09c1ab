import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { CloudSteps } from '../../pages/index/cloudSteps';
import { noCloud } from '../../pages/index/cloudSteps';
import { MASKED_PASSWORD } from '../../pages/index/importDialog';
import { MESSAGES } from '../../pages/index/messages';
import { SignInScreen, groupAccountPlaylists, type SignInEnvironment } from '../../pages/index/SignInScreen';
import { buildSignInView, type SignInView } from '../../pages/index/signInView';
import type { PlaylistRecord } from '../../src/playlists/playlists';
import type { KeyValueStore } from '../../src/store/store';
import { json, memoryStore, scriptedFetch, type Reply } from '../provider/support';

const PLAYLIST = '#EXTM3U\n#EXTINF:-1,One\nhttp://x/1\n';
const ACCEPTED = json({ user_info: { auth: 1, status: 'Active' } });

interface Harness {
  view: SignInView;
  screen: SignInScreen;
  store: KeyValueStore;
  pages: string[];
  calls: string[];
  hostCalls: string[];
  timers: number[];
}

function harness(
  options: {
    provider?: (url: string) => Reply;
    host?: (url: string) => Promise<string>;
    cloud?: CloudSteps;
    capacityChars?: number;
    seed?: (store: KeyValueStore) => void;
  } = {},
): Harness {
  document.body.replaceChildren();
  const { store } = memoryStore(options.capacityChars);
  options.seed?.(store);
  const scripted = scriptedFetch(options.provider ?? (() => ACCEPTED));
  const pages: string[] = [];
  const hostCalls: string[] = [];
  const timers: number[] = [];
  let sequence = 0;
  const environment: SignInEnvironment = {
    store,
    cloud: options.cloud ?? noCloud,
    fetch: scripted.fetch,
    playlistFetchers: {
      fetch: scripted.fetch,
      hostAvailable: () => options.host !== undefined,
      fetchThroughHost: async (url) => {
        hostCalls.push(url);
        if (!options.host) throw new Error('no host');
        return new Response(await options.host(url));
      },
    },
    navigate: (page) => pages.push(page),
    checkForUpdate: () => undefined,
    setTimer: (_callback, delayMs) => timers.push(delayMs),
    ids: { now: () => 1_700_000_000_000 + sequence++, random: () => 0.5 },
  };
  const view = buildSignInView();
  document.body.append(view.root);
  return { view, screen: new SignInScreen(view, environment), store, pages, calls: scripted.calls, hostCalls, timers };
}

function type(h: Harness, server: string, user: string, password: string): void {
  h.view.server.value = server;
  h.view.user.value = user;
  h.view.password.value = password;
}

function playlists(store: KeyValueStore): PlaylistRecord[] {
  return store.getArray<PlaylistRecord>('iptv_playlists');
}

function message(h: Harness): string {
  return h.view.error.hidden ? '' : (h.view.error.textContent ?? '');
}

afterEach(() => document.body.replaceChildren());

describe('opening the screen', () => {
  it('signs in with remembered credentials and marks the visit', async () => {
    const h = harness({
      seed: (store) => {
        store.set('iptv_remember', '1');
        store.set('iptv_url', 'http://tv.example');
        store.set('iptv_user', 'u');
        store.set('iptv_pass', 'p');
      },
    });
    await h.screen.open();
    expect(h.store.get('tavio_signin_recheck')).toBe('1');
    expect(h.calls).toEqual(['http://tv.example/player_api.php?username=u&password=p']);
    expect(h.pages).toEqual(['browse']);
    expect(h.timers).toEqual([1000]);
  });

  it('stops with empty fields when "Remember me" was off', async () => {
    const h = harness({
      seed: (store) => {
        store.set('iptv_remember', '0');
        store.set('iptv_url', 'http://tv.example');
        store.set('iptv_user', 'u');
        store.set('iptv_pass', 'p');
      },
    });
    await h.screen.open();
    expect([h.view.server.value, h.calls, h.pages]).toEqual(['', [], []]);
  });

  it('enters at once with a remembered M3U playlist', async () => {
    const h = harness({
      seed: (store) => {
        store.set('iptv_remember', '1');
        store.set('iptv_url', 'm3u://pl_1');
        store.set('iptv_active_playlist', 'pl_1');
        store.setJson('iptv_playlists', [{ id: 'pl_1', source_type: 'm3u', url: 'm3u://pl_1', m3u_text: PLAYLIST }]);
      },
    });
    await h.screen.open();
    expect(h.pages).toEqual(['browse']);
  });

  it.each([
    ['add mode', '1', false, ''],
    ['change of list', '0', true, 'http://tv.example'],
  ])('opened from the browse screen in %s', async (_label, addMode, closeHidden, server) => {
    const h = harness({
      seed: (store) => {
        store.set('iptv_change_list', '1');
        store.set('iptv_addmode', addMode);
        store.set('iptv_remember', '1');
        store.set('iptv_url', 'http://tv.example');
        store.set('iptv_user', 'u');
        store.set('iptv_pass', 'p');
      },
    });
    await h.screen.open();
    expect(h.store.get('iptv_change_list')).toBeNull();
    expect(h.view.close.hidden).toBe(closeHidden);
    expect(h.view.server.value).toBe(server);
    expect(h.calls).toEqual([]);
    expect(h.view.back.hidden).toBe(true);
  });

  it('sends a configured cloud account without a session to the account screen', async () => {
    const h = harness({ cloud: { ...noCloud, accountConfigured: () => true, hasSession: async () => false } });
    await h.screen.open();
    expect(h.pages).toEqual(['auth']);
  });

  it('enters after the cloud restored saved playlists', async () => {
    const h = harness({
      cloud: {
        ...noCloud,
        accountConfigured: () => true,
        syncConfigured: () => true,
        hasSession: async () => true,
        restorePlaylistsToLocal: async () => 2,
      },
    });
    await h.screen.open();
    expect(h.pages).toEqual(['browse']);
    expect(h.view.back.hidden).toBe(false);
  });
});

describe('Sign in', () => {
  it.each<[string, [string, string, string], Reply, string]>([
    ['an empty field', ['http://tv.example', 'u', ' '], ACCEPTED, MESSAGES.allFieldsRequired],
    ['another scheme', ['ftp://tv.example', 'u', 'p'], ACCEPTED, MESSAGES.serverScheme],
    ['an unreachable server', ['http://tv.example', 'u', 'p'], new TypeError('Failed to fetch'), MESSAGES.unreachable],
    [
      'HTTP 500',
      ['http://tv.example', 'u', 'p'],
      { status: 500, body: 'x' },
      'Your provider returned an error (HTTP 500). The line may be expired — contact your IPTV provider.',
    ],
    ['an empty body', ['http://tv.example', 'u', 'p'], { body: '' }, MESSAGES.notProvider],
    [
      'an expired account',
      ['http://tv.example', 'u', 'p'],
      json({ user_info: { auth: 0, status: 'Expired' } }),
      'Your account is "Expired". It may be expired or disabled — please contact your IPTV provider.',
    ],
    ['a wrong password', ['http://tv.example', 'u', 'p'], json({ user_info: { auth: 0 } }), MESSAGES.wrongCredentials],
  ])('refuses %s and stores nothing', async (_label, fields, reply, text) => {
    const h = harness({ provider: () => reply });
    type(h, ...fields);
    await h.screen.signIn();
    expect(message(h)).toBe(text);
    expect(h.store.get('iptv_url')).toBeNull();
    expect(playlists(h.store)).toEqual([]);
    expect(h.pages).toEqual([]);
    expect(h.view.server.value).toBe(fields[0]);
  });

  it('accepts an account: cache dropped, keys stored with a lower-case scheme, record saved and active', async () => {
    const h = harness({
      seed: (store) => {
        store.pcSet('cats_live', [1]);
        store.set('iptv_addmode', '1');
        store.set('tavio_from_switch', '1');
      },
    });
    type(h, '  HTTP://Tv.Example:8080/// ', ' a@b ', 'p&w#1+%/');
    h.view.remember.checked = false;
    await h.screen.signIn();
    expect(h.calls).toEqual(['http://Tv.Example:8080/player_api.php?username=a%40b&password=p%26w%231%2B%25%2F']);
    expect(h.store.keysWithPrefix('pc_')).toEqual([]);
    expect(h.store.get('iptv_addmode')).toBeNull();
    expect(h.store.get('tavio_from_switch')).toBeNull();
    expect([h.store.get('iptv_url'), h.store.get('iptv_user'), h.store.get('iptv_pass')]).toEqual([
      'http://Tv.Example:8080',
      'a@b',
      'p&w#1+%/',
    ]);
    expect(h.store.get('iptv_remember')).toBe('0');
    expect(playlists(h.store)).toEqual([
      {
        id: 'pl_1700000000000_5000',
        name: 'a@b @ Tv.Example',
        url: 'http://Tv.Example:8080',
        user: 'a@b',
        pass: 'p&w#1+%/',
      },
    ]);
    expect(h.store.get('iptv_active_playlist')).toBe('pl_1700000000000_5000');
    expect(h.pages).toEqual(['browse']);
  });

  it('gives a known account the new password outside add mode, and refuses it in add mode', async () => {
    const seed = (store: KeyValueStore) =>
      store.setJson('iptv_playlists', [{ url: 'http://tv.example', user: 'u', pass: 'old', epgUrl: 'http://g' }]);
    const h = harness({ seed });
    type(h, 'http://tv.example', 'u', 'new');
    await h.screen.signIn();
    expect(playlists(h.store)).toEqual([
      {
        url: 'http://tv.example',
        user: 'u',
        pass: 'new',
        epgUrl: 'http://g',
        id: 'pl_1700000000000_5000',
        name: 'u @ tv.example',
      },
    ]);

    const adding = harness({ seed: (store) => (seed(store), store.set('iptv_addmode', '1')) });
    type(adding, 'http://tv.example', 'u', 'new');
    await adding.screen.signIn();
    expect(message(adding)).toBe(MESSAGES.duplicate);
    expect(playlists(adding.store)[0]!.pass).toBe('old');
  });

  it('refuses a sixth playlist', async () => {
    const five = Array.from({ length: 5 }, (_, index) => ({
      id: `pl_${index}`,
      url: `http://p${index}`,
      user: 'u',
      pass: 'p',
    }));
    const h = harness({ seed: (store) => store.setJson('iptv_playlists', five) });
    type(h, 'http://tv.example', 'u', 'p');
    await h.screen.signIn();
    expect(message(h)).toBe(MESSAGES.limit);
    expect(playlists(h.store)).toHaveLength(5);
    expect(h.store.get('iptv_url')).toBeNull();
  });

  it('runs on Enter anywhere, once at a time', async () => {
    const h = harness();
    type(h, 'http://tv.example', 'u', 'p');
    h.view.password.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    h.view.user.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(h.calls).toHaveLength(1);
    expect(h.pages).toEqual(['browse']);
  });
});

describe('full link', () => {
  it.each([
    [
      'http://tv.example:8080/get.php?username=me%40home&password=p%26w&type=m3u_plus',
      ['http://tv.example:8080', 'me@home', 'p&w'],
    ],
    ['http://tv.example/player_api.php?password=x&username=y', ['http://tv.example', 'y', 'x']],
    ['http://tv.example/get.php?username=bad%E0&password=x', ['http://tv.example', 'bad%E0', 'x']],
    ['http://tv.example/get.php?username=only', ['', '', '']],
  ])('%s', (link, fields) => {
    const h = harness();
    h.view.fullLink.value = link;
    h.view.fullLink.dispatchEvent(new Event('input'));
    expect([h.view.server.value, h.view.user.value, h.view.password.value]).toEqual(fields);
  });
});

describe('M3U link', () => {
  it.each([
    ['', MESSAGES.linkMissing],
    ['ftp://lists.example/a.m3u', MESSAGES.linkScheme],
  ])('refuses %j', async (link, text) => {
    const h = harness();
    h.view.m3uLink.value = link;
    await h.screen.loadM3ULink();
    expect(message(h)).toBe(text);
  });

  it('checks the link through the host (which keeps it for the browse screen), saves it and enters', async () => {
    const h = harness({ provider: () => ({ status: 404, body: '' }), host: async () => PLAYLIST });
    h.view.m3uLink.value = ' HTTPS://Lists.Example/my/list.m3u8?token=1 ';
    const loading = h.screen.loadM3ULink();
    expect(message(h)).toBe(MESSAGES.loadingPlaylist);
    expect(h.view.error.classList.contains('muted')).toBe(true);
    await loading;
    expect(h.hostCalls).toEqual(['https://Lists.Example/my/list.m3u8?token=1']);
    expect(h.calls).toEqual([]);
    expect(playlists(h.store)).toEqual([
      {
        id: 'pl_1700000000000_5000',
        source_type: 'm3u',
        name: 'list.m3u8 @ lists.example',
        m3u_url: 'https://Lists.Example/my/list.m3u8?token=1',
        url: 'https://Lists.Example/my/list.m3u8?token=1',
        user: '',
        pass: '',
        m3u_text: '',
      },
    ]);
    expect(h.store.get('iptv_url')).toBe('https://Lists.Example/my/list.m3u8?token=1');
    expect(h.pages).toEqual(['browse']);
  });

  it.each<[string, (url: string) => Reply, string]>([
    ['a page that is not a playlist', () => ({ body: '<html>login</html>' }), MESSAGES.linkNotPlaylist],
    ['an unreachable link', () => new TypeError('Failed to fetch'), MESSAGES.linkFailed],
  ])('reports %s', async (_label, provider, text) => {
    const h = harness({ provider });
    h.view.m3uLink.value = 'http://lists.example/a.m3u';
    await h.screen.loadM3ULink();
    expect(message(h)).toBe(text);
    expect(playlists(h.store)).toEqual([]);
  });

  it('refuses the same link in add mode and reuses its record otherwise', async () => {
    const seed = (store: KeyValueStore) =>
      store.setJson('iptv_playlists', [{ id: 'pl_1', source_type: 'm3u', m3u_url: 'http://l/a.m3u', name: 'Mine' }]);
    const adding = harness({
      provider: () => ({ body: PLAYLIST }),
      seed: (store) => (seed(store), store.set('iptv_addmode', '1')),
    });
    adding.view.m3uLink.value = 'http://l/a.m3u';
    await adding.screen.loadM3ULink();
    expect(message(adding)).toBe(MESSAGES.duplicate);
    const again = harness({ provider: () => ({ body: PLAYLIST }), seed });
    again.view.m3uLink.value = 'http://l/a.m3u';
    await again.screen.loadM3ULink();
    expect(playlists(again.store)).toHaveLength(1);
    expect(again.store.get('iptv_active_playlist')).toBe('pl_1');
  });
});

describe('M3U file', () => {
  const file = (text: string, name = 'Family List.M3U8') => new File([text], name);

  it('saves the text under the file name and enters', async () => {
    const h = harness();
    await h.screen.loadM3UFile(file(PLAYLIST));
    const [record] = playlists(h.store);
    expect(record).toMatchObject({ name: 'Family List', m3u_text: PLAYLIST, m3u_url: '', url: `m3u://${record!.id}` });
    expect(h.store.get('iptv_url')).toBe(`m3u://${record!.id}`);
    expect(h.pages).toEqual(['browse']);
  });

  it.each([
    ['binary garbage', '\u0000\u0001\uFFFD PNG garbage', MESSAGES.fileNotPlaylist],
    ['a text without entries', '#EXTM3U\nhttp://x/1', MESSAGES.fileNotPlaylist],
  ])('refuses %s', async (_label, text, expected) => {
    const h = harness();
    await h.screen.loadM3UFile(file(text));
    expect(message(h)).toBe(expected);
    expect(playlists(h.store)).toEqual([]);
  });

  it('reports an unreadable file', async () => {
    const h = harness();
    const broken = file(PLAYLIST);
    broken.text = () => Promise.reject(new Error('gone'));
    await h.screen.loadM3UFile(broken);
    expect(message(h)).toBe(MESSAGES.fileUnreadable);
  });

  it('refuses a file the store cannot hold and keeps the previous state', async () => {
    const h = harness({
      capacityChars: 20_000,
      seed: (store) => {
        store.set('iptv_url', 'http://old.example');
        store.setJson('iptv_playlists', [{ id: 'pl_old', url: 'http://old.example', user: 'u', pass: 'p' }]);
        store.pcSet('cats_live', [{ category_id: 1 }]);
      },
    });
    await h.screen.loadM3UFile(file(PLAYLIST + 'http://x/2\n'.repeat(3_000)));
    expect(message(h)).toBe(MESSAGES.tooLarge);
    expect(h.store.get('iptv_url')).toBe('http://old.example');
    expect(playlists(h.store)).toHaveLength(1);
    expect(h.pages).toEqual([]);
  });

  it('refuses the same file name in add mode but saves it again on a first sign-in', async () => {
    const seed = (store: KeyValueStore) =>
      store.setJson('iptv_playlists', [{ id: 'pl_1', source_type: 'm3u', name: 'Family List', m3u_text: PLAYLIST }]);
    const adding = harness({ seed: (store) => (seed(store), store.set('iptv_addmode', '1')) });
    await adding.screen.loadM3UFile(file(PLAYLIST));
    expect(message(adding)).toBe(MESSAGES.duplicate);
    const first = harness({ seed });
    await first.screen.loadM3UFile(file(PLAYLIST));
    expect(playlists(first.store)).toHaveLength(2);
  });
});

describe('leaving the screen', () => {
  let h: Harness;
  beforeEach(() => {
    h = harness({ seed: (store) => (store.set('iptv_addmode', '1'), store.set('iptv_change_list', '1')) });
  });

  it('cancels adding with Escape', async () => {
    await h.screen.open();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(h.store.get('iptv_addmode')).toBeNull();
    expect(h.pages).toEqual(['browse']);
  });

  it('goes back to the account screen, signing out only without a profile switch', async () => {
    const signOuts: string[] = [];
    const cloud = { ...noCloud, accountConfigured: () => true, signOut: async () => void signOuts.push('out') };
    const switched = harness({ cloud, seed: (store) => store.set('tavio_from_switch', '1') });
    await switched.screen.goBack();
    expect([switched.pages, signOuts, switched.store.get('tavio_from_switch')]).toEqual([['auth'], [], null]);
    const plain = harness({ cloud });
    await plain.screen.goBack();
    expect([plain.pages, signOuts]).toEqual([['auth'], ['out']]);
  });

  it('waits for the cloud push and library update before entering', async () => {
    const steps: string[] = [];
    const cloud: CloudSteps = {
      ...noCloud,
      syncConfigured: () => true,
      syncPlaylistsFromLocal: async () => void steps.push('push'),
      autoBankLocal: () => Promise.reject(new Error('offline')),
    };
    const entering = harness({ cloud });
    type(entering, 'http://tv.example', 'u', 'p');
    await entering.screen.signIn();
    expect(steps).toEqual(['push']);
    expect(entering.pages).toEqual(['browse']);
  });
});

describe('help note and import', () => {
  it('toggles the help note and closes it on a click elsewhere', () => {
    const h = harness();
    h.view.helpButton.click();
    expect(h.view.helpNote.hidden).toBe(false);
    expect(h.view.helpNote.querySelectorAll('b')).toHaveLength(3);
    document.body.click();
    expect(h.view.helpNote.hidden).toBe(true);
  });

  it('groups account playlists and never shows a password', async () => {
    const rows = [
      { url: 'http://tv.example', username: 'u', password: 'secret', name: 'Home', owner_name: 'Ann' },
      { url: 'http://tv.example', username: 'u', password: 'secret', name: 'Home', owner_name: 'Bob' },
      { url: 'http://tv.example', username: 'u', password: 'secret', name: 'Home', owner_name: 'Ann' },
      { source_type: 'm3u', m3u_text: PLAYLIST, name: '' },
      { source_type: 'm3u', m3u_url: 'http://tv.example/get.php?username=u&password=secret', name: 'Link' },
    ];
    expect(groupAccountPlaylists(rows).map((group) => [group.type, group.owners, group.rows.length])).toEqual([
      ['xtream', ['Ann', 'Bob'], 3],
      ['m3u', [], 1],
      ['m3u', [], 1],
    ]);
    const h = harness({
      cloud: {
        ...noCloud,
        accountConfigured: () => true,
        hasSession: async () => true,
        listAccountPlaylistsDetailed: async () => rows,
      },
    });
    await h.screen.open();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(h.view.importButton.hidden).toBe(false);
    await h.screen.importPlaylist();
    const choices = [...document.querySelectorAll('.import-choice')].map((node) => node.textContent);
    expect(choices).toEqual([
      `👤 Added by Ann, Bob  ·  XtreamHomehttp://tv.example  ·  u  ·  ${MASKED_PASSWORD}`,
      '👤 Added by A profile  ·  M3U(uploaded file)',
      '👤 Added by A profile  ·  M3ULinkhttp://tv.example/get.php?username=***&password=***',
    ]);
    expect(document.body.textContent).not.toContain('secret');
    (document.querySelectorAll('.import-choice')[0] as HTMLButtonElement).click();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(h.store.get('iptv_pass')).toBe('secret');
    expect(h.pages).toEqual(['browse']);
  });

  it('says so when the account holds no playlists', async () => {
    const h = harness({ cloud: { ...noCloud, accountConfigured: () => true } });
    await h.screen.importPlaylist();
    expect(message(h)).toBe(MESSAGES.noAccountPlaylists);
  });
});
