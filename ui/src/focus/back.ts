// The Back action of remote-control mode: the first matching step handles it, from the innermost
// state outwards (reorder mode, expanded categories, open panels, menus, search, content). Page
// thread only.
import { isDisplayed } from './candidates';
import {
  EXPANDED_CLASS,
  NAMED_PANELS,
  POPUP_SELECTOR,
  TOPBAR_SELECTOR,
  TRAP_BACK_SELECTOR,
  TRAP_SELECTOR,
  zoneOf,
} from './conventions';
import type { FocusEngine } from './FocusEngine';
import { callHook } from './hooks';

function displayedIn(root: ParentNode, selector: string): HTMLElement | null {
  for (const element of root.querySelectorAll<HTMLElement>(selector)) if (isDisplayed(element)) return element;
  return null;
}

function sendEscape(): void {
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true }));
}

/** Offers Back to a panel that handles it itself (it cancels the `tvback` event). */
function panelTookBack(panel: Element): boolean {
  const event = new CustomEvent('tvback', { cancelable: true });
  panel.dispatchEvent(event);
  return event.defaultPrevented;
}

/** Closes the top-most open panel (popup, trap or named panel); false when none is open. */
function closePanel(engine: FocusEngine): boolean {
  const scope = engine.scopeHooks();
  const popup = displayedIn(document, POPUP_SELECTOR);
  if (popup) {
    if (panelTookBack(popup)) return true;
    const cancel = displayedIn(popup, TRAP_BACK_SELECTOR);
    if (cancel) cancel.click();
    else popup.remove();
    return true;
  }
  for (const panel of NAMED_PANELS) {
    const open = displayedIn(document, panel.selector);
    if (!open) continue;
    if (panelTookBack(open)) return true;
    const button = displayedIn(open, panel.back);
    if (button) button.click();
    else if (panel.escape) sendEscape();
    else if (panel.outside) document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    else open.remove();
    return true;
  }
  const trap = displayedIn(document, TRAP_SELECTOR);
  if (trap && trap !== scope.featuresMenu()) {
    if (panelTookBack(trap)) return true;
    const button = displayedIn(trap, TRAP_BACK_SELECTOR);
    if (button) button.click();
    else sendEscape();
    return true;
  }
  return false;
}

function clearSearch(): boolean {
  for (const field of document.querySelectorAll<HTMLInputElement>('input[type="search"]')) {
    if (field.value === '' || !field.closest(TOPBAR_SELECTOR) || !isDisplayed(field)) continue;
    field.value = '';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    field.blur();
    return true;
  }
  return false;
}

export function backAction(engine: FocusEngine): void {
  if (engine.reorderId !== null) {
    engine.leaveReorder();
    return;
  }
  if (document.documentElement.classList.contains(EXPANDED_CLASS)) {
    engine.collapseCategories();
    engine.focusHome();
    return;
  }
  if (closePanel(engine)) return;
  if (callHook('__tvFeaturesMenu')) {
    callHook('__tvFeaturesClose');
    return;
  }
  if (callHook('__tvDrawerOpen') === true) {
    callHook('__tvSidebarClose');
    return;
  }
  if (clearSearch()) return;
  if (engine.current && zoneOf(engine.current) === 'main') engine.focusHome();
}
