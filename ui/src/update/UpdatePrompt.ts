// The update offer: a dimmed full-window layer with a card that shows the release and its notes,
// puts it off ("Later") or hands it to the host, which downloads, verifies and installs it and
// restarts the application while the card shows the progress.
import type { KeyValueStore } from '../store/store';
import { putOff, UPDATE_PENDING_KEY, type Offer } from './UpdateCheck';
import './update.css';

export const PROMPT_TEXTS = {
  heading: '⬆️ Update available',
  unfinished: 'A previous update didn’t finish — please try again.',
  emptyNotes: "What's new in this version.",
  later: 'Later',
  install: 'Update & restart',
  starting: 'Starting…',
  downloading: 'Downloading update…',
  installing: 'Installing — the app will restart…',
  fellBack: 'Auto-update failed — opening the download instead.',
  browserOnly: 'This release can only be downloaded in the browser.',
  openDownload: 'Open download',
  noAddress: 'This release has no valid download address.',
  close: 'Close',
} as const;

export interface UpdateProgress {
  downloaded: number;
  total: number;
  phase: string;
}

export interface PromptEnvironment {
  store: KeyValueStore;
  now(): number;
  hasHost(): boolean;
  /** The host downloads, verifies and installs the release; rejects when it could not start. */
  applyUpdate(url: string, sha256: string): Promise<unknown>;
  openUrl(url: string): Promise<unknown>;
  /** Without a native host: a new browser window. */
  openWindow(url: string): void;
  listenProgress(callback: (progress: UpdateProgress) => void): () => void;
  /** Stops background work (cloud sync) before the download. */
  quiesce(): void;
  log?(line: string): void;
}

const BYTES_PER_MB = 1_048_576;

function megabytes(bytes: number): string {
  return `${(bytes / BYTES_PER_MB).toFixed(1)} MB`;
}

function finite(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className: string,
  text = '',
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  node.className = className;
  if (text) node.textContent = text;
  return node;
}

/** The texts and bar of one progress report (also the prompt's first, indeterminate state). */
export function progressView(progress: UpdateProgress): {
  phase: string;
  readout: string;
  barPercent: number;
  barOpacity: number;
} {
  const downloaded = finite(progress.downloaded);
  const total = finite(progress.total);
  if (progress.phase === 'install') {
    return { phase: PROMPT_TEXTS.installing, readout: '', barPercent: 100, barOpacity: 0.7 };
  }
  if (total > 0) {
    const percent = Math.min(100, Math.max(0, Math.round((downloaded / total) * 100)));
    return {
      phase: PROMPT_TEXTS.downloading,
      readout: `${megabytes(downloaded)} / ${megabytes(total)}  (${percent}%)`,
      barPercent: percent,
      barOpacity: 1,
    };
  }
  return {
    phase: PROMPT_TEXTS.downloading,
    readout: downloaded > 0 ? megabytes(downloaded) : '',
    barPercent: 100,
    barOpacity: 0.5,
  };
}

/** One prompt at a time per page; `show` does nothing while one is on screen. */
export class UpdatePrompt {
  private layer: HTMLElement | null = null;

  constructor(private readonly environment: PromptEnvironment) {}

  isShowing(): boolean {
    return this.layer !== null && this.layer.isConnected;
  }

  show(offer: Offer, parent: HTMLElement = document.body): void {
    if (this.isShowing()) return;
    const { release, currentVersion, unfinishedAttempt } = offer;
    const layer = element('div', 'update-layer');
    layer.setAttribute('role', 'dialog');
    layer.setAttribute('aria-modal', 'true');
    const card = element('div', 'update-card');
    const heading = element('h2', 'update-heading', PROMPT_TEXTS.heading);
    const line = element('p', 'update-line', `TAVIO ${release.version} is available`);
    line.append(' ', element('span', 'update-current', `(you have ${currentVersion})`));
    card.append(heading, line);
    if (unfinishedAttempt) card.append(element('p', 'update-unfinished', PROMPT_TEXTS.unfinished));
    // Release notes come from the backend: text only, line breaks kept by the style sheet.
    const notes = element(
      'div',
      'update-notes',
      release.changelog.trim() === '' ? PROMPT_TEXTS.emptyNotes : release.changelog,
    );
    card.append(notes);

    const buttons = element('div', 'update-buttons');
    const later = element('button', 'update-later', PROMPT_TEXTS.later);
    later.type = 'button';
    const install = element('button', 'update-install primary', PROMPT_TEXTS.install);
    install.type = 'button';
    if (!release.mandatory) buttons.append(later);
    buttons.append(install);

    const progressBlock = element('div', 'update-progress');
    progressBlock.hidden = true;
    const phase = element('div', 'update-phase', PROMPT_TEXTS.starting);
    const track = element('div', 'update-track');
    const bar = element('div', 'update-bar');
    track.append(bar);
    const readout = element('div', 'update-readout', '0%');
    progressBlock.append(phase, track, readout);
    const status = element('p', 'update-status');
    card.append(buttons, progressBlock, status);
    layer.append(card);

    const render = (progress: UpdateProgress) => {
      const view = progressView(progress);
      phase.textContent = view.phase;
      readout.textContent = view.readout;
      bar.style.width = `${view.barPercent}%`;
      bar.style.opacity = String(view.barOpacity);
    };
    const stopListening = this.environment.listenProgress((progress) => render(progress));
    const remove = () => {
      stopListening();
      layer.remove();
      this.layer = null;
    };

    later.addEventListener('click', () => {
      putOff(this.environment.store, release.version, this.environment.now());
      remove();
    });

    const openDownload = () => {
      if (this.environment.hasHost()) void this.environment.openUrl(release.downloadUrl).catch(() => undefined);
      else this.environment.openWindow(release.downloadUrl);
    };
    if (release.downloadUrl === '') {
      install.hidden = true;
      status.textContent = PROMPT_TEXTS.noAddress;
      if (release.mandatory) {
        // Nothing can be installed, so the viewer must still be able to go on.
        const close = element('button', 'update-later', PROMPT_TEXTS.close);
        close.type = 'button';
        close.addEventListener('click', remove);
        buttons.append(close);
      }
    } else if (release.sha256 === '' || !this.environment.hasHost()) {
      // Without a digest the installer cannot be checked, so it is never run from here.
      if (this.environment.hasHost()) {
        install.textContent = PROMPT_TEXTS.openDownload;
        status.textContent = PROMPT_TEXTS.browserOnly;
      }
      install.addEventListener('click', openDownload);
    } else {
      install.addEventListener('click', () => {
        later.hidden = true;
        install.hidden = true;
        status.textContent = '';
        progressBlock.hidden = false;
        phase.textContent = PROMPT_TEXTS.starting;
        readout.textContent = '0%';
        bar.style.width = '100%';
        bar.style.opacity = '0.5';
        this.environment.store.set(UPDATE_PENDING_KEY, release.version);
        try {
          this.environment.quiesce();
        } catch {
          // background work that will not stop must not hold the update
        }
        this.environment.applyUpdate(release.downloadUrl, release.sha256).catch((error: unknown) => {
          this.environment.log?.(
            `[update] apply_update refused: ${error instanceof Error ? error.message : String(error)}`,
          );
          status.textContent = PROMPT_TEXTS.fellBack;
          openDownload();
          install.hidden = false;
          if (!release.mandatory) later.hidden = false;
        });
      });
    }

    parent.append(layer);
    this.layer = layer;
    install.focus();
  }
}
