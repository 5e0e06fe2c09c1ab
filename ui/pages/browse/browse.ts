import { startPage } from '../../src/host/pageStart';
import '../../src/foryou/ForYou';
import { startBrowse } from '../../src/browse/screenActions';
import { registerRemoteHooks } from '../../src/browse/remoteHooks';
import { startFocusEngine } from '../../src/focus/startFocus';
import './browse.css';
import './cards.css';
import './dialogs.css';
import './guide.css';

startPage('browse');
const screen = startBrowse(document.body);
// Automation and the remote-control engine reach the screen through the page.
(window as unknown as { tavioBrowse?: unknown }).tavioBrowse = screen ?? undefined;
const focus = startFocusEngine();
if (screen) registerRemoteHooks(screen);
(window as unknown as { tavioFocus?: unknown }).tavioFocus = focus;
