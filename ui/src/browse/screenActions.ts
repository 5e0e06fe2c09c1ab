// The browse screen's wiring around the lists: start, sidebar and start page, the search field,
// keys, the resizable sidebar and the drawer. Toolbar tools register themselves (coreTools).
import { createAccount } from '../account/account';
import { guardSignIn, logOut, type GuardedAccount, type SignInGuard } from '../account/signInGuard';
import { cloudConfigured } from '../config/config';
import { cleanOldFavourites } from '../library/favourites';
import { seedSignal } from '../library/history';
import { activePlaylist, isM3URecord } from '../playlists/playlists';
import { regionTokens } from '../provider/sorting';
import { session, settings } from '../store/store';
import { guideOf } from '../guide/browseGuide';
import { installKids, useKidsLanguagesWriter } from '../kids/browseKids';
import { setTmdbTable } from '../metadata/tmdb';
import { tmdbTableOver } from '../metadata/tmdbTable';
import { BrowseScreen, type SourceType } from './BrowseScreen';
import { itemOfCard } from './cards';
import { buildLayout, type Layout } from './layout';
import { SESSION_START_KEY, useLogoutAction } from './coreTools';
import { adoptOlderSignIn } from './playlistsMenu';
import { closePopup, popupIsOpen, showPopup, wireHold } from './popup';
import { openRegionDialog } from './regionDialog';
import { syncOf } from '../sync/pageSync';
import { onBeforeUpdate } from '../update/updateService';
import { START_PAGE_KEY, isProviderSection, sectionInfo, startPage, startSection, type SectionName } from './sections';

export const SIDEBAR_MIN_PX = 160;
export const SIDEBAR_MAX_PX = 600;
export { SESSION_START_KEY };

function sourceType(): SourceType {
  const record = activePlaylist();
  if (record) return isM3URecord(record) ? 'm3u' : 'xtream';
  return (settings.get('iptv_url') ?? '').startsWith('m3u://') ? 'm3u' : 'xtream';
}

/** Starts the screen in `parent`; answers null when there is no provider (sign-in opens). */
export function startBrowse(parent: HTMLElement): BrowseScreen | null {
  if ((settings.get('iptv_url') ?? '') === '') {
    window.location.replace('index');
    return null;
  }
  adoptOlderSignIn(cloudConfigured());
  const account = createAccount();
  if (session.get(SESSION_START_KEY) === null) session.set(SESSION_START_KEY, String(Date.now()));
  seedSignal();
  cleanOldFavourites();
  const layout = buildLayout(parent);
  const storedWidth = Number.parseInt(settings.get('iptv_sb_w') ?? '', 10);
  if (storedWidth >= SIDEBAR_MIN_PX && storedWidth <= SIDEBAR_MAX_PX) layout.sidebar.style.width = `${storedWidth}px`;
  const screen = new BrowseScreen(layout, sourceType());
  guideOf(screen);
  installKids(screen);
  screen.sectionHold = (section) => startPagePrompt(section, layout);
  wireSidebar(screen, layout);
  wireToolbar(screen, layout);
  wireKeys(screen);
  wireResize(layout);
  showTokens(layout);
  screen.switchSection(startSection(screen.source));
  window.addEventListener('pagehide', () => screen.categories.flush());
  const sync = syncOf(account);
  // The installer ends this process soon after it starts: send what changed and write no more.
  onBeforeUpdate(() => void sync.stopAfterFlush());
  // A kids profile's languages chosen here belong to its profile row, so every device sees them.
  useKidsLanguagesWriter((codes) => {
    const profileId = sync.enabled() ? sync.activeSubUserStrict() : null;
    if (profileId !== null) void sync.updateSubUserKids(profileId, true, codes).catch(() => undefined);
  });
  const guard = guardSignIn(account, {
    // Signed out (or refused): nothing may be pushed from here on, and the profile's data goes.
    navigate: (page) => {
      sync.stop();
      sync.clearLocalState();
      sync.setActiveSubUser(null);
      window.location.replace(page);
    },
    afterFirstPaint: (callback) => requestAnimationFrame(() => setTimeout(callback, 0)),
    onFocus: (callback) => window.addEventListener('focus', callback),
    // Signed in: the shared show and film metadata can be registered and read.
    onUser: () => {
      if (account.client) setTmdbTable(tmdbTableOver(account.client));
      void sync.bootstrap().then((changed) => {
        if (changed) redrawSection(screen);
      });
    },
  });
  wireLogout(screen, guard, account, () => sync.stopAfterFlush());
  return screen;
}

/** Draws the open section again from the store (the cloud merge changed it). */
function redrawSection(screen: BrowseScreen): void {
  if (isProviderSection(screen.section)) screen.reshowSection();
  else screen.switchSection(screen.section);
}

function showTokens(layout: Layout): void {
  layout.regionTokens.textContent = regionTokens().join(', ');
}

function markStartPage(layout: Layout): void {
  const start = startPage();
  for (const [name, button] of layout.sectionButtons) {
    const isStart = name === start;
    button.classList.toggle('start-page', isStart);
    button.title = isStart ? 'Opens on startup (hold to change)' : '';
  }
}

/** The start-page prompt of a sidebar section button. */
export function startPagePrompt(section: SectionName, layout: Layout): void {
  const label = sectionInfo(section).label;
  if (startPage() === section) {
    showPopup(`${label} is your start page`, [
      {
        label: '⌂ Remove as start page',
        run: () => {
          settings.remove(START_PAGE_KEY);
          markStartPage(layout);
        },
      },
    ]);
    return;
  }
  showPopup(`Set “${label}” as the screen shown when you open the app?`, [
    {
      label: `⌂ Yes, open ${label} on startup`,
      run: () => {
        settings.set(START_PAGE_KEY, section);
        markStartPage(layout);
      },
    },
  ]);
}

function wireSidebar(screen: BrowseScreen, layout: Layout): void {
  for (const [name, button] of layout.sectionButtons) {
    button.addEventListener('click', () => {
      screen.closeDrawer();
      screen.switchSection(name, null, true);
    });
    wireHold(button, () => startPagePrompt(name, layout));
  }
  markStartPage(layout);
  layout.categoryFilter.addEventListener('input', () => screen.categories.setFilter(layout.categoryFilter.value));
  layout.resetButton.addEventListener('click', () => screen.resetOrder());
  layout.regionButton.addEventListener('click', () =>
    openRegionDialog(() => {
      showTokens(layout);
      screen.reshowSection();
    }, matchMedia('(pointer: coarse)').matches),
  );
  layout.menuButton.addEventListener('click', () => layout.root.classList.toggle('drawer-open'));
  layout.drawerBackdrop.addEventListener('click', () => screen.closeDrawer());
  // Touch hold on a History card opens its popup; the tap that ends the hold is swallowed.
  layout.grid.addEventListener(
    'pointerdown',
    (event) => {
      if (screen.section !== 'history' || event.pointerType === 'mouse') return;
      const card = (event.target as Element).closest<HTMLElement>('.card');
      if (!card || card.dataset.holdWired === '1') return;
      card.dataset.holdWired = '1';
      wireHold(card, () => {
        const item = itemOfCard(card);
        if (item) screen.historyPopup(item, card);
      });
      card.dispatchEvent(new PointerEvent('pointerdown', event));
    },
    true,
  );
}

function wireToolbar(screen: BrowseScreen, layout: Layout): void {
  layout.search.addEventListener('input', () => screen.searcher.search(layout.search.value));
}

function wireLogout(
  screen: BrowseScreen,
  guard: SignInGuard,
  account: GuardedAccount,
  stopSync: () => Promise<void>,
): void {
  useLogoutAction(() => {
    screen.categories.flush();
    // Everything goes, device preferences included, so a later sign-in starts from the cloud.
    void logOut(
      account,
      settings,
      (page) => window.location.replace(page),
      async () => {
        guard.stop();
        await stopSync();
      },
    );
  });
}

function wireKeys(screen: BrowseScreen): void {
  document.addEventListener('keydown', (event) => {
    if (event.key === 'F5') {
      event.preventDefault();
      settings.removeWithPrefix('pc_');
      window.location.reload();
    } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'r') {
      event.preventDefault();
      window.location.reload();
    } else if (event.key === 'Escape') {
      if (popupIsOpen()) closePopup();
      else screen.episodes.close();
      screen.categories.clearSelection();
    }
  });
}

function wireResize(layout: Layout): void {
  let dragging = false;
  layout.resizeBar.addEventListener('pointerdown', (event) => {
    dragging = true;
    layout.resizeBar.setPointerCapture(event.pointerId);
    event.preventDefault();
  });
  layout.resizeBar.addEventListener('pointermove', (event) => {
    if (!dragging) return;
    const width = Math.min(SIDEBAR_MAX_PX, Math.max(SIDEBAR_MIN_PX, Math.round(event.clientX)));
    layout.sidebar.style.width = `${width}px`;
  });
  const end = () => {
    if (!dragging) return;
    dragging = false;
    settings.set('iptv_sb_w', String(Math.round(layout.sidebar.getBoundingClientRect().width)));
  };
  layout.resizeBar.addEventListener('pointerup', end);
  layout.resizeBar.addEventListener('pointercancel', end);
}
