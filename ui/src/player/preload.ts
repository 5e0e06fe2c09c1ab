// The head start of a play: the screen that opens the player starts the engine on the request it
// has just written, so the stream opens while the player page loads. The player's own load of the
// same address and start position takes that over instead of loading again (see mpv_preload).
import type { KeyValueStore } from '../store/store';
import type { HostPort } from './hostPort';
import { engineVolume, loadOptions, readPlayRequest, readVolume, startPosition } from './playRequest';

let heldBy = 0;
let deferred: (() => void) | null = null;

/**
 * A prompt that stands between the viewer and a play (a profile PIN, the kids language prompt)
 * holds the head start until it is passed: nothing may start playing behind it. Answers the
 * release; the last release starts a head start asked for meanwhile. Page thread.
 */
export function holdPreloads(): () => void {
  heldBy++;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    heldBy--;
    if (heldBy === 0 && deferred) {
      const run = deferred;
      deferred = null;
      run();
    }
  };
}

/** Main window's UI thread, just before navigating to the player page. Never fails: without a
 * host, or should the host refuse, the player page loads the stream itself as before. */
export function preloadPlayback(host: Pick<HostPort, 'invoke' | 'hasHost'>, store: KeyValueStore): void {
  if (heldBy > 0) {
    deferred = () => preloadPlayback(host, store);
    return;
  }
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
