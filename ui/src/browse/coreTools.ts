// The toolbar tools every screen has: History filters, "⚙️ Settings", "🗑 Clear History",
// "🔄 IPTV Playlists" and "Logout". Registered when this module loads.
import { cloudConfigured } from '../config/config';
import { CLEAR_OPTIONS, HISTORY_FILTERS, clearHistory } from '../library/history';
import { session, settings } from '../store/store';
import type { BrowseScreen } from './BrowseScreen';
import { el } from './dom';
import { PlaylistsMenu } from './playlistsMenu';
import { showPopup } from './popup';
import { isProviderSection } from './sections';
import { registerSettingsEntry, settingsEntries } from './settingsMenu';
import { registerTool } from './toolbarTools';

/** Session-store key: when this run's first browse screen was loaded ("This session"). */
export const SESSION_START_KEY = 'history_session_start';

let logoutAction: (() => void) | null = null;

/**
 * GUI thread. Hands "Logout" the screen's sign-out (stop the write-through, sign out of the
 * cloud account, clear the store, navigate); without one it clears the store and navigates.
 */
export function useLogoutAction(action: () => void): void {
  logoutAction = action;
}

function toolButton(className: string, text: string, title = ''): HTMLButtonElement {
  return el('button', className, { type: 'button', textContent: text, title });
}

function openSettings(screen: BrowseScreen): void {
  showPopup(
    'Settings',
    settingsEntries(screen).map((entry) => ({ label: entry.label, run: () => entry.run(screen) })),
  );
}

registerSettingsEntry({
  id: 'reset-category-order',
  order: 30,
  label: '↻ Reset category order',
  visible: (screen) => isProviderSection(screen.section),
  run: (screen) => screen.resetOrder(),
});

registerTool({
  id: 'history-filters',
  order: 10,
  create: (screen) => {
    const filters = el('div', 'history-filters');
    for (const filter of HISTORY_FILTERS) {
      const entry = toolButton('filter-button', filter.label);
      entry.dataset.filter = filter.id;
      entry.addEventListener('click', () => screen.setHistoryFilter(filter.id));
      filters.append(entry);
    }
    return filters;
  },
  update: (screen, filters) => {
    filters.hidden = screen.section !== 'history';
    for (const entry of filters.querySelectorAll<HTMLElement>('.filter-button'))
      entry.classList.toggle('active', entry.dataset.filter === screen.historyFilter);
  },
});

registerTool({
  id: 'settings',
  order: 20,
  create: (screen) => {
    const button = toolButton('tool-button settings-button', '⚙️ Settings');
    button.addEventListener('click', () => openSettings(screen));
    return button;
  },
  update: (screen, button) => {
    button.hidden = screen.isM3U;
  },
});

registerTool({
  id: 'clear-history',
  order: 30,
  create: (screen) => {
    const button = toolButton('tool-button clear-history-button', '🗑 Clear History');
    button.addEventListener('click', () =>
      showPopup(
        'Clear watched history',
        CLEAR_OPTIONS.map((option) => ({
          label: option.label,
          run: () => {
            const sessionStart = Number.parseFloat(session.get(SESSION_START_KEY) ?? '') || Date.now();
            clearHistory(option.range, sessionStart);
            if (screen.section === 'history') screen.switchSection('history');
          },
        })),
      ),
    );
    return button;
  },
  update: (screen, button) => {
    button.hidden = screen.section !== 'history';
  },
});

registerTool({
  id: 'playlists',
  order: 50,
  create: () => {
    const button = toolButton(
      'tool-button playlists-button',
      '🔄 IPTV Playlists',
      'Switch between your saved IPTV playlists, or add one',
    );
    const menu = new PlaylistsMenu(button, {
      reload: () => window.location.reload(),
      openAddMode: () => {
        settings.set('iptv_addmode', '1');
        settings.set('iptv_change_list', '1');
        window.location.replace('index');
      },
    });
    button.addEventListener('click', () => menu.toggle());
    return button;
  },
});

registerTool({
  id: 'logout',
  order: 60,
  create: (screen) => {
    const button = toolButton('tool-button logout-button', 'Logout');
    button.addEventListener('click', () => {
      if (logoutAction) {
        logoutAction();
        return;
      }
      screen.categories.flush();
      // Everything goes, device preferences included.
      settings.clear();
      window.location.replace(cloudConfigured() ? 'auth' : 'index');
    });
    return button;
  },
});
