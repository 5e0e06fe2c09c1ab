// The head start of a play: the screen that opens the player starts the engine on the request it
// has just written, so the stream opens while the player page loads. The player's own load of the
// same address and start position takes that over instead of loading again (see mpv_preload).
import type { KeyValueStore } from '../store/store';
import type { HostPort } from './hostPort';
import { engineVolume, loadOptions, readPlayRequest, readVolume, startPosition } from './playRequest';

/** Main window's UI thread, just before navigating to the player page. Never fails: without a
 * host, or should the host refuse, the player page loads the stream itself as before. */
export function preloadPlayback(host: Pick<HostPort, 'invoke' | 'hasHost'>, store: KeyValueStore): void {
  if (!host.hasHost()) return;
  const request = readPlayRequest(store);
  if (request.url === '') return;
  host
    .invoke('mpv_preload', {
      url: request.url,
      startAt: startPosition(request, store),
      volume: engineVolume(readVolume(store)),
      ...loadOptions(request),
    })
    .catch(() => undefined);
}
