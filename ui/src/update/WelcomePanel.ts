// Welcome and what's new: greets a new viewer once and, after an update, shows the running
// version's release notes once. Otherwise it shows nothing.
import type { KeyValueStore } from '../store/store';
import { notesFor } from './releaseNotes';
import './update.css';

export const WELCOMED_KEY = 'tavio_welcomed';
export const SEEN_VERSION_KEY = 'tavio_seen_version';
export const NEWS_FALLBACK_VERSION = '1.1.0';
/** The browse screen runs the panel this long after it loads. */
export const WELCOME_DELAY_MS = 400;

export const WELCOME_TEXTS = {
  title: 'Welcome to TAVIO 👋',
  subtitle: 'Your all-in-one IPTV player. Here’s what you can do:',
  notes: [
    '📺 Live TV with a full programme guide',
    '🎬 Films and series on demand',
    '✨ Personal recommendations that learn your taste',
    '▶️ Pick up right where you left off',
  ],
  button: 'Let’s go',
  newsTitle: 'What’s new in TAVIO ',
  newsSubtitle: 'Recently updated:',
  newsButton: 'Got it',
} as const;

export enum PanelKind {
  Welcome = 'welcome',
  WhatsNew = 'whats-new',
}

export class WelcomePanel {
  private layer: HTMLElement | null = null;
  private removeKeyListener: (() => void) | null = null;

  constructor(
    private readonly store: KeyValueStore,
    private readonly logoAddress = 'logo.svg',
  ) {}

  isOpen(): boolean {
    return this.layer !== null && this.layer.isConnected;
  }

  /** Decides and shows (UI thread). The keys are stored as soon as a panel shows. */
  run(currentVersion: string): PanelKind | null {
    const version = currentVersion.trim() || NEWS_FALLBACK_VERSION;
    if (this.store.get(WELCOMED_KEY) !== '1') {
      if (!this.show(WELCOME_TEXTS.title, WELCOME_TEXTS.subtitle, [...WELCOME_TEXTS.notes], WELCOME_TEXTS.button)) {
        return null;
      }
      this.store.set(WELCOMED_KEY, '1');
      this.store.set(SEEN_VERSION_KEY, version);
      return PanelKind.Welcome;
    }
    if (this.store.get(SEEN_VERSION_KEY) === version) return null;
    const title = WELCOME_TEXTS.newsTitle + version;
    if (!this.show(title, WELCOME_TEXTS.newsSubtitle, notesFor(version), WELCOME_TEXTS.newsButton)) return null;
    this.store.set(SEEN_VERSION_KEY, version);
    return PanelKind.WhatsNew;
  }

  close(): void {
    this.removeKeyListener?.();
    this.removeKeyListener = null;
    this.layer?.remove();
    this.layer = null;
  }

  private show(title: string, subtitle: string, lines: string[], buttonText: string, parent = document.body): boolean {
    if (this.isOpen()) return false;
    const layer = document.createElement('div');
    layer.className = 'news-layer';
    layer.setAttribute('role', 'dialog');
    layer.setAttribute('aria-modal', 'true');
    const card = document.createElement('div');
    card.className = 'news-card';
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'news-close';
    close.textContent = '×';
    close.setAttribute('aria-label', 'Close');
    const logo = document.createElement('img');
    logo.className = 'news-logo';
    logo.alt = 'TAVIO';
    logo.addEventListener('error', () => logo.remove());
    logo.src = this.logoAddress;
    const heading = document.createElement('h2');
    heading.className = 'news-title';
    heading.textContent = title;
    const sub = document.createElement('p');
    sub.className = 'news-subtitle';
    sub.textContent = subtitle;
    const list = document.createElement('ul');
    list.className = 'news-notes';
    for (const line of lines) {
      const item = document.createElement('li');
      item.textContent = line;
      list.append(item);
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'news-button';
    button.textContent = buttonText;
    card.append(close, logo, heading, sub, list, button);
    layer.append(card);

    close.addEventListener('click', () => this.close());
    button.addEventListener('click', () => this.close());
    layer.addEventListener('click', (event) => {
      if (event.target === layer) this.close();
    });
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || !this.isOpen()) return;
      event.stopPropagation();
      this.close();
    };
    document.addEventListener('keydown', onKey, true);
    this.removeKeyListener = () => document.removeEventListener('keydown', onKey, true);
    parent.append(layer);
    this.layer = layer;
    button.focus();
    return true;
  }
}
