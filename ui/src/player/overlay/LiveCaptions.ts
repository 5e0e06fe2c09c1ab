// Live captions in the overlay: the first entry of the "Subtitles / CC" menu, the panel at the
// right edge for the target and model, priming the sidecar with the programme, and the caption
// line over the picture. Registers itself into the overlay's tables when this module loads; each
// overlay gets its own LiveCaptions. Page thread only.
import type { GuideListingReply } from '../../provider/types';
import { errorText } from '../hostPort';
import {
  CONTEXT_REFRESH_MS,
  ENTRY_LABEL,
  LINE_VISIBLE_MS,
  MODELS,
  OFF,
  PANEL_HEADING,
  PANEL_NOTE,
  PANEL_SUBHEADING,
  STARTING_TEXT,
  TARGETS,
  UNAVAILABLE_TEXT,
  contextName,
  contextStreamNumber,
  knownTarget,
  primingText,
  readCaptionEvent,
  storedModel,
  targetLabel,
} from '../liveCaptions';
import { button, element } from './dom';
import {
  registerOverlayButton,
  registerSubtitleMenuSection,
  SUBTITLE_MENU_ORDER,
  type OverlayContext,
} from './overlayTables';
import { menuItem } from './PopupMenus';

/** Keys that close the panel: Escape, Backspace and the remote's back key. */
const CLOSE_KEYS = new Set(['Escape', 'Backspace', 'GoBack']);

export class LiveCaptions {
  /** The caption line, centred above the bottom bar. */
  readonly line = element('div', 'pctl-caption-line');
  readonly panel = element('div', 'pctl-cc-panel');
  private available = false;
  private on = false;
  private target = '';
  private panelOpen = false;
  private entry: HTMLElement | null = null;
  private lineTimer: ReturnType<typeof setTimeout> | null = null;
  private refreshTimer: ReturnType<typeof setInterval> | null = null;
  private readonly targetList = element('div', 'pctl-cc-targets');
  private readonly modelList = element('div', 'pctl-cc-models');

  constructor(private readonly overlay: OverlayContext) {
    this.line.hidden = true;
    this.line.setAttribute('aria-live', 'polite');
    this.buildPanel();
    overlay.root.append(this.line, this.panel);
    overlay.host.listen('caption', (payload) => this.onCaption(payload));
    // Ahead of the overlay's own handlers, so closing the panel neither leaves the player nor
    // counts as a click on the video.
    window.addEventListener('keydown', (event) => this.onKeyDown(event), true);
    window.addEventListener('click', (event) => this.onOutsideClick(event), true);
    void this.restore();
  }

  /** The menu section with the entry; none while captions cannot run here. */
  menuSection(): HTMLElement | null {
    if (!this.available) return null;
    const entry = menuItem({
      label: this.on ? `${ENTRY_LABEL} · ${targetLabel(this.target)}` : ENTRY_LABEL,
      className: `pctl-cc-entry${this.on ? ' lit' : ''}`,
      choose: () => this.openPanel(),
    });
    entry.append(element('span', 'pctl-cc-arrow', '›'));
    this.entry = entry;
    const section = element('div', 'pctl-menu-section');
    section.append(entry);
    return section;
  }

  private get store() {
    return this.overlay.store;
  }

  private get host() {
    return this.overlay.host;
  }

  /** At load: shows the entry when captions can run, and brings stored captions back on. */
  private async restore(): Promise<void> {
    try {
      this.available = (await this.host.invoke('captions_available')) === true;
    } catch {
      this.available = false;
      return;
    }
    if (!this.available) {
      if (this.store.get('cc_enabled') === '1') this.store.set('cc_enabled', '0');
      this.on = false;
      this.redraw();
      return;
    }
    this.redraw();
    if (this.store.get('cc_enabled') !== '1') return;
    this.target = knownTarget(this.store.get('cc_target'));
    let running: boolean;
    try {
      running = (await this.host.invoke('captions_running')) === true;
    } catch {
      return;
    }
    this.on = true;
    this.redraw();
    this.startRefresh();
    const context = await this.buildContext();
    const call = running
      ? this.host.invoke('captions_context', { context })
      : this.host.invoke('captions_start', { target: this.target, model: this.model(), context });
    await call.catch(() => undefined);
  }

  private model(): string {
    return storedModel(this.store.get('cc_model'));
  }

  private buildPanel(): void {
    this.panel.hidden = true;
    const close = button('pctl-icon pctl-cc-close', '✕', 'Close');
    close.addEventListener('click', () => this.closePanel());
    const header = element('div', 'pctl-cc-header');
    const titles = element('div', 'pctl-cc-titles');
    titles.append(
      element('div', 'pctl-cc-heading', PANEL_HEADING),
      element('div', 'pctl-cc-subheading', PANEL_SUBHEADING),
    );
    header.append(titles, close);
    this.panel.append(
      header,
      this.targetList,
      element('div', 'pctl-menu-heading', 'Model'),
      this.modelList,
      element('div', 'pctl-cc-note', PANEL_NOTE),
    );
    // Choosing in the panel is not a click on the video.
    this.panel.addEventListener('click', (event) => event.stopPropagation());
    this.panel.addEventListener('dblclick', (event) => event.stopPropagation());
    this.paintLists();
  }

  private paintLists(): void {
    const model = this.model();
    this.targetList.replaceChildren(
      ...TARGETS.map((choice) =>
        menuItem({
          label: choice.label,
          ticked: choice.code === OFF ? !this.on : this.on && choice.code === this.target,
          choose: () => (choice.code === OFF ? this.turnOff() : void this.chooseTarget(choice.code)),
        }),
      ),
    );
    this.modelList.replaceChildren(
      ...MODELS.map((choice) =>
        menuItem({ label: choice.label, ticked: choice.code === model, choose: () => this.chooseModel(choice.code) }),
      ),
    );
  }

  /** The entry and the panel's lists after a change. */
  private redraw(): void {
    this.paintLists();
    this.overlay.redrawSubtitleMenu();
  }

  private openPanel(): void {
    this.overlay.menus.closeAll();
    this.panelOpen = true;
    this.panel.hidden = false;
    this.panel.classList.add('open');
  }

  private closePanel(): void {
    this.panelOpen = false;
    this.panel.classList.remove('open');
    this.panel.hidden = true;
  }

  private onKeyDown(event: KeyboardEvent): void {
    if (!this.panelOpen || !CLOSE_KEYS.has(event.key)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    this.closePanel();
  }

  private onOutsideClick(event: MouseEvent): void {
    if (!this.panelOpen || !(event.target instanceof Node)) return;
    if (this.panel.contains(event.target) || this.entry?.contains(event.target)) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    this.closePanel();
  }

  private turnOff(): void {
    this.on = false;
    this.store.set('cc_enabled', '0');
    void this.host.invoke('captions_stop').catch(() => undefined);
    this.stopRefresh();
    this.clearLine();
    this.redraw();
  }

  private async chooseTarget(target: string): Promise<void> {
    this.target = target;
    this.on = true;
    this.store.set('cc_target', target);
    this.store.set('cc_enabled', '1');
    this.redraw();
    this.showLine(STARTING_TEXT);
    const context = await this.buildContext();
    try {
      await this.host.invoke('captions_start', { target, model: this.model(), context });
    } catch (error) {
      this.showLine(UNAVAILABLE_TEXT);
      this.on = false;
      this.store.set('cc_enabled', '0');
      this.overlay.log(`captions_start failed: ${errorText(error)}`);
    }
    this.startRefresh();
    this.redraw();
  }

  private chooseModel(model: string): void {
    this.store.set('cc_model', model);
    this.paintLists();
    if (this.on) void this.chooseTarget(this.target);
  }

  /** The programme's name, and its guide entry when the address names a channel. */
  private async buildContext(): Promise<string> {
    const name = contextName(this.store.get('stream_name') ?? this.overlay.request.name);
    const number = contextStreamNumber(this.store.get('stream_url') ?? this.overlay.request.url);
    let reply: GuideListingReply | null = null;
    if (number) {
      try {
        reply = await this.overlay.shortGuide(number);
      } catch {
        reply = null;
      }
    }
    return primingText(name, reply);
  }

  private startRefresh(): void {
    this.stopRefresh();
    this.refreshTimer = setInterval(() => void this.refreshContext(), CONTEXT_REFRESH_MS);
  }

  private stopRefresh(): void {
    if (this.refreshTimer) clearInterval(this.refreshTimer);
    this.refreshTimer = null;
  }

  private async refreshContext(): Promise<void> {
    if (!this.on) return;
    const context = await this.buildContext();
    await this.host.invoke('captions_context', { context }).catch(() => undefined);
  }

  private onCaption(payload: unknown): void {
    const event = readCaptionEvent(payload, this.on && this.target !== '');
    switch (event.kind) {
      case 'line':
        this.showLine(event.text);
        break;
      case 'error':
        this.overlay.log(`caption error: ${event.message}`);
        break;
      case 'ended':
        if (this.on) {
          this.on = false;
          this.redraw();
        }
        break;
      case 'ignored':
        break;
    }
  }

  private showLine(text: string): void {
    this.line.textContent = text;
    this.line.hidden = false;
    if (this.lineTimer) clearTimeout(this.lineTimer);
    this.lineTimer = setTimeout(() => this.clearLine(), LINE_VISIBLE_MS);
  }

  private clearLine(): void {
    if (this.lineTimer) clearTimeout(this.lineTimer);
    this.lineTimer = null;
    this.line.textContent = '';
    this.line.hidden = true;
  }
}

/** The overlay being built: its captions are the ones the Subtitles / CC menu shows. */
let current: LiveCaptions | null = null;

registerOverlayButton({
  id: 'live-captions',
  order: 0,
  create(overlay) {
    current = new LiveCaptions(overlay);
    return null;
  },
});

registerSubtitleMenuSection({
  id: 'live-captions',
  order: SUBTITLE_MENU_ORDER.tracks - 1,
  build: () => current?.menuSection() ?? null,
});
