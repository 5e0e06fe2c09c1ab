import { afterEach, describe, expect, it, vi } from 'vitest';
import { PinLock } from '../../src/profiles/pinLock';
import { maybeGateLogin } from '../../src/profiles/profiles';
import type { ProfilesEnvironment, ProfilesSync } from '../../src/profiles/ProfilesScreen';
import { KeyValueStore } from '../../src/store/store';
import type { Profile } from '../../src/sync/CloudSync';
import { clearLocalState } from '../../src/sync/stateDocument';
import { MemoryStorage } from '../support/memoryStorage';

function profile(id: string, name: string, extra: Partial<Profile> = {}): Profile {
  return { id, name, color: null, is_default: false, created_at: '', is_kids: false, kids_langs: [], ...extra };
}

function setup(profiles: Profile[] | Error, entries: Record<string, string> = {}) {
  const storage = new MemoryStorage();
  const store = new KeyValueStore(() => storage);
  for (const [key, value] of Object.entries(entries)) store.set(key, value);
  const steps: string[] = [];
  const sync: ProfilesSync = {
    listSubUsers: async () => {
      if (profiles instanceof Error) throw profiles;
      return profiles;
    },
    handoff: async () => void steps.push('handoff'),
    clearLocalState: () => {
      steps.push('clear');
      clearLocalState(store);
    },
    setActiveSubUser: (id) => (id ? store.set('tavio_active_subuser', id) : store.remove('tavio_active_subuser')),
    activeSubUserStrict: () => store.get('tavio_active_subuser'),
    createSubUser: vi.fn(),
    renameSubUser: vi.fn(),
    recolorSubUser: vi.fn(),
    deleteSubUser: vi.fn(),
    stop: vi.fn(),
    listAccountPlaylistsDetailed: async () => [],
    addPlaylist: vi.fn(),
  };
  const navigate = vi.fn();
  const environment: ProfilesEnvironment = { sync, pins: new PinLock(store), store, navigate };
  return { store, steps, navigate, environment };
}

const tiles = () => [...document.querySelectorAll('.profiles-grid > button .profile-name')].map((n) => n.textContent);
const settle = () => new Promise((done) => setTimeout(done, 0));

afterEach(() => document.body.replaceChildren());

describe('login gate', () => {
  it.each([
    ['no profile', [], null],
    ['a failed listing', new Error('down'), null],
  ])('%s: no picker and no active profile', async (_, profiles, active) => {
    const { environment, store } = setup(profiles as Profile[] | Error);
    expect(await maybeGateLogin(environment, true)).toBe(false);
    expect(store.get('tavio_active_subuser')).toBe(active);
    expect(document.querySelector('.profiles-screen')).toBeNull();
  });

  it('one profile becomes active at once and mirrors its kids gate', async () => {
    const { environment, store } = setup([profile('k', 'Kid', { is_kids: true, kids_langs: ['sv', 'en'] })]);
    expect(await maybeGateLogin(environment, true)).toBe(false);
    expect([store.get('tavio_active_subuser'), store.get('iptv_is_kids'), store.get('iptv_kids_langs')]).toEqual([
      'k',
      '1',
      '["sv","en"]',
    ]);
  });

  it('two or more show "Who’s watching?" with no way out but choosing; five leave no "Add profile"', async () => {
    const { environment } = setup([profile('a', 'ann'), profile('b', '')]);
    expect(await maybeGateLogin(environment, true)).toBe(true);
    expect(document.querySelector('.profiles-heading')?.textContent).toBe('Who’s watching?');
    expect(document.querySelector('.profiles-close')).toBeNull();
    expect(tiles()).toEqual(['ann', 'Profile', 'Add profile']);
    expect([...document.querySelectorAll('.profile-avatar')].map((a) => a.textContent?.[0])).toEqual(['A', '?', '+']);
    document.body.replaceChildren();
    const five = setup(['1', '2', '3', '4', '5'].map((id) => profile(id, `P${id}`)));
    await maybeGateLogin(five.environment, true);
    expect(tiles()).toEqual(['P1', 'P2', 'P3', 'P4', 'P5']);
  });
});

describe('choosing a profile', () => {
  it('re-picking the active profile still hands off, clears and reloads it', async () => {
    const { environment, store, steps, navigate } = setup([profile('a', 'Ann'), profile('b', 'Ben')], {
      tavio_active_subuser: 'a',
      iptv_history: '[{"stream_id":1}]',
      iptv_is_kids: '1',
      r_5: '40',
      tavio_pin_b: 'kept',
    });
    await maybeGateLogin(environment, true);
    document.querySelector<HTMLButtonElement>('.profile-tile[data-profile-id="a"]')!.click();
    await vi.waitFor(() => expect(document.querySelector('.profiles-busy')?.textContent).toBe('Reloading profile…'));
    await settle();
    expect(steps).toEqual(['handoff', 'clear']);
    expect(store.keys().sort()).toEqual(['tavio_active_subuser', 'tavio_from_switch', 'tavio_pin_b']);
    expect(navigate).toHaveBeenCalledWith('index');
  });

  it('a PIN-locked profile: "Incorrect PIN." on the fourth wrong digit, the right PIN switches', async () => {
    const { environment, store, navigate } = setup([profile('a', 'Ann'), profile('b', 'Ben')]);
    await environment.pins.setPin('b', '2580');
    await maybeGateLogin(environment, true);
    document.querySelector<HTMLButtonElement>('.profile-tile[data-profile-id="b"]')!.click();
    const entry = document.querySelector<HTMLInputElement>('#pin-entry')!;
    expect(document.querySelector('.pin-line')?.textContent).toBe('"Ben" is locked.');
    const type = async (text: string) => {
      entry.value = text;
      entry.dispatchEvent(new Event('input'));
      await vi.waitFor(() => expect(entry.value === '' || document.querySelector('#pin-entry') === null).toBe(true));
    };
    await type('1111');
    await vi.waitFor(() => expect(document.querySelector('.pin-message')?.textContent).toBe('Incorrect PIN.'));
    expect(store.get('tavio_active_subuser')).toBeNull();
    await type('2580');
    await vi.waitFor(() => expect(navigate).toHaveBeenCalledWith('index'));
    expect(store.get('tavio_active_subuser')).toBe('b');
  });
});
