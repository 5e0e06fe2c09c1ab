// The browse screen's fixed frame: sidebar (sections, sorting order, categories), resize bar,
// toolbar and content area. Only structure here; behaviour is wired by the screen.
import { sections as sectionTable, type SectionName } from './sections';
import { el } from './dom';

export interface Layout {
  root: HTMLElement;
  sidebar: HTMLElement;
  sectionButtons: Map<SectionName, HTMLButtonElement>;
  regionButton: HTMLButtonElement;
  regionTokens: HTMLElement;
  resetButton: HTMLButtonElement;
  categoryFilter: HTMLInputElement;
  categoryList: HTMLElement;
  resizeBar: HTMLElement;
  menuButton: HTMLButtonElement;
  title: HTMLElement;
  /** Toolbar tools (toolbarTools) are placed around the search field when the screen starts. */
  toolbar: HTMLElement;
  search: HTMLInputElement;
  loading: HTMLElement;
  count: HTMLElement;
  scroller: HTMLElement;
  grid: HTMLElement;
  message: HTMLElement;
  drawerBackdrop: HTMLElement;
}

function button(className: string, text: string, title = ''): HTMLButtonElement {
  return el('button', className, { type: 'button', textContent: text, title });
}

export function buildLayout(parent: HTMLElement): Layout {
  const sectionButtons = new Map<SectionName, HTMLButtonElement>();
  const sections = el('nav', 'sections');
  for (const section of sectionTable()) {
    const entry = el('button', 'section-button', { type: 'button' }, [
      el('span', 'section-icon', { textContent: section.icon }),
      el('span', 'section-label', { textContent: section.label }),
      section.badge ? el('span', 'section-badge', { textContent: section.badge }) : null,
    ]);
    entry.dataset.section = section.id;
    sectionButtons.set(section.id, entry);
    sections.append(entry);
  }
  const regionTokens = el('span', 'region-tokens');
  const regionButton = el(
    'button',
    'region-button',
    { type: 'button', title: 'Set region priority — type e.g. SE UK DK' },
    ['⇅ Sorting order', regionTokens],
  );
  const resetButton = button('reset-button', '↻ Reset', "Reset this section's category order");
  const categoryFilter = el('input', 'category-filter', { type: 'text', placeholder: 'Search for category...' });
  const categoryList = el('div', 'category-list');
  const sidebar = el('aside', 'sidebar', {}, [
    el('div', 'sidebar-heading', { textContent: 'Media' }),
    sections,
    regionButton,
    el('div', 'category-head', {}, [el('span', 'category-label', { textContent: 'Categories' }), resetButton]),
    categoryFilter,
    categoryList,
  ]);
  const resizeBar = el('div', 'resize-bar');

  const menuButton = button('menu-button', '☰');
  const title = el('h1', 'section-title');
  const search = el('input', 'search-field', { type: 'search', placeholder: 'Search all…' });
  const toolbar = el('header', 'toolbar', {}, [menuButton, title, search]);
  const loading = el('div', 'loading', { textContent: 'Loading...', hidden: true });
  const count = el('div', 'item-count');
  const grid = el('div', 'grid');
  const message = el('div', 'content-message', { hidden: true });
  const scroller = el('div', 'item-list', {}, [message, grid]);
  const content = el('main', 'content', {}, [toolbar, loading, count, scroller]);
  const drawerBackdrop = el('div', 'drawer-backdrop');
  const root = el('div', 'browse', {}, [sidebar, resizeBar, content, drawerBackdrop]);
  parent.append(root);
  return {
    root,
    sidebar,
    sectionButtons,
    regionButton,
    regionTokens,
    resetButton,
    categoryFilter,
    categoryList,
    resizeBar,
    menuButton,
    title,
    toolbar,
    search,
    loading,
    count,
    scroller,
    grid,
    message,
    drawerBackdrop,
  };
}
