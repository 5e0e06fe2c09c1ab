// Controls overlay (page `pctl`), shown in the transparent controls window over the video.
import { exposeOnWindow } from '../../src/host/HostClient';
import { mirrorOverlayDiagnostics } from '../../src/player/diagnostics';
import { applicationHost } from '../../src/player/hostPort';
import { CatchupModule } from '../../src/guide/catchup';
import '../../src/player/overlay/LiveCaptions';
import { Overlay } from '../../src/player/overlay/Overlay';
import '../../src/player/overlay/guideEntries';
import './guide.css';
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
  catchup: /^https?:\/\//i.test(settings.get('iptv_url') ?? '')
    ? new CatchupModule({ client: provider, store: settings })
    : undefined,
});
document.body.append(overlay.root);
overlay.start();
