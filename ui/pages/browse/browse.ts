import { startPage } from '../../src/host/pageStart';
import '../../src/foryou/ForYou';
import '../../src/profiles/switchTool';
import '../../src/sports/SportsSection';
import '../../src/foryou/recommendedStrip';
import { startBrowse } from '../../src/browse/screenActions';
import { startBrowseUpdates } from '../../src/update/browseUpdates';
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
if (screen) startBrowseUpdates();
const focus = startFocusEngine();
if (screen) registerRemoteHooks(screen);
(window as unknown as { tavioFocus?: unknown }).tavioFocus = focus;
