// The browse screen's part of updates: the welcome / what's-new panel 400 ms after load, and the
// update checks, which stay quiet while that panel is open.
import { settings } from '../store/store';
import { scheduleBrowseChecks, createUpdateService, runningVersion } from './updateService';
import { NEWS_FALLBACK_VERSION, WELCOME_DELAY_MS, WelcomePanel } from './WelcomePanel';

/** Starts both on the browse page (UI thread); answers the panel for automation. */
export function startBrowseUpdates(): WelcomePanel {
  const panel = new WelcomePanel(settings);
  window.setTimeout(() => {
    void runningVersion()
      .catch(() => NEWS_FALLBACK_VERSION)
      .then((version) => panel.run(version));
  }, WELCOME_DELAY_MS);
  scheduleBrowseChecks(createUpdateService(), () => panel.isOpen());
  return panel;
}
