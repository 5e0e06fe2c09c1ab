// Player screen (page `player`): the loading, error and notice layers under the engine's video.
import { exposeOnWindow } from '../../src/host/HostClient';
import { mirrorPlayerDiagnostics } from '../../src/player/diagnostics';
import { applicationHost } from '../../src/player/hostPort';
import { PlayerScreen, type PlayerView } from '../../src/player/PlayerScreen';
import { settings } from '../../src/store/store';
import './player.css';

function byId<T extends HTMLElement>(id: string): T {
  const node = document.getElementById(id);
  if (!node) throw new Error(`player page lacks #${id}`);
  return node as T;
}

exposeOnWindow();
mirrorPlayerDiagnostics(applicationHost.log);

const loading = byId('player-loading');
const loadingText = byId('player-loading-text');
const errorLayer = byId('player-error');
const errorDetail = byId('player-error-detail');
const retryButton = byId<HTMLButtonElement>('player-retry');
const backButton = byId<HTMLButtonElement>('player-back');
const notice = byId('player-notice');

const view: PlayerView = {
  showLoading(text) {
    loadingText.textContent = text;
    loading.hidden = false;
  },
  hideLoading() {
    loading.hidden = true;
  },
  showError(detail) {
    errorDetail.textContent = detail;
    errorLayer.hidden = false;
    window.focus();
    retryButton.focus();
  },
  hideError() {
    errorLayer.hidden = true;
  },
  showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
  },
  hideNotice() {
    notice.hidden = true;
  },
  viewport() {
    return { width: window.innerWidth, height: window.innerHeight, devicePixelRatio: window.devicePixelRatio };
  },
};

const screen = new PlayerScreen({
  host: applicationHost,
  store: settings,
  view,
  navigate: (page) => window.location.assign(page),
});

retryButton.addEventListener('click', () => screen.retry());
backButton.addEventListener('click', () => screen.goBack());
// During playback the overlay has the keyboard; the page's own keys serve only its error layer.
document.addEventListener('keydown', (event) => {
  if (errorLayer.hidden) return;
  if (event.key === 'Escape' || event.key === 'Backspace' || event.key === 'GoBack') {
    event.preventDefault();
    screen.goBack();
  }
});
window.addEventListener('resize', () => screen.onResize());
screen.start();
