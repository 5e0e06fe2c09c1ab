// The browse screen's side of remote-control navigation: the hold action, the Play key, one-step
// category moves and their store, the features menu (the toolbar's tools as a list) and the
// narrow-window drawer. Page thread only.
import type { FocusHooks } from '../focus/hooks';
import type { BrowseScreen } from './BrowseScreen';
import { closePopup, showPopup } from './popup';

const FEATURES_CLASS = 'features-menu';
const NARROW_WINDOW = '(max-width: 768px), (max-height: 500px)';

function displayed(element: HTMLElement): boolean {
  return !element.closest('[hidden]') && element.getClientRects().length > 0;
}

/**
 * The features menu's popup as last opened; it is open while it is in the page (any popup closing
 * or another one opening removes it). Kept rather than searched for: the engine asks at every
 * arrow press.
 */
let featuresPopup: HTMLElement | null = null;

/** The open features menu (its popup), or null. */
function featuresMenu(): Element | null {
  if (featuresPopup && !featuresPopup.isConnected) featuresPopup = null;
  return featuresPopup;
}

/** The features menu: every tool the toolbar shows now, by its label. */
function openFeatures(screen: BrowseScreen): void {
  const tools = [...screen.layout.toolbar.querySelectorAll<HTMLButtonElement>('button')].filter(
    (button) => button !== screen.layout.menuButton && !button.disabled && displayed(button),
  );
  featuresPopup = showPopup(
    'Menu',
    tools.map((button) => ({
      label: (button.textContent ?? '').trim() || button.title,
      run: () => button.click(),
    })),
    FEATURES_CLASS,
  );
}

export function registerRemoteHooks(screen: BrowseScreen): void {
  const hooks = window as unknown as FocusHooks;
  hooks.__tvLongPress = (control) => screen.longPress(control);
  hooks.__tvPlayShortcut = (control) => screen.playShortcut(control);
  hooks.__tvMoveCat = (categoryId, direction) => {
    if (!screen.categories.step(categoryId, direction === 'up' ? -1 : 1)) return null;
    return screen.layout.categoryList.querySelector(`.cat-entry[data-id="${CSS.escape(categoryId)}"]`);
  };
  hooks.__tvCommitCatOrder = () => screen.categories.flush();
  hooks.__tvFeaturesMenu = featuresMenu;
  hooks.__tvFeaturesToggle = () => {
    if (featuresMenu()) closePopup();
    else openFeatures(screen);
  };
  hooks.__tvFeaturesClose = () => {
    if (featuresMenu()) closePopup();
  };
  hooks.__tvDrawerOpen = () =>
    screen.layout.root.classList.contains('drawer-open') && matchMedia(NARROW_WINDOW).matches;
  hooks.__tvSidebarClose = () => screen.closeDrawer();
}
