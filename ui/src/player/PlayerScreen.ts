// The player screen's life: load the play request into the engine, keep the records, bring
// dropped live streams back, roll a series on, and leave. The page draws what the view
// interface asks for; this class owns every decision.
import { maskCredentials } from '../provider/credentialMask';
import { XtreamClient } from '../provider/xtream';
import type { SeriesInfo } from '../provider/types';
import type { KeyValueStore } from '../store/store';
import { recordEpisode } from './episodeHistory';
import { episodeSwitch, nextEpisode, orderSeasons } from './episodes';
import { errorText, settleAll, type HostPort } from './hostPort';
import {
  MotionDetector,
  RECONNECT_DELAY_MS,
  ReconnectCounter,
  START_TIMEOUT_MS,
  STALL_TIMEOUT_MS,
  reconnectingText,
} from './playbackWatch';
import {
  engineVolumeText,
  isCatchup,
  isEpisode,
  isLive,
  keepsProgress,
  loadOptions,
  readPlayRequest,
  readVolume,
  startPosition,
  type PlayRequest,
} from './playRequest';
import { ProgressRecords } from './progressRecords';
import { videoRectangle, type VideoCover, type Viewport } from './videoArea';

export const TEXT = {
  noHost: 'Playback is not available in this environment.',
  tuningIn: 'Tuning in...',
  preparing: 'Preparing stream...',
  streamFailed: 'Stream failed to load. If another device is using this account, close it and try again.',
  liveLost: 'Live stream lost. Press Retry to reconnect.',
  playerError: 'Player error: ',
  lastEpisode: 'Last episode',
  upNext: 'Up next: ',
} as const;

export const NOTICE_MS = 2_500;
export const ADVANCE_DELAY_MS = 700;

export type PageName = 'browse' | 'player' | 'index';

/** What the page draws. Runs on the page's thread. */
export interface PlayerView {
  showLoading(text: string): void;
  hideLoading(): void;
  showError(detail: string): void;
  hideError(): void;
  showNotice(text: string): void;
  hideNotice(): void;
  viewport(): Viewport;
}

export interface PlayerScreenOptions {
  host: HostPort;
  store: KeyValueStore;
  view: PlayerView;
  navigate(page: PageName): void;
  /** The provider's series information (episode order for the next episode). */
  seriesInfo?(seriesId: string): Promise<SeriesInfo>;
  now?(): number;
}

type State = 'idle' | 'loading' | 'playing' | 'reconnecting' | 'error' | 'advancing' | 'leaving';
type LoadPurpose = 'start' | 'reconnect';

interface TimePayload {
  pos?: unknown;
  dur?: unknown;
  paused?: unknown;
}

function finiteNumber(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** One play of the player page. */
export class PlayerScreen {
  private request!: PlayRequest;
  private url = '';
  private itemId = '';
  private state: State = 'idle';
  private position = 0;
  private duration = 0;
  private progress: ProgressRecords | null = null;
  private readonly motion = new MotionDetector();
  private readonly reconnects = new ReconnectCounter();
  /** Playback has moved at least once since the page loaded. */
  private everStarted = false;
  private advanceTried = false;
  /** An in-place switch was announced: time events belong to the old file until the new one loads. */
  private awaitingSwitchedFile = false;
  private watchdog: ReturnType<typeof setTimeout> | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;
  private cover: VideoCover = 'none';

  constructor(private readonly options: PlayerScreenOptions) {}

  get currentState(): State {
    return this.state;
  }

  start(): void {
    const { host, store } = this.options;
    host.log('[ui] player page loaded');
    this.request = readPlayRequest(store);
    if (this.request.url === '') {
      this.options.navigate('index');
      return;
    }
    this.url = this.request.url;
    this.itemId = this.request.id;
    if (keepsProgress(this.request)) this.progress = new ProgressRecords(store, this.itemId);
    if (!host.hasHost()) {
      this.state = 'error';
      this.options.view.showError(TEXT.noHost);
      return;
    }
    host.listen('mpv-time', (payload) => this.onTime(payload));
    host.listen('mpv-tracks', (tracks) => this.onTracks(tracks));
    host.listen('mpv-eof', () => this.onEndOfFile());
    host.listen('mpv-error', (payload) => this.onOpenFailed(payload));
    host.listen('pctl:back', () => this.leave('browse'));
    host.listen('pctl:relaunch', () => this.leave('player'));
    host.listen('pctl:switchep', (payload) => this.onEpisodeSwitched(payload));
    this.begin(startPosition(this.request, store));
  }

  /** "Retry" on the error layer: the stream again from its beginning. */
  retry(): void {
    if (this.state !== 'error' || !this.options.host.hasHost()) return;
    this.options.view.hideError();
    this.begin(0);
  }

  /** "Go back" on the error layer, and the overlay's back. */
  goBack(): void {
    this.leave('browse');
  }

  /** The window changed size: a moved video child must follow. */
  onResize(): void {
    if (this.cover !== 'none') this.placeVideo();
  }

  private begin(startAt: number): void {
    this.state = 'loading';
    this.options.view.showLoading(isLive(this.request) ? TEXT.tuningIn : TEXT.preparing);
    this.load(startAt, 'start');
  }

  private load(startAt: number, purpose: LoadPurpose): void {
    const { host } = this.options;
    this.motion.reset();
    this.armWatchdog(START_TIMEOUT_MS);
    host.invoke('mpv_load', { url: this.url, startAt, ...loadOptions(this.request) }).then(
      async () => {
        if (this.gone()) return;
        if (purpose === 'reconnect') {
          // The engine paused itself at the end of the dropped stream; a reload keeps that.
          await host.invoke('mpv_set', { prop: 'pause', value: 'no' }).catch(() => undefined);
          return;
        }
        const volume = engineVolumeText(readVolume(this.options.store));
        await host.invoke('mpv_set', { prop: 'volume', value: volume }).catch(() => undefined);
        if (this.gone()) return;
        await host.invoke('pctl_open').catch((error) => host.log(`[ui] pctl_open failed: ${errorText(error)}`));
      },
      (error) => {
        if (purpose === 'start' && this.state === 'loading')
          this.fail(TEXT.playerError + maskCredentials(errorText(error)));
      },
    );
  }

  private onTime(payload: TimePayload): void {
    if (this.state === 'idle' || this.state === 'error' || this.state === 'leaving' || this.state === 'advancing') {
      return;
    }
    if (this.awaitingSwitchedFile) return;
    // Until the reload, events still describe the dropped stream: its last frames can show the
    // position advancing after the end was reported, which must not cancel the reconnect.
    if (this.reconnectTimer) return;
    const position = finiteNumber(payload?.pos);
    const duration = finiteNumber(payload?.dur);
    const paused = payload?.paused === true;
    this.position = position;
    this.duration = duration;

    if (this.motion.observe(position, paused)) this.onPlaybackMoving();
    else if (paused && this.state === 'playing' && isLive(this.request)) this.armWatchdog(STALL_TIMEOUT_MS);

    if (this.progress && duration > 0) this.progress.onTime(position, duration);
  }

  private onPlaybackMoving(): void {
    this.everStarted = true;
    this.reconnects.onPlaybackMoving();
    if (this.state === 'loading' || this.state === 'reconnecting') {
      this.state = 'playing';
      this.options.view.hideLoading();
      this.setCover('none');
    }
    // A live stream can stall without ever reporting an end; everything else only had to start.
    if (isLive(this.request)) this.armWatchdog(STALL_TIMEOUT_MS);
    else this.clearWatchdog();
  }

  private onTracks(tracks: unknown): void {
    if (!Array.isArray(tracks) || tracks.length === 0) return;
    this.awaitingSwitchedFile = false;
    if (this.state === 'loading' || this.state === 'reconnecting') {
      // The file is loaded and the engine shows its picture from now on.
      this.options.view.hideLoading();
      this.setCover(this.noticeTimer ? 'band' : 'none');
    }
  }

  private onEndOfFile(): void {
    if (!this.isActive() || this.awaitingSwitchedFile) return;
    if (isLive(this.request)) {
      this.dropLive();
      return;
    }
    if (this.progress) this.progress.markFinished();
    if (isEpisode(this.request) && this.options.store.get('iptv_autoplay_next') !== '0') void this.advance();
  }

  private onOpenFailed(payload: unknown): void {
    if (!this.isActive()) return;
    const reason = payload && typeof payload === 'object' ? (payload as { reason?: unknown }).reason : undefined;
    this.options.host.log(`[ui] stream could not be played: ${typeof reason === 'string' ? reason : 'no reason'}`);
    if (isLive(this.request) && (this.everStarted || this.state === 'reconnecting')) this.dropLive();
    else this.fail(TEXT.streamFailed);
  }

  /** The play ended here: on the error layer or on its way out. */
  private gone(): boolean {
    return this.state === 'leaving' || this.state === 'error' || this.state === 'advancing';
  }

  private isActive(): boolean {
    return this.state === 'loading' || this.state === 'playing' || this.state === 'reconnecting';
  }

  private onWatchdog(): void {
    this.watchdog = null;
    if (this.state === 'reconnecting' || (this.state === 'playing' && isLive(this.request))) this.dropLive();
    else if (this.state === 'loading') {
      if (isLive(this.request) && this.everStarted) this.dropLive();
      else this.fail(TEXT.streamFailed);
    }
  }

  private dropLive(): void {
    if (this.reconnectTimer) return;
    const attempt = this.reconnects.next();
    if (attempt === null) {
      this.fail(TEXT.liveLost);
      return;
    }
    this.state = 'reconnecting';
    this.clearWatchdog();
    this.options.view.showLoading(reconnectingText(attempt));
    this.setCover('all');
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.state === 'reconnecting') this.load(0, 'reconnect');
    }, RECONNECT_DELAY_MS);
  }

  /**
   * The error layer. The engine stops so nothing plays behind it, and the controls window closes
   * so the layer's own buttons and keys are what the viewer operates.
   */
  private fail(detail: string): void {
    const { host, view } = this.options;
    this.state = 'error';
    this.clearWatchdog();
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.cover = 'none';
    view.hideLoading();
    view.showError(detail);
    host.log(`[ui] player error: ${detail}`);
    void settleAll([host.invoke('mpv_stop'), host.invoke('pctl_close')]);
  }

  /** The automatic next episode: once per page load, when the series information arrives. */
  private async advance(): Promise<void> {
    const { store } = this.options;
    if (this.advanceTried || !store.get('iptv_url')) return;
    this.advanceTried = true;
    let info: SeriesInfo;
    try {
      const fetchSeries = this.options.seriesInfo ?? ((id: string) => new XtreamClient().seriesInfo(id));
      info = await fetchSeries(this.request.seriesId);
    } catch {
      this.advanceTried = false;
      return;
    }
    if (!this.isActive()) return;
    const episode = nextEpisode(orderSeasons(info), this.itemId);
    if (!episode) {
      this.notice(TEXT.lastEpisode);
      return;
    }
    const next = episodeSwitch(this.url, episode);
    store.set('stream_url', next.url);
    store.set('stream_name', next.name);
    store.set('stream_id', next.id);
    store.set('stream_ext', next.ext);
    store.set('stream_section', 'series');
    store.set('stream_series_id', this.request.seriesId);
    recordEpisode(store, { id: next.id, seriesId: this.request.seriesId, name: next.name, ext: next.ext });

    this.state = 'advancing';
    this.clearWatchdog();
    this.notice(TEXT.upNext + next.name);
    const { host } = this.options;
    void host.invoke('mpv_stop').catch(() => undefined);
    setTimeout(() => {
      void settleAll([host.invoke('mpv_stop'), host.invoke('pctl_close')]).then(() => this.options.navigate('player'));
    }, ADVANCE_DELAY_MS);
  }

  private onEpisodeSwitched(payload: unknown): void {
    if (!payload || typeof payload !== 'object') return;
    const { url, name, id, ext } = payload as Record<string, unknown>;
    if (typeof url !== 'string' || url === '' || typeof id !== 'string') return;
    this.url = url;
    this.itemId = id;
    this.awaitingSwitchedFile = true;
    this.motion.reset();
    if (this.progress) {
      if (id !== '') this.progress.switchTo(id);
      else this.progress = null;
    }
    if (isEpisode(this.request) && id !== '') {
      const extension = (typeof ext === 'string' && ext) || this.request.ext || 'mkv';
      recordEpisode(this.options.store, {
        id,
        seriesId: this.request.seriesId,
        name: typeof name === 'string' ? name : '',
        ext: extension,
      });
    }
  }

  /** Leaving to the browse screen, or reloading the player for a rewritten request. */
  private leave(page: 'browse' | 'player'): void {
    if (this.state === 'leaving' || this.state === 'advancing') return;
    const wasIdle = this.state === 'idle';
    this.state = 'leaving';
    this.clearWatchdog();
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    if (page === 'browse' && this.progress && !isLive(this.request) && !isCatchup(this.request)) {
      this.progress.onLeave(this.position, this.duration);
    }
    const { host } = this.options;
    if (wasIdle || !host.hasHost()) {
      this.options.navigate(page);
      return;
    }
    void settleAll([host.invoke('mpv_stop'), host.invoke('pctl_close')]).then(() => this.options.navigate(page));
  }

  private notice(text: string): void {
    const { view } = this.options;
    view.showNotice(text);
    if (this.noticeTimer) clearTimeout(this.noticeTimer);
    this.noticeTimer = setTimeout(() => {
      this.noticeTimer = null;
      view.hideNotice();
      if (this.cover === 'band') this.setCover('none');
    }, NOTICE_MS);
    if (this.cover === 'none') this.setCover('band');
  }

  private setCover(cover: VideoCover): void {
    if (cover === this.cover) return;
    this.cover = cover;
    this.placeVideo();
  }

  private placeVideo(): void {
    if (this.state === 'error' || this.state === 'leaving') return;
    const area = videoRectangle(this.options.view.viewport(), this.cover);
    void this.options.host.invoke('mpv_geometry', area).catch(() => undefined);
  }

  private armWatchdog(delayMs: number): void {
    this.clearWatchdog();
    this.watchdog = setTimeout(() => this.onWatchdog(), delayMs);
  }

  private clearWatchdog(): void {
    if (this.watchdog) clearTimeout(this.watchdog);
    this.watchdog = null;
  }
}
