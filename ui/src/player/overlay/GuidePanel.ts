// The in-player guide: a panel at the right edge listing the channel's programmes from the
// catch-up module; choosing one plays it from the archive, "◉ Watch live" returns to the live
// stream. Both rewrite the play request and relaunch the player screen. Overlay thread only.
import type { CatchupMenu, CatchupRow } from '../../guide/catchup';
import { hasWebScheme } from '../../provider/addresses';
import { isCatchup, isLive } from '../playRequest';
import { button, element } from './dom';
import type { OverlayContext } from './overlayTables';

const FALLBACK_LENGTH_SECONDS = 1_800;
const MINIMUM_LENGTH_SECONDS = 60;

/** The channel part of a title ("News — Evening Bulletin" → "News"). */
export function channelTitle(name: string): string {
  const cut = name.indexOf(' — ');
  return cut >= 0 ? name.slice(0, cut) : name;
}

/** Whether the overlay offers the guide: a live or catch-up item with a stream id on an archive channel. */
export function guideOffered(overlay: OverlayContext): boolean {
  const { request } = overlay;
  return (isLive(request) || isCatchup(request)) && request.id !== '' && request.archive;
}

/** Stores a catch-up play of a menu row; false when the row has no address. */
export function storeProgrammeChoice(overlay: OverlayContext, row: CatchupRow, menuLiveUrl: string): boolean {
  if (!row.url) return false;
  const { store, request, catchup } = overlay;
  const live = menuLiveUrl || (catchup && request.id !== '' ? catchup.liveUrl(request.id) : '');
  const length = row.stopSec - row.startSec;
  store.set('stream_url', row.url);
  store.set('stream_section', 'catchup');
  store.set('stream_ext', 'ts');
  store.set('stream_name', `${channelTitle(store.get('stream_name') ?? request.name)} — ${row.title}`);
  store.set('stream_dur', String(Math.max(MINIMUM_LENGTH_SECONDS, length === 0 ? FALLBACK_LENGTH_SECONDS : length)));
  if (live !== '') store.set('ts_live_url', live);
  return true;
}

/** Stores the live play of the channel; false when there is no live address. */
export function storeWatchLive(overlay: OverlayContext, menuLiveUrl: string): boolean {
  const { store, request, catchup } = overlay;
  const live =
    menuLiveUrl ||
    (catchup && request.id !== '' ? catchup.liveUrl(request.id) : '') ||
    (store.get('ts_live_url') ?? '');
  if (live === '') return false;
  store.set('stream_url', live);
  store.set('stream_section', 'live');
  store.set('stream_ext', 'm3u8');
  store.remove('stream_dur');
  store.remove('ts_live_url');
  return true;
}

export class GuidePanel {
  readonly element = element('aside', 'pctl-guide');
  private readonly list = element('div', 'pctl-guide-list');
  private rows: HTMLElement[] = [];
  private focused = 0;
  private opened = 0;
  private menu: CatchupMenu | null = null;

  constructor(private readonly overlay: OverlayContext) {
    this.element.hidden = true;
    const thumb = overlay.request.thumb;
    const logo = this.logo(thumb);
    const close = button('pctl-icon pctl-guide-close', '✕', 'Close');
    close.addEventListener('click', () => this.close());
    const heading = element('div', 'pctl-guide-head');
    heading.append(
      ...(logo ? [logo] : []),
      element('div', 'pctl-guide-title', channelTitle(overlay.request.name) || 'Channel'),
      close,
    );
    this.element.append(
      heading,
      element('div', 'pctl-guide-sub', 'TV guide · catch-up'),
      this.list,
      element('div', 'pctl-guide-hint', '▲▼ move · OK play · Back to close'),
    );
    for (const type of ['click', 'dblclick'] as const)
      this.element.addEventListener(type, (event) => event.stopPropagation());
    overlay.root.append(this.element);
    // Capture, so the panel owns the keys while it is open.
    document.addEventListener('keydown', (event) => this.onKey(event), true);
  }

  get isOpen(): boolean {
    return !this.element.hidden;
  }

  private logo(address: string): HTMLElement | null {
    if (!hasWebScheme(address.trim())) return null;
    const box = element('div', 'pctl-guide-logo');
    const image = element('img');
    image.alt = '';
    image.addEventListener('error', () => (box.hidden = true), { once: true });
    image.src = address.trim();
    box.append(image);
    return box;
  }

  toggle(): void {
    if (this.isOpen) this.close();
    else void this.open();
  }

  async open(): Promise<void> {
    const opened = ++this.opened;
    this.overlay.menus.closeAll();
    this.rows = [];
    this.menu = null;
    this.list.replaceChildren(element('div', 'pctl-guide-message', 'Loading guide…'));
    this.element.hidden = false;
    this.element.classList.add('pctl-guide-open');
    const { catchup, request } = this.overlay;
    if (!catchup) {
      this.list.replaceChildren(element('div', 'pctl-guide-message', 'Catch-up unavailable.'));
      return;
    }
    const menu = await catchup.buildMenu(request.id);
    if (opened !== this.opened || !this.isOpen) return;
    this.fill(menu);
  }

  close(): void {
    this.opened++;
    this.element.hidden = true;
    this.element.classList.remove('pctl-guide-open');
  }

  private fill(menu: CatchupMenu): void {
    this.menu = menu;
    const watchLive = this.row('◉ Watch live', '', '', null);
    watchLive.classList.add('pctl-guide-live');
    watchLive.addEventListener('click', () => this.chooseLive());
    const children: HTMLElement[] = [watchLive];
    this.rows = [watchLive];
    if (!menu.ok || menu.items.length === 0) {
      children.push(
        element(
          'div',
          'pctl-guide-message',
          menu.reason === 'no_epg' ? 'No guide data for this channel.' : 'Catch-up isn’t available here.',
        ),
      );
    } else {
      const logo = menu.logo || this.overlay.request.thumb;
      for (const item of menu.items) {
        const tag = item.live ? '● On now' : item.future ? '⧗ Soon' : '↺ Catch-up';
        const node = this.row(item.title, item.time, tag, logo);
        if (item.future) {
          node.classList.add('pctl-guide-future');
          node.setAttribute('aria-disabled', 'true');
          node.tabIndex = -1;
        } else {
          node.addEventListener('click', () => this.chooseProgramme(item));
          this.rows.push(node);
        }
        children.push(node);
      }
    }
    this.list.replaceChildren(...children);
    this.focus(this.rows.length > 1 ? 1 : 0);
  }

  private row(title: string, time: string, tag: string, logo: string | null): HTMLElement {
    const node = element('div', 'pctl-guide-row');
    node.tabIndex = 0;
    const image = logo ? this.logo(logo) : null;
    if (image) node.append(image);
    node.append(element('span', 'pctl-guide-row-title', title));
    if (time) node.append(element('span', 'pctl-guide-row-time', time));
    if (tag) node.append(element('span', 'pctl-guide-tag', tag));
    return node;
  }

  private focus(index: number): void {
    if (this.rows.length === 0) return;
    this.focused = (index + this.rows.length) % this.rows.length;
    for (const [position, row] of this.rows.entries()) row.classList.toggle('focused', position === this.focused);
    const row = this.rows[this.focused]!;
    row.focus({ preventScroll: true });
    row.scrollIntoView?.({ block: 'nearest' });
  }

  private onKey(event: KeyboardEvent): void {
    if (!this.element.isConnected) return;
    if (!this.isOpen) {
      if ((event.key === 'g' || event.key === 'G') && !event.ctrlKey && !event.altKey && !event.metaKey) {
        if (!guideOffered(this.overlay)) return;
        event.preventDefault();
        event.stopImmediatePropagation();
        void this.open();
      }
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    switch (event.key) {
      case 'ArrowUp':
        this.focus(this.focused - 1);
        break;
      case 'ArrowDown':
        this.focus(this.focused + 1);
        break;
      case 'Enter':
      case ' ':
      case 'k':
        if (!event.repeat) this.rows[this.focused]?.click();
        break;
      case 'Escape':
      case 'Backspace':
      case 'GoBack':
        this.close();
        break;
    }
  }

  private chooseProgramme(item: CatchupRow): void {
    if (!storeProgrammeChoice(this.overlay, item, this.menu?.liveUrl ?? '')) return;
    void this.overlay.relaunch();
  }

  private chooseLive(): void {
    if (!storeWatchLive(this.overlay, this.menu?.liveUrl ?? '')) return;
    void this.overlay.relaunch();
  }
}
