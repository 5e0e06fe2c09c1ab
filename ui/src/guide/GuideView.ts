// The programme guide of TV Channels: a channel column, a time bar and one programme row per
// channel, 40 channels a page, rows drawn at once and filled as their programmes arrive (the
// XMLTV guide upgrades them when it lands). Page thread only; every asynchronous step checks the
// draw generation before it touches the page.
import { el, safeImageAddress } from '../browse/dom';
import { LOAD_DISTANCE_PX } from '../browse/grid';
import { closePopup } from '../browse/popup';
import { taskSoon } from '../browse/taskSoon';
import { displayName } from '../browse/cards';
import { togFav } from '../library/favourites';
import type { CatalogueItem } from '../provider/types';
import { hasArchive } from './catchup';
import type { ChannelProgrammes } from './channelProgrammes';
import { AXIS_PX, axisOrigin, labelTimes, nowScrollLeft, rowBlocks, xOf } from './geometry';
import { normEpg, timeOfDay, type Programme } from './programmes';
import type { XmltvGuide } from './xmltvGuide';

export const GUIDE_PAGE_SIZE = 40;

export interface GuideActions {
  playLive(channel: CatalogueItem): void;
  playCatchup(channel: CatalogueItem, programme: Programme): void;
  favouriteChanged(channel: CatalogueItem, favourite: boolean): void;
  /** The shared infinite-loading hold (a scroll restore is running). */
  held(): boolean;
  now?(): number;
}

interface DrawnRow {
  channel: CatalogueItem;
  row: HTMLElement;
  shown: Programme[] | null;
}

export class GuideView {
  readonly element = el('div', 'guide', { hidden: true });
  private readonly corner = el('div', 'guide-corner', { textContent: 'Now' });
  private readonly timeBar = el('div', 'guide-timebar');
  private readonly timeLabels = el('div', 'guide-times');
  private readonly channelColumn = el('div', 'guide-channels');
  private readonly area = el('div', 'guide-area');
  private readonly rows = el('div', 'guide-rows');
  private readonly nowLine = el('div', 'guide-nowline');
  readonly nowButton = el('button', 'guide-now-button', { type: 'button', textContent: '▶ Now' });
  private menu: HTMLElement | null = null;
  private items: readonly CatalogueItem[] = [];
  private drawn = 0;
  private generation = 0;
  private originMs = 0;
  private pageDrawn: DrawnRow[] = [];
  private syncing = false;
  // Rows asked for by scrolling are built in a task of their own (see taskSoon).
  private readonly checkSoon = taskSoon(() => this.check());

  constructor(
    private readonly xmltv: XmltvGuide,
    private readonly programmes: ChannelProgrammes,
    private readonly actions: GuideActions,
  ) {
    this.timeBar.append(this.timeLabels);
    this.rows.append(this.nowLine);
    this.area.append(this.rows);
    this.element.append(
      el('div', 'guide-head', {}, [this.corner, this.timeBar]),
      el('div', 'guide-body', {}, [this.channelColumn, this.area]),
      this.nowButton,
    );
    this.nowButton.addEventListener('click', () => this.scrollToNow());
    this.area.addEventListener('scroll', () => this.onAreaScroll(), { passive: true });
    this.channelColumn.addEventListener('scroll', () => this.onColumnScroll(), { passive: true });
    window.addEventListener('resize', () => this.check());
    document.addEventListener('click', () => this.closeMenu());
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') this.closeMenu();
    });
  }

  private now(): number {
    return this.actions.now?.() ?? Date.now();
  }

  get visible(): boolean {
    return !this.element.hidden;
  }

  /** Channels on the page (for tests and automation). */
  get shown(): readonly CatalogueItem[] {
    return this.items;
  }

  /** Draws `items` from the first page. */
  show(items: readonly CatalogueItem[]): void {
    this.generation++;
    this.items = items;
    this.drawn = 0;
    this.element.hidden = false;
    this.originMs = axisOrigin(this.now());
    this.timeLabels.replaceChildren(
      ...labelTimes(this.originMs).map((time) => el('span', 'guide-time', { textContent: timeOfDay(time) }, [])),
    );
    for (const [index, label] of [...this.timeLabels.children].entries())
      (label as HTMLElement).style.left = `${index * 180}px`;
    this.channelColumn.replaceChildren();
    this.rows.replaceChildren(this.nowLine);
    this.rows.style.width = `${AXIS_PX}px`;
    this.timeLabels.style.width = `${AXIS_PX}px`;
    this.appendPage();
  }

  hide(): void {
    this.generation++;
    this.element.hidden = true;
    this.closeMenu();
  }

  /** Whether more channels remain to be drawn. */
  get hasMore(): boolean {
    return this.drawn < this.items.length;
  }

  /** Draws the next 40 channels; their rows fill as their programmes arrive. */
  appendPage(): Promise<void> {
    const generation = this.generation;
    const first = this.drawn === 0;
    const page = this.items.slice(this.drawn, this.drawn + GUIDE_PAGE_SIZE);
    this.drawn += page.length;
    const xmltvLoad = this.xmltv.load();
    // The page's cells and rows are built apart and go into the guide in one step each.
    const cells = document.createDocumentFragment();
    const rows = document.createDocumentFragment();
    const drawnRows: DrawnRow[] = page.map((channel) => {
      cells.append(this.channelCell(channel));
      const row = el('div', 'guide-row');
      rows.append(row);
      const drawnRow: DrawnRow = { channel, row, shown: null };
      const held = this.programmes.cached(channel);
      if (held) this.fillRow(drawnRow, held);
      return drawnRow;
    });
    this.channelColumn.append(cells);
    this.rows.append(rows);
    this.pageDrawn = first ? drawnRows : [...this.pageDrawn, ...drawnRows];
    if (page.length === 0 && first) {
      this.rows.append(el('div', 'guide-empty', { textContent: 'No items found.' }));
    }
    const fills = drawnRows.map(async (drawnRow) => {
      const list = await this.programmes.programmes(drawnRow.channel);
      if (generation === this.generation && drawnRow.shown !== list) this.fillRow(drawnRow, list);
    });
    void xmltvLoad.then(() => {
      if (generation !== this.generation) return;
      for (const drawnRow of drawnRows) this.upgradeRow(drawnRow);
    });
    return Promise.all(fills).then(() => {
      if (generation !== this.generation) return;
      this.placeNowLine();
      if (first) {
        this.area.scrollLeft = 0;
        this.timeBar.scrollLeft = 0;
      }
      this.check();
    });
  }

  /** The XMLTV guide arrived: rows that are not forced and show other data take its records. */
  private upgradeRow(drawnRow: DrawnRow): void {
    if (this.programmes.isForced(drawnRow.channel)) return;
    const fromGuide = this.xmltv.find(drawnRow.channel);
    if (!fromGuide || fromGuide === drawnRow.shown) return;
    this.programmes.replace(drawnRow.channel, fromGuide);
    this.fillRow(drawnRow, fromGuide);
  }

  /** Rows filled from the XMLTV guide on the drawn pages (automation and benchmarks). */
  get filledRows(): number {
    return this.pageDrawn.filter((drawnRow) => drawnRow.row.dataset.filled === '1').length;
  }

  private channelCell(channel: CatalogueItem): HTMLElement {
    const logo = el('div', 'guide-logo');
    const address = safeImageAddress(channel.stream_icon ?? channel.logo);
    const placeholder = () => logo.replaceChildren(el('span', 'guide-logo-placeholder', { textContent: '📺' }));
    if (address !== '') {
      const image = el('img', 'guide-logo-img', { alt: '', loading: 'lazy', decoding: 'async' });
      image.addEventListener('error', placeholder, { once: true });
      image.src = address;
      logo.append(image);
    } else {
      placeholder();
    }
    const cell = el('button', 'guide-channel', { type: 'button', title: displayName(channel) }, [
      logo,
      el('span', 'guide-channel-number', { textContent: String(channel.num ?? '') }),
      el('span', 'guide-channel-name', { textContent: displayName(channel) }),
      hasArchive(channel) && el('span', 'guide-archive', { textContent: '🕙', title: 'Catch-up available' }),
    ]);
    cell.addEventListener('click', () => this.actions.playLive(channel));
    return cell;
  }

  private fillRow(drawnRow: DrawnRow, list: Programme[]): void {
    drawnRow.shown = list;
    const { channel, row } = drawnRow;
    row.dataset.filled = this.xmltv.find(channel) === list ? '1' : '0';
    const cleaned = normEpg(list);
    const now = this.now();
    if (cleaned.length === 0) {
      const empty = el('button', 'guide-programme guide-nodata', {
        type: 'button',
        textContent: displayName(channel) || 'No data',
      });
      empty.style.left = '0px';
      empty.style.width = `${AXIS_PX - 2}px`;
      empty.addEventListener('click', () => this.actions.playLive(channel));
      row.replaceChildren(empty);
      return;
    }
    const archive = hasArchive(channel);
    row.replaceChildren(
      ...rowBlocks(cleaned, this.originMs, now).map((block) => {
        const times = `${timeOfDay(block.programme.start_ts)} – ${timeOfDay(block.programme.stop_ts)}`;
        const title = block.programme.title !== '' ? block.programme.title : 'Unknown';
        const catchable = archive && block.ended;
        const node = el('button', 'guide-programme', { type: 'button', title: `${title}\n${times}` }, [
          el('span', 'guide-programme-title', { textContent: title }),
          el('span', 'guide-programme-time', { textContent: times }),
        ]);
        node.classList.toggle('now', block.now);
        node.classList.toggle('catchable', catchable);
        node.style.left = `${block.left}px`;
        node.style.width = `${block.width}px`;
        node.addEventListener('click', () => {
          if (catchable) this.actions.playCatchup(channel, block.programme);
          else this.actions.playLive(channel);
        });
        node.addEventListener('contextmenu', (event) => {
          event.preventDefault();
          this.openMenu(event, channel, title, times);
        });
        return node;
      }),
    );
  }

  private placeNowLine(): void {
    this.nowLine.style.left = `${xOf(this.now(), this.originMs)}px`;
  }

  /** "▶ Now": the current time 24 px from the left edge. */
  scrollToNow(): void {
    const left = nowScrollLeft(this.originMs, this.now());
    this.area.scrollLeft = left;
    this.timeBar.scrollLeft = left;
  }

  // The programme area scrolls the channel column and the time bar; the column scrolls the area.
  private onAreaScroll(): void {
    this.timeBar.scrollLeft = this.area.scrollLeft;
    if (!this.syncing && this.channelColumn.scrollTop !== this.area.scrollTop) {
      this.syncing = true;
      this.channelColumn.scrollTop = this.area.scrollTop;
      requestAnimationFrame(() => (this.syncing = false));
    }
    this.checkSoon();
  }

  private onColumnScroll(): void {
    if (this.syncing || this.area.scrollTop === this.channelColumn.scrollTop) return;
    this.syncing = true;
    this.area.scrollTop = this.channelColumn.scrollTop;
    requestAnimationFrame(() => (this.syncing = false));
  }

  /** Infinite loading: the next page while the end is within 800 px of the visible part. */
  check(): void {
    if (!this.visible || this.actions.held() || !this.hasMore) return;
    if (this.area.clientHeight <= 0) return;
    const distance = this.area.scrollHeight - (this.area.scrollTop + this.area.clientHeight);
    if (distance < LOAD_DISTANCE_PX) void this.appendPage();
  }

  private openMenu(event: MouseEvent, channel: CatalogueItem, title: string, times: string): void {
    this.closeMenu();
    closePopup();
    const entry = (label: string, run: () => void) => {
      const button = el('button', 'guide-menu-item', { type: 'button', textContent: label });
      button.addEventListener('click', () => {
        this.closeMenu();
        run();
      });
      return button;
    };
    const copy = (text: string) => void navigator.clipboard?.writeText(text).catch(() => undefined);
    const menu = el('div', 'guide-menu', {}, [
      entry('📋 Copy title', () => copy(title)),
      entry('🕐 Copy time', () => copy(times)),
      el('div', 'guide-menu-separator'),
      entry('▶ Play channel', () => this.actions.playLive(channel)),
      entry('❤️ Toggle favourite', () => this.actions.favouriteChanged(channel, togFav(channel, 'live'))),
    ]);
    menu.addEventListener('click', (click) => click.stopPropagation());
    document.body.append(menu);
    this.menu = menu;
    const bounds = menu.getBoundingClientRect();
    const x = Math.max(0, Math.min(event.clientX, window.innerWidth - bounds.width));
    const y = Math.max(0, Math.min(event.clientY, window.innerHeight - bounds.height));
    menu.style.left = `${x}px`;
    menu.style.top = `${y}px`;
  }

  private closeMenu(): void {
    this.menu?.remove();
    this.menu = null;
  }
}
