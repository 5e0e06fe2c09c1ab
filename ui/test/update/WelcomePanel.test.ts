import { beforeEach, describe, expect, it } from 'vitest';
import { KeyValueStore } from '../../src/store/store';
import { RELEASE_NOTES, decodeEntities, notesFor } from '../../src/update/releaseNotes';
import { PanelKind, SEEN_VERSION_KEY, WELCOMED_KEY, WelcomePanel } from '../../src/update/WelcomePanel';
import { MemoryStorage } from '../support/memoryStorage';

function memoryStore(): KeyValueStore {
  const backing = new MemoryStorage();
  return new KeyValueStore(() => backing);
}

let store: KeyValueStore;
let panel: WelcomePanel;
beforeEach(() => {
  document.body.replaceChildren();
  store = memoryStore();
  panel = new WelcomePanel(store);
});

const texts = () => ({
  title: document.querySelector('.news-title')?.textContent,
  subtitle: document.querySelector('.news-subtitle')?.textContent,
  notes: [...document.querySelectorAll('.news-notes li')].map((item) => item.textContent),
  button: document.querySelector('.news-button')?.textContent,
});

describe('welcome and what is new', () => {
  it('welcomes once on a fresh store and shows nothing on that version again', () => {
    expect(panel.run('1.16.3')).toBe(PanelKind.Welcome);
    expect(texts()).toMatchObject({
      title: 'Welcome to TAVIO 👋',
      subtitle: 'Your all-in-one IPTV player. Here’s what you can do:',
      button: 'Let’s go',
    });
    expect(texts().notes).toHaveLength(4);
    expect([store.get(WELCOMED_KEY), store.get(SEEN_VERSION_KEY)]).toEqual(['1', '1.16.3']);
    panel.close();
    expect(panel.run('1.16.3')).toBeNull();
    expect(document.querySelector('.news-layer')).toBeNull();
  });

  it('after an update shows the notes once (newest entry when the version has none)', () => {
    store.set(WELCOMED_KEY, '1');
    store.set(SEEN_VERSION_KEY, '1.15.24');
    expect(panel.run('1.16.3')).toBe(PanelKind.WhatsNew);
    expect(texts()).toEqual({
      title: 'What’s new in TAVIO 1.16.3',
      subtitle: 'Recently updated:',
      notes: notesFor('1.16.3'),
      button: 'Got it',
    });
    expect(store.get(SEEN_VERSION_KEY)).toBe('1.16.3');
    panel.close();
    expect(panel.run('1.16.3')).toBeNull();
    // Clearing the seen version alone brings what's new back, not the welcome.
    store.remove(SEEN_VERSION_KEY);
    expect(panel.run('1.16.3')).toBe(PanelKind.WhatsNew);
  });

  it('closes by button, ×, the dimmed area and Escape, not by a click inside the card', () => {
    const closers: Array<() => void> = [
      () => (document.querySelector('.news-button') as HTMLElement).click(),
      () => (document.querySelector('.news-close') as HTMLElement).click(),
      () => (document.querySelector('.news-layer') as HTMLElement).click(),
      () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })),
    ];
    for (const close of closers) {
      store.remove(SEEN_VERSION_KEY);
      store.set(WELCOMED_KEY, '1');
      panel.run('1.16.3');
      (document.querySelector('.news-card') as HTMLElement).click();
      expect(panel.isOpen()).toBe(true);
      close();
      expect(panel.isOpen()).toBe(false);
    }
  });
});

describe('release notes table', () => {
  it('holds 25 versions newest first with one to six lines each', () => {
    expect(RELEASE_NOTES.map((entry) => entry.v)).toHaveLength(25);
    expect(RELEASE_NOTES[0]?.v).toBe('1.15.24');
    expect(RELEASE_NOTES.every((entry) => entry.notes.length >= 1 && entry.notes.length <= 6)).toBe(true);
    expect(notesFor('1.12.3')).toEqual(['☁️ Favourites & history follow your account to every device']);
    expect(notesFor('9.9', [])).toEqual([]);
  });

  it('decodes entities to text only', () => {
    expect(decodeEntities('&ldquo;A&rdquo; &amp; &#x1F600; &#65; &lt;b&gt; &bogus; &#xD800; &#99999999;')).toBe(
      '“A” & 😀 A <b> &bogus; &#xD800; &#99999999;',
    );
  });
});
