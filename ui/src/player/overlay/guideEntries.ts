// The overlay's "📺 Guide" button (the in-player guide) and, for a catch-up programme, the
// "◉ Watch live" button. Registered when this module loads.
import { isCatchup } from '../playRequest';
import { button } from './dom';
import { GuidePanel, guideOffered, storeWatchLive } from './GuidePanel';
import { registerOverlayButton, ROW_ORDER } from './overlayTables';

registerOverlayButton({
  id: 'guide',
  order: ROW_ORDER.episodes + 1,
  create: (overlay) => {
    if (!guideOffered(overlay)) return null;
    const panel = new GuidePanel(overlay);
    const guide = button('pctl-button pctl-guide-button', '📺 Guide', 'TV guide / catch-up');
    guide.addEventListener('click', (event) => {
      event.stopPropagation();
      panel.toggle();
    });
    return guide;
  },
});

registerOverlayButton({
  id: 'watch-live',
  order: ROW_ORDER.readout + 2,
  create: (overlay) => {
    if (!isCatchup(overlay.request) || overlay.request.liveUrl === '') return null;
    const watch = button('pctl-button pctl-watch-live', '◉ Watch live');
    watch.addEventListener('click', (event) => {
      event.stopPropagation();
      if (storeWatchLive(overlay, '')) void overlay.relaunch();
    });
    return watch;
  },
});
