// Controls overlay (page `pctl`), shown in the transparent controls window over the video.
import { exposeOnWindow } from '../../src/host/HostClient';
import { mirrorOverlayDiagnostics } from '../../src/player/diagnostics';
import { applicationHost } from '../../src/player/hostPort';
import '../../src/player/overlay/LiveCaptions';
import { Overlay } from '../../src/player/overlay/Overlay';
import { XtreamClient } from '../../src/provider/xtream';
import { settings } from '../../src/store/store';
import './pctl.css';
import './captions.css';

exposeOnWindow();
mirrorOverlayDiagnostics(applicationHost.log);

const provider = new XtreamClient();
const overlay = new Overlay({
  host: applicationHost,
  store: settings,
  seriesInfo: (seriesId) => provider.seriesInfo(seriesId),
  shortGuide: (streamId) => provider.shortEpg(streamId),
});
document.body.append(overlay.root);
overlay.start();
