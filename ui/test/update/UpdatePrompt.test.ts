import { beforeEach, describe, expect, it } from 'vitest';
import { KeyValueStore } from '../../src/store/store';
import { DEFER_UNTIL_KEY, SKIP_VERSION_KEY, UPDATE_PENDING_KEY, type Offer } from '../../src/update/UpdateCheck';
import { PROMPT_TEXTS, UpdatePrompt, progressView, type UpdateProgress } from '../../src/update/UpdatePrompt';
import type { Release } from '../../src/update/releaseRow';
import { MemoryStorage } from '../support/memoryStorage';

function memoryStore(): KeyValueStore {
  const backing = new MemoryStorage();
  return new KeyValueStore(() => backing);
}

const DIGEST = 'cd'.repeat(32);
const settle = () => new Promise((done) => setTimeout(done, 0));

interface Harness {
  prompt: UpdatePrompt;
  store: KeyValueStore;
  calls: string[];
  emit(progress: UpdateProgress): void;
  reject: { value: Error | null };
}

function harness(host = true): Harness {
  document.body.replaceChildren();
  const store = memoryStore();
  const calls: string[] = [];
  const reject = { value: null as Error | null };
  let listener: ((progress: UpdateProgress) => void) | null = null;
  const prompt = new UpdatePrompt({
    store,
    now: () => 5_000,
    hasHost: () => host,
    applyUpdate: async (url, sha256) => {
      calls.push(`apply ${url} ${sha256}`);
      if (reject.value) throw reject.value;
      return null;
    },
    openUrl: async (url) => calls.push(`open ${url}`),
    openWindow: (url) => calls.push(`window ${url}`),
    listenProgress: (callback) => {
      listener = callback;
      return () => (listener = null);
    },
    quiesce: () => calls.push('quiesce'),
  });
  return { prompt, store, calls, emit: (progress) => listener?.(progress), reject };
}

function offer(release: Partial<Release> = {}, unfinishedAttempt = false): Offer {
  return {
    release: {
      version: '1.16.4',
      changelog: '',
      downloadUrl: 'http://127.0.0.1:9/setup.run',
      sha256: DIGEST,
      mandatory: false,
      ...release,
    },
    currentVersion: '1.16.3',
    unfinishedAttempt,
  };
}

const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
const button = (label: string) =>
  [...document.querySelectorAll('button')].find((node) => node.textContent === label && !node.hidden);

let h: Harness;
beforeEach(() => {
  h = harness();
});

describe('the prompt', () => {
  it('shows the release with every text and its notes as plain text', () => {
    h.prompt.show(offer({ changelog: '<img src=x onerror=alert(1)>\nline two' }, true));
    expect(text('.update-heading')).toBe('⬆️ Update available');
    expect(text('.update-line')).toBe('TAVIO 1.16.4 is available (you have 1.16.3)');
    expect(text('.update-current')).toBe('(you have 1.16.3)');
    expect(text('.update-unfinished')).toBe('A previous update didn’t finish — please try again.');
    expect(text('.update-notes')).toBe('<img src=x onerror=alert(1)>\nline two');
    expect(document.querySelector('.update-notes img')).toBeNull();
    expect([text('.update-phase'), text('.update-readout')]).toEqual(['Starting…', '0%']);
    expect((document.querySelector('.update-progress') as HTMLElement).hidden).toBe(true);
    expect(button('Later')).toBeDefined();
    // One at a time.
    h.prompt.show(offer());
    expect(document.querySelectorAll('.update-layer')).toHaveLength(1);
  });

  it('an empty changelog reads "What\'s new in this version."; a mandatory release has no "Later"', () => {
    h.prompt.show(offer({ mandatory: true }));
    expect(text('.update-notes')).toBe("What's new in this version.");
    expect(button('Later')).toBeUndefined();
  });

  it('"Later" stores the skip version and 24 h deferral and removes the prompt', () => {
    h.prompt.show(offer());
    button('Later')?.click();
    expect([h.store.get(SKIP_VERSION_KEY), h.store.get(DEFER_UNTIL_KEY)]).toEqual([
      '1.16.4',
      String(5_000 + 86_400_000),
    ]);
    expect(h.prompt.isShowing()).toBe(false);
  });

  it('accepting stores the pending version, quiesces and hands address and digest to the host', async () => {
    h.prompt.show(offer());
    button('Update & restart')?.click();
    await settle();
    expect(h.calls).toEqual(['quiesce', `apply http://127.0.0.1:9/setup.run ${DIGEST}`]);
    expect(h.store.get(UPDATE_PENDING_KEY)).toBe('1.16.4');
    expect(button('Update & restart')).toBeUndefined();
    expect((document.querySelector('.update-progress') as HTMLElement).hidden).toBe(false);
    h.emit({ downloaded: 3 * 1_048_576, total: 6 * 1_048_576, phase: 'download' });
    expect([text('.update-phase'), text('.update-readout')]).toEqual(['Downloading update…', '3.0 MB / 6.0 MB  (50%)']);
    expect((document.querySelector('.update-bar') as HTMLElement).style.width).toBe('50%');
  });

  it('falls back to the browser when the host refuses, keeping the pending version', async () => {
    h.reject.value = new Error('Download failed: checksum mismatch');
    h.prompt.show(offer());
    button('Update & restart')?.click();
    await settle();
    await settle();
    expect(text('.update-status')).toBe('Auto-update failed — opening the download instead.');
    expect(h.calls.at(-1)).toBe('open http://127.0.0.1:9/setup.run');
    expect(button('Update & restart')).toBeDefined();
    expect(h.store.get(UPDATE_PENDING_KEY)).toBe('1.16.4');
  });

  it('a release without a digest only opens in the browser; one without a web address offers nothing', () => {
    h.prompt.show(offer({ sha256: '' }));
    expect(text('.update-status')).toBe(PROMPT_TEXTS.browserOnly);
    button(PROMPT_TEXTS.openDownload)?.click();
    expect(h.calls).toEqual(['open http://127.0.0.1:9/setup.run']);
    expect(h.store.get(UPDATE_PENDING_KEY)).toBeNull();

    h = harness();
    h.prompt.show(offer({ downloadUrl: '', mandatory: true }));
    expect(text('.update-status')).toBe(PROMPT_TEXTS.noAddress);
    expect(button('Update & restart')).toBeUndefined();
    button(PROMPT_TEXTS.close)?.click();
    expect(h.prompt.isShowing()).toBe(false);
  });

  it('without a native host the address opens in a new window', () => {
    h = harness(false);
    h.prompt.show(offer());
    button('Update & restart')?.click();
    expect(h.calls).toEqual(['window http://127.0.0.1:9/setup.run']);
  });
});

describe('progressView', () => {
  it.each([
    [{ downloaded: 0, total: 0, phase: 'install' }, ['Installing — the app will restart…', '', 100, 0.7]],
    [{ downloaded: 512, total: 1024, phase: 'download' }, ['Downloading update…', '0.0 MB / 0.0 MB  (50%)', 50, 1]],
    [{ downloaded: 2048, total: 1024, phase: 'download' }, ['Downloading update…', '0.0 MB / 0.0 MB  (100%)', 100, 1]],
    [{ downloaded: 5_500_000, total: 0, phase: 'download' }, ['Downloading update…', '5.2 MB', 100, 0.5]],
    [{ downloaded: 0, total: 0, phase: 'download' }, ['Downloading update…', '', 100, 0.5]],
    [{ downloaded: Number.NaN, total: -4, phase: 'download' }, ['Downloading update…', '', 100, 0.5]],
  ])('%o', (progress, expected) => {
    const view = progressView(progress);
    expect([view.phase, view.readout, view.barPercent, view.barOpacity]).toEqual(expected);
  });
});
