// Starts remote-control navigation on a page (account, provider sign-in and browse screens; the
// player and its overlay keep their own keys) and offers the engine's hooks to the page.
import { FocusEngine, type EngineOptions } from './FocusEngine';
import { pageHooks } from './hooks';
import './focus.css';

let started: FocusEngine | null = null;

/** Page thread, once per page load; later calls answer the same engine. */
export function startFocusEngine(options: EngineOptions = {}): FocusEngine {
  if (started) return started;
  const engine = new FocusEngine(options);
  const hooks = pageHooks();
  hooks.__tvFocus = (target) => engine.focusRequest(target);
  hooks.__tvMenu = () => engine.menu();
  hooks.__tvBack = () => engine.back();
  started = engine;
  return engine;
}
