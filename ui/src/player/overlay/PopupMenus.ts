// The overlay's pop-up menus: one open at a time, opened and closed by their buttons, placed with
// their right edge under the button's right edge.
import { element } from './dom';

export interface MenuEntry {
  label: string;
  ticked?: boolean;
  /** Greyed out and inert. */
  inactive?: boolean;
  className?: string;
  hint?: string;
  choose(): void;
}

/** Distance kept from the window's right edge. */
const EDGE_MARGIN_PX = 8;

interface Registered {
  button: HTMLElement;
  menu: HTMLElement;
}

export class PopupMenus {
  private readonly registered: Registered[] = [];
  private openMenu: Registered | null = null;

  constructor(
    private readonly host: HTMLElement,
    private readonly onChange: () => void = () => undefined,
  ) {}

  /** A menu opened by its button. The menu element is added to the overlay, closed. */
  register(button: HTMLElement, menu: HTMLElement): void {
    menu.classList.add('pctl-menu');
    menu.hidden = true;
    // Choosing in a menu is not a click on the video and does not close menus by itself.
    menu.addEventListener('click', (event) => event.stopPropagation());
    menu.addEventListener('dblclick', (event) => event.stopPropagation());
    this.host.append(menu);
    const entry = { button, menu };
    this.registered.push(entry);
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      this.toggle(menu);
    });
  }

  isOpen(menu?: HTMLElement): boolean {
    return menu ? this.openMenu?.menu === menu : this.openMenu !== null;
  }

  toggle(menu: HTMLElement): void {
    if (this.openMenu?.menu === menu) this.closeAll();
    else this.open(menu);
  }

  open(menu: HTMLElement): void {
    const entry = this.registered.find((candidate) => candidate.menu === menu);
    if (!entry) return;
    if (this.openMenu && this.openMenu !== entry) this.openMenu.menu.hidden = true;
    this.openMenu = entry;
    menu.hidden = false;
    this.place(entry);
    menu.dispatchEvent(new Event('menuopen'));
    this.onChange();
  }

  closeAll(): void {
    if (!this.openMenu) return;
    this.openMenu.menu.hidden = true;
    this.openMenu = null;
    this.onChange();
  }

  /** True for a click inside a menu or on a button that opens one. */
  contains(target: EventTarget | null): boolean {
    if (!(target instanceof Node)) return false;
    return this.registered.some(({ button, menu }) => menu.contains(target) || button.contains(target));
  }

  private place({ button, menu }: Registered): void {
    const rect = button.getBoundingClientRect();
    const right = Math.max(EDGE_MARGIN_PX, window.innerWidth - rect.right);
    menu.style.right = `${right}px`;
  }
}

/** A menu section: an optional heading and its entries. */
export function menuSection(heading: string, entries: readonly MenuEntry[]): HTMLElement {
  const section = element('div', 'pctl-menu-section');
  if (heading) section.append(element('div', 'pctl-menu-heading', heading));
  for (const entry of entries) section.append(menuItem(entry));
  return section;
}

export function menuItem(entry: MenuEntry): HTMLButtonElement {
  const item = element('button', `pctl-menu-item${entry.className ? ` ${entry.className}` : ''}`);
  item.type = 'button';
  item.append(element('span', 'pctl-tick', entry.ticked ? '✓' : ''), element('span', 'pctl-label', entry.label));
  if (entry.ticked) item.classList.add('ticked');
  if (entry.hint) item.title = entry.hint;
  if (entry.inactive) {
    item.disabled = true;
    item.classList.add('inactive');
  } else {
    item.addEventListener('click', () => entry.choose());
  }
  return item;
}
