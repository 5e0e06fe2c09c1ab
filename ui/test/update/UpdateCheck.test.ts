import { beforeEach, describe, expect, it } from 'vitest';
import { KeyValueStore } from '../../src/store/store';
import {
  CheckKind,
  DEFER_MS,
  DEFER_UNTIL_KEY,
  SKIP_VERSION_KEY,
  UPDATE_PENDING_KEY,
  checkForUpdate,
  putOff,
  type Offer,
  type UpdateCheckEnvironment,
} from '../../src/update/UpdateCheck';
import { MemoryStorage } from '../support/memoryStorage';

const DIGEST = 'ab'.repeat(32);

function row(version: string, extra: Record<string, unknown> = {}) {
  return {
    version,
    changelog: 'notes',
    download_url: 'http://127.0.0.1/x.run',
    sha256: DIGEST,
    mandatory: false,
    ...extra,
  };
}

interface Harness {
  environment: UpdateCheckEnvironment;
  store: KeyValueStore;
  shown: Offer[];
  platforms: string[];
  clock: { now: number };
  setRow(value: unknown): void;
}

function harness(current = '1.16.3'): Harness {
  const backing = new MemoryStorage();
  const persistent = new KeyValueStore(() => backing);
  const shown: Offer[] = [];
  const platforms: string[] = [];
  const clock = { now: 1_000_000 };
  let currentRow: unknown = null;
  const environment: UpdateCheckEnvironment = {
    store: persistent,
    now: () => clock.now,
    platform: 'linux',
    releases: async (platform) => {
      platforms.push(platform);
      if (currentRow instanceof Error) throw currentRow;
      return currentRow;
    },
    currentVersion: async () => current,
    promptShowing: () => false,
    showPrompt: (offer) => shown.push(offer),
  };
  return { environment, store: persistent, shown, platforms, clock, setRow: (value) => (currentRow = value) };
}

let h: Harness;
beforeEach(() => {
  h = harness();
});

const versionsShown = () => h.shown.map((offer) => offer.release.version);

describe('the check', () => {
  it('offers a newer release of this platform with what the prompt needs', async () => {
    h.setRow(row('1.16.10'));
    const offer = await checkForUpdate(h.environment, CheckKind.Passive);
    expect(h.platforms).toEqual(['linux']);
    expect(offer).toEqual({
      release: {
        version: '1.16.10',
        changelog: 'notes',
        downloadUrl: 'http://127.0.0.1/x.run',
        sha256: DIGEST,
        mandatory: false,
      },
      currentVersion: '1.16.3',
      unfinishedAttempt: false,
    });
  });

  it('stays silent without a backend, without a row, on an error, for garbage and for an equal version', async () => {
    for (const value of [null, new Error('down'), row('garbage<b>'), row('1.16.3.0'), 'text', [1]]) {
      h.setRow(value);
      expect(await checkForUpdate(h.environment, CheckKind.Forced)).toBeNull();
    }
    expect(await checkForUpdate({ ...h.environment, releases: null }, CheckKind.Forced)).toBeNull();
    expect(h.shown).toEqual([]);
  });

  it('clears the pending, skip and deferral keys once the running version is current', async () => {
    h.store.set(UPDATE_PENDING_KEY, '1.16.3');
    putOff(h.store, '1.16.3', h.clock.now);
    h.setRow(row('1.16.3'));
    await checkForUpdate(h.environment, CheckKind.Passive);
    expect([UPDATE_PENDING_KEY, SKIP_VERSION_KEY, DEFER_UNTIL_KEY].map((key) => h.store.get(key))).toEqual([
      null,
      null,
      null,
    ]);
    // Without a pending value nothing is cleared.
    putOff(h.store, '1.16.2', h.clock.now);
    await checkForUpdate(h.environment, CheckKind.Passive);
    expect(h.store.get(SKIP_VERSION_KEY)).toBe('1.16.2');
  });

  it('"Later" silences passive checks for 24 h, then that version and older, but not a newer one or a sign-in', async () => {
    h.setRow(row('1.16.4'));
    putOff(h.store, '1.16.4', h.clock.now);
    expect(h.store.get(DEFER_UNTIL_KEY)).toBe(String(h.clock.now + DEFER_MS));
    await checkForUpdate(h.environment, CheckKind.Passive);
    h.clock.now += DEFER_MS - 1;
    h.setRow(row('1.16.5'));
    await checkForUpdate(h.environment, CheckKind.Passive);
    expect(h.shown).toEqual([]);

    h.clock.now += 1;
    h.setRow(row('1.16.4'));
    await checkForUpdate(h.environment, CheckKind.Passive);
    expect(h.shown).toEqual([]);
    h.setRow(row('1.16.5'));
    await checkForUpdate(h.environment, CheckKind.Passive);
    h.setRow(row('1.16.4'));
    await checkForUpdate(h.environment, CheckKind.Forced);
    expect(versionsShown()).toEqual(['1.16.5', '1.16.4']);
  });

  it('offers a mandatory release regardless of the skipped version once the deferral is over', async () => {
    putOff(h.store, '1.16.4', h.clock.now - DEFER_MS);
    h.setRow(row('1.16.4', { mandatory: true }));
    await checkForUpdate(h.environment, CheckKind.Passive);
    expect(h.shown[0]?.release.mandatory).toBe(true);
  });

  it('a pending attempt ignores deferral and skip and is noted when it offers the same version', async () => {
    putOff(h.store, '1.16.4', h.clock.now);
    h.store.set(UPDATE_PENDING_KEY, '1.16.4');
    h.setRow(row('1.16.4'));
    await checkForUpdate(h.environment, CheckKind.Passive);
    h.setRow(row('1.16.5'));
    await checkForUpdate(h.environment, CheckKind.Passive);
    expect(h.shown.map((offer) => [offer.release.version, offer.unfinishedAttempt])).toEqual([
      ['1.16.4', true],
      ['1.16.5', false],
    ]);
  });

  it('shows one prompt at a time and reads a broken deferral as none', async () => {
    h.store.set(DEFER_UNTIL_KEY, 'soon');
    h.setRow(row('1.16.4'));
    expect(await checkForUpdate({ ...h.environment, promptShowing: () => true }, CheckKind.Passive)).toBeNull();
    expect(await checkForUpdate(h.environment, CheckKind.Passive)).not.toBeNull();
  });
});
