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
import { registerTool } from './toolbarTools';

/** Session-store key: when this run's first browse screen was loaded ("This session"). */
export const SESSION_START_KEY = 'history_session_start';

function toolButton(className: string, text: string, title = ''): HTMLButtonElement {
  return el('button', className, { type: 'button', textContent: text, title });
}

function clearRecommendations(): void {
  settings.set('iptv_recs_hist', '[]');
  settings.remove('foryou_recd');
  settings.remove('foryou_disliked');
  for (const prefix of ['foryou_pool_', 'foryou_off_', 'foryou_seeds_']) settings.removeWithPrefix(prefix);
}

function openSettings(screen: BrowseScreen): void {
  const options = [
    {
      label: '🗑️ Clear recommendations',
      run: () => {
        showPopup('Clear all recommendations? This can’t be undone.', [
          { label: '🗑️ Yes, clear recommendations', run: clearRecommendations },
        ]);
      },
    },
  ];
  if (isProviderSection(screen.section))
    options.push({ label: '↻ Reset category order', run: () => screen.resetOrder() });
  showPopup('Settings', options);
}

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
      screen.categories.flush();
      // Everything goes, device preferences included. With a cloud account the account screen
      // follows (its sign-out joins here with the cloud layer).
      settings.clear();
      window.location.replace(cloudConfigured() ? 'auth' : 'index');
    });
    return button;
  },
});
