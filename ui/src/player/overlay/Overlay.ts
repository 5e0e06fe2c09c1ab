// The controls overlay: bars, seek bar, menus, keyboard and the skip button, drawn in the
// transparent controls window over the video. It drives the engine directly; the player screen
// hears about leaving and episode switches through overlay events.
import type { ChapterRecord } from '../../host/protocol.generated';
import type { GuideListingReply, SeriesInfo } from '../../provider/types';
import type { KeyValueStore } from '../../store/store';
import { AutoHide } from '../autoHide';
import { ChapterSkip, SKIP_LABELS } from '../chapterSkip';
import type { EpisodeSwitch } from '../episodes';
import { FINISHED_SHARE } from '../progressRecords';
import { errorText, settleAll, type HostPort } from '../hostPort';
import { keyAction, VOLUME_STEP, volumeIcon } from '../keyboard';
import { liveStreamNumber, nowPlayingLine } from '../nowPlaying';
import { isCatchup, isEpisode, isLive, readPlayRequest, readVolume, type PlayRequest } from '../playRequest';
import { SPEEDS, speedButtonLabel, speedMenuLabel, storedSpeed } from '../speed';
import { subtitlePreferenceKey } from '../subtitles';
import { AcceleratedSeek, barFraction, clamp, formatTime, seekFlashText, seekTarget } from '../timeline';
import { button, element, setShown } from './dom';
import { EpisodesMenu } from './EpisodesMenu';
import { FeedbackCard } from './FeedbackCard';
import { OrderedTable } from '../../tables/OrderedTable';
import { overlayRowEntries, ROW_ORDER, type OverlayContext } from './overlayTables';
import { menuSection, PopupMenus } from './PopupMenus';
import { SeekBar } from './SeekBar';
import { LiveRewind, liveRewindOn } from './LiveRewind';
import type { CatchupModule } from '../../guide/catchup';
import { TrackMenus } from './TrackMenus';

/** A single click waits this long for a second one before it counts. */
export const SINGLE_CLICK_MS = 280;
export const CHAPTER_PULLS_MS = [800, 2_000, 4_000];
/** A catch-up programme ends this close to its length. */
const PROGRAMME_END_MARGIN_SECONDS = 0.4;

export interface OverlayOptions {
  host: HostPort;
  store: KeyValueStore;
  seriesInfo(seriesId: string): Promise<SeriesInfo>;
  shortGuide(streamId: string): Promise<GuideListingReply>;
  /** Archive menus and addresses (Xtream accounts); live rewind and the guide panel need it. */
  catchup?: CatchupModule;
  now?(): number;
}

export class Overlay {
  readonly root = element('div', 'pctl-root');
  private readonly request: PlayRequest;
  private url: string;
  private itemId: string;
  private title: string;
  private position = 0;
  private duration = 0;
  private paused = false;
  private volume = 1;
  private muted = false;
  private fullscreen = false;
  private speed = 1;
  private leaving = false;
  private pendingClick: ReturnType<typeof setTimeout> | null = null;
  private readonly seekSteps = new AcceleratedSeek();
  private readonly skip = new ChapterSkip();
  private readonly menus: PopupMenus;
  private readonly autoHide: AutoHide;

  private readonly titleText = element('span', 'pctl-title');
  private readonly nowPlaying = element('span', 'pctl-now');
  private readonly playButton = button('pctl-icon pctl-play', '⏸', 'Play / pause');
  private readonly muteButton = button('pctl-icon pctl-mute', '🔊', 'Mute');
  private readonly volumeSlider = element('input', 'pctl-volume');
  private readonly readout = element('span', 'pctl-time');
  private readonly speedButton = button('pctl-button pctl-speed', '1×', 'Playback speed');
  private readonly speedMenu = element('div', 'pctl-menu-speed');
  // Drawn by the style sheet: the usual fullscreen glyph is missing from many fonts.
  private readonly fullscreenButton = button('pctl-icon pctl-fullscreen', '', 'Fullscreen');
  private readonly skipButton = button('pctl-skip', '');
  private readonly centreFlash = element('div', 'pctl-flash');
  private readonly seekBar: SeekBar;
  private readonly tracks: TrackMenus;
  private readonly episodes: EpisodesMenu | null;
  private readonly feedback: FeedbackCard;
  private readonly goLiveButton = button('pctl-button pctl-golive', '◉ Go Live');
  private readonly rewind: LiveRewind | null;

  constructor(private readonly options: OverlayOptions) {
    this.request = readPlayRequest(options.store);
    this.url = this.request.url;
    this.itemId = this.request.id;
    this.title = this.request.name;
    this.menus = new PopupMenus(this.root);
    this.autoHide = new AutoHide(
      (visible) => this.root.classList.toggle('pctl-idle', !visible),
      () => this.menus.isOpen(),
    );
    this.seekBar = new SeekBar({
      seekable: () => this.seekable(),
      timeAt: (fraction) => (this.rewind ? this.rewind.tipAt(fraction) : formatTime(fraction * this.duration)),
      seek: (fraction) => (this.rewind ? this.rewind.seekFraction(fraction) : this.seekTo(fraction * this.duration)),
    });
    this.rewind =
      liveRewindOn(this.request) && this.request.id !== '' && (options.catchup || this.request.catchup)
        ? new LiveRewind({
            request: this.request,
            catchup: options.catchup ?? null,
            host: options.host,
            store: options.store,
            seekBar: this.seekBar,
            readout: this.readout,
            goLiveButton: this.goLiveButton,
            log: (text) => this.log(text),
            now: options.now,
          })
        : null;
    this.tracks = new TrackMenus({
      host: options.host,
      store: options.store,
      menus: this.menus,
      preferenceKey: () => subtitlePreferenceKey(this.request.seriesId, this.itemId, isEpisode(this.request)),
      log: (text) => this.log(text),
    });
    this.episodes = isEpisode(this.request)
      ? new EpisodesMenu({
          store: options.store,
          menus: this.menus,
          seriesId: this.request.seriesId,
          seriesInfo: options.seriesInfo,
          current: () => ({ url: this.url, id: this.itemId }),
          switchTo: (next) => this.switchEpisode(next),
          noNextEpisode: () => this.flashCentre('⏹'),
        })
      : null;
    this.feedback = new FeedbackCard(this.root, options.store);
    this.build();
  }

  /** Runs once, after the page has put the root into the document. */
  start(): void {
    const { host } = this.options;
    host.listen('mpv-time', (payload) => this.onTime(payload));
    host.listen('mpv-tracks', (tracks) => this.tracks.onTracksEvent(tracks));
    host.listen('mpv-mouse', () => this.autoHide.show());

    const setting = readVolume(this.options.store);
    this.volume = setting.volume;
    this.muted = setting.muted;
    this.paintVolume();
    this.sendVolume();

    this.tracks.start();
    if (!isLive(this.request)) {
      this.speed = storedSpeed(this.options.store);
      this.paintSpeed();
      if (this.speed !== 1) this.setEngine('speed', String(this.speed));
    }
    if (isLive(this.request)) void this.loadNowPlaying();
    if (this.rewind) void this.rewind.start();
    if (isEpisode(this.request)) this.pullChapters();
    this.autoHide.show();
  }

  private build(): void {
    const live = isLive(this.request);
    const series = this.episodes !== null;

    const back = button('pctl-icon pctl-back', '←', 'Back');
    back.addEventListener('click', () => void this.back());
    this.titleText.textContent = this.title;
    const top = element('div', 'pctl-top');
    top.append(back, this.titleText);
    if (live) top.append(this.nowPlaying);
    if (this.episodes) top.append(this.episodes.nextButton);

    this.playButton.addEventListener('click', () => this.togglePause());
    this.muteButton.addEventListener('click', () => this.toggleMute());
    this.volumeSlider.type = 'range';
    this.volumeSlider.min = '0';
    this.volumeSlider.max = '1';
    this.volumeSlider.step = '0.01';
    this.volumeSlider.addEventListener('input', () => this.setVolume(Number(this.volumeSlider.value)));
    this.fullscreenButton.addEventListener('click', () => void this.toggleFullscreen());
    this.skipButton.hidden = true;
    this.skipButton.addEventListener('click', () => this.pressSkip());

    if (!live) this.menus.register(this.speedButton, this.speedMenu);
    const entries = new OrderedTable<{ id: string; order: number; element: HTMLElement | null }>([
      { id: 'play', order: ROW_ORDER.play, element: this.playButton },
      { id: 'mute', order: ROW_ORDER.mute, element: this.muteButton },
      { id: 'volume', order: ROW_ORDER.volume, element: this.volumeSlider },
      { id: 'readout', order: ROW_ORDER.readout, element: this.readout },
      { id: 'go-live', order: ROW_ORDER.readout + 1, element: this.rewind ? this.goLiveButton : null },
      { id: 'gap', order: ROW_ORDER.gap, element: element('span', 'pctl-gap') },
      { id: 'episodes', order: ROW_ORDER.episodes, element: this.episodes?.button ?? null },
      { id: 'audio', order: ROW_ORDER.audio, element: this.tracks.audioButton },
      { id: 'subtitles', order: ROW_ORDER.subtitles, element: this.tracks.subtitleButton },
      { id: 'speed', order: ROW_ORDER.speed, element: live ? null : this.speedButton },
      { id: 'fullscreen', order: ROW_ORDER.fullscreen, element: this.fullscreenButton },
    ]);
    const context = this.context();
    for (const entry of overlayRowEntries())
      entries.add({ id: `registered-${entry.id}`, order: entry.order, element: entry.create(context) });
    const row = element('div', 'pctl-row');
    for (const entry of entries.list()) if (entry.element) row.append(entry.element);

    const skipRow = element('div', 'pctl-skip-row');
    skipRow.append(this.skipButton);
    const bottom = element('div', 'pctl-bottom');
    bottom.append(skipRow, this.seekBar.element, row);
    this.seekBar.setShown(false);
    setShown(this.readout, false);

    this.root.classList.toggle('pctl-series', series);
    this.root.prepend(top, this.centreFlash, bottom);
    this.root.addEventListener('pointermove', () => this.autoHide.show());
    this.root.addEventListener('click', (event) => this.onClick(event));
    this.root.addEventListener('dblclick', (event) => this.onDoubleClick(event));
    document.addEventListener('keydown', (event) => this.onKeyDown(event));
    document.addEventListener('keyup', (event) => {
      if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') this.seekSteps.release();
    });
  }

  /** What registered bottom-row entries may use of this overlay. */
  private context(): OverlayContext {
    return {
      request: this.request,
      host: this.options.host,
      store: this.options.store,
      menus: this.menus,
      root: this.root,
      log: (text) => this.log(text),
      flashCentre: (symbol) => this.flashCentre(symbol),
      catchup: this.options.catchup ?? null,
      relaunch: () => this.relaunch(),
      shortGuide: (streamId) => this.guideForContext(streamId),
      redrawSubtitleMenu: () => this.tracks.redraw(),
    };
  }

  /** Leaves fullscreen, stops the engine and has the player screen start the stored request. */
  private relaunch(): Promise<void> {
    return this.leave('pctl:relaunch');
  }

  private log(text: string): void {
    this.options.host.log(`[pctl] ${text}`);
  }

  private setEngine(prop: string, value: string): void {
    void this.options.host.invoke('mpv_set', { prop, value }).catch(() => undefined);
  }

  private seekable(): boolean {
    if (this.rewind) return this.rewind.seekable;
    return !isLive(this.request) && this.duration > 0;
  }

  private onTime(payload: { pos?: unknown; dur?: unknown; paused?: unknown } | null): void {
    let position = typeof payload?.pos === 'number' && Number.isFinite(payload.pos) ? payload.pos : 0;
    let duration = typeof payload?.dur === 'number' && Number.isFinite(payload.dur) ? payload.dur : 0;
    this.paused = payload?.paused === true;
    this.playButton.textContent = this.paused ? '▶' : '⏸';
    if (this.rewind) {
      this.rewind.onTime(position);
      return;
    }

    if (isCatchup(this.request) && this.request.catchupSeconds > 0) {
      duration = this.request.catchupSeconds;
      if (position >= duration - PROGRAMME_END_MARGIN_SECONDS) {
        position = duration;
        if (!this.paused) {
          this.paused = true;
          this.setEngine('pause', 'yes');
          this.seekBar.flash('End of programme');
        }
      }
    }
    this.position = position;
    this.duration = duration;

    const shown = this.seekable();
    this.seekBar.setShown(shown);
    setShown(this.readout, shown);
    if (shown && !this.seekBar.scrubbing) this.paintPosition();

    if (isEpisode(this.request)) {
      this.onSkipTime();
      if (duration > 0 && position >= FINISHED_SHARE * duration) this.feedback.offer(this.request.seriesId, this.title);
    }
  }

  private paintPosition(): void {
    this.seekBar.paint(barFraction(this.position, this.duration));
    this.readout.textContent = `${formatTime(this.position)} / ${formatTime(this.duration)}`;
  }

  private seekTo(seconds: number): void {
    if (!this.seekable()) return;
    const target = seekTarget(seconds, this.duration);
    void this.options.host.invoke('mpv_seek', { pos: target }).catch(() => undefined);
    this.position = target;
    this.paintPosition();
  }

  private stepSeek(direction: 1 | -1): void {
    if (this.rewind) {
      this.rewind.step(direction);
      this.autoHide.show();
      return;
    }
    if (!this.seekable()) return;
    const now = this.options.now?.() ?? Date.now();
    const step = this.seekSteps.step(direction, now);
    this.seekTo(this.position + direction * step);
    this.seekBar.flash(seekFlashText(direction, step));
    this.autoHide.show();
  }

  private togglePause(): void {
    this.paused = !this.paused;
    this.setEngine('pause', this.paused ? 'yes' : 'no');
    this.playButton.textContent = this.paused ? '▶' : '⏸';
    this.flashCentre(this.paused ? '⏸' : '▶');
  }

  private flashCentre(symbol: string): void {
    this.centreFlash.textContent = symbol;
    this.centreFlash.classList.remove('pctl-flash-run');
    // Restarting the animation needs a style flush between removing and adding the class.
    void this.centreFlash.offsetWidth;
    this.centreFlash.classList.add('pctl-flash-run');
  }

  private setVolume(level: number): void {
    this.volume = clamp(Number.isFinite(level) ? level : 1, 0, 1);
    this.muted = this.volume === 0;
    this.options.store.set('player_volume', String(this.volume));
    this.options.store.set('player_muted', this.muted ? '1' : '0');
    this.sendVolume();
    this.paintVolume();
  }

  /** The mute toggle is not stored. Unmuting also sends the volume: muted loads set it to 0. */
  private toggleMute(): void {
    this.muted = !this.muted;
    this.sendVolume();
    this.paintVolume();
  }

  private sendVolume(): void {
    this.setEngine('volume', String(this.muted ? 0 : Math.round(this.volume * 100)));
    this.setEngine('mute', this.muted ? 'yes' : 'no');
  }

  private paintVolume(): void {
    const level = this.muted ? 0 : this.volume;
    this.volumeSlider.value = String(level);
    this.muteButton.textContent = volumeIcon(level);
  }

  private paintSpeed(): void {
    this.speedButton.textContent = speedButtonLabel(this.speed);
    this.speedButton.classList.toggle('lit', this.speed !== 1);
    this.speedMenu.replaceChildren(
      menuSection(
        'Playback speed',
        SPEEDS.map((speed) => ({
          label: speedMenuLabel(speed),
          ticked: speed === this.speed,
          choose: () => this.chooseSpeed(speed),
        })),
      ),
    );
  }

  private chooseSpeed(speed: number): void {
    this.speed = speed;
    this.setEngine('speed', String(speed));
    this.options.store.set('player_speed', String(speed));
    this.paintSpeed();
    this.menus.closeAll();
  }

  private async toggleFullscreen(): Promise<void> {
    try {
      this.fullscreen = await this.options.host.invoke('pctl_fullscreen');
    } catch (error) {
      this.log(`fullscreen failed: ${errorText(error)}`);
    }
  }

  private back(): Promise<void> {
    return this.leave('pctl:back');
  }

  /** Once per overlay: leaves fullscreen, stops the engine, then tells the player screen `event`. */
  private async leave(event: 'pctl:back' | 'pctl:relaunch'): Promise<void> {
    if (this.leaving) return;
    this.leaving = true;
    const { host } = this.options;
    if (this.fullscreen) {
      this.fullscreen = false;
      await settleAll([host.invoke('pctl_fullscreen')]);
    }
    await settleAll([host.invoke('mpv_stop')]);
    await host.emit(event, null);
  }

  private onKeyDown(event: KeyboardEvent): void {
    const action = keyAction(event);
    if (!action) return;
    event.preventDefault();
    switch (action) {
      case 'toggle-pause':
        if (!event.repeat) this.togglePause();
        break;
      case 'fullscreen':
        if (!event.repeat) void this.toggleFullscreen();
        break;
      case 'mute':
        if (!event.repeat) this.toggleMute();
        break;
      case 'escape':
        if (this.menus.isOpen()) this.menus.closeAll();
        else if (this.fullscreen) void this.toggleFullscreen();
        else void this.back();
        break;
      case 'seek-forward':
        this.stepSeek(1);
        break;
      case 'seek-back':
        this.stepSeek(-1);
        break;
      case 'volume-up':
      case 'volume-down':
        this.setVolume(
          Math.round(((this.muted ? 0 : this.volume) + (action === 'volume-up' ? VOLUME_STEP : -VOLUME_STEP)) * 100) /
            100,
        );
        break;
    }
  }

  /** Controls, menus and the seek bar handle their own clicks. */
  private isControl(target: EventTarget | null): boolean {
    if (!(target instanceof Element)) return false;
    return (
      this.menus.contains(target) ||
      this.seekBar.element.contains(target) ||
      target.closest('button, input, label, .pctl-feedback') !== null
    );
  }

  private inMiddleBand(event: MouseEvent): boolean {
    const top = this.root.querySelector('.pctl-top')?.getBoundingClientRect();
    const bottom = this.root.querySelector('.pctl-bottom')?.getBoundingClientRect();
    return (!top || event.clientY > top.bottom) && (!bottom || event.clientY < bottom.top);
  }

  private onClick(event: MouseEvent): void {
    if (this.isControl(event.target)) return;
    if (this.menus.isOpen()) {
      // A click that dismisses a menu is not also a click on the video.
      this.menus.closeAll();
      return;
    }
    if (this.pendingClick) {
      clearTimeout(this.pendingClick);
      this.pendingClick = null;
      return;
    }
    if (!this.inMiddleBand(event)) return;
    this.pendingClick = setTimeout(() => {
      this.pendingClick = null;
      this.togglePause();
    }, SINGLE_CLICK_MS);
  }

  private onDoubleClick(event: MouseEvent): void {
    if (this.isControl(event.target)) return;
    if (this.pendingClick) clearTimeout(this.pendingClick);
    this.pendingClick = null;
    void this.toggleFullscreen();
  }

  /** The short guide, asked only of a provider with a web address. */
  private async guideForContext(streamId: string): Promise<GuideListingReply> {
    if (!/^https?:\/\//i.test(this.options.store.get('iptv_url') ?? '')) return {};
    return this.options.shortGuide(streamId);
  }

  private async loadNowPlaying(): Promise<void> {
    const number = liveStreamNumber(this.url);
    if (!number || !/^https?:\/\//i.test(this.options.store.get('iptv_url') ?? '')) return;
    try {
      this.nowPlaying.textContent = nowPlayingLine(await this.options.shortGuide(number));
    } catch {
      this.nowPlaying.textContent = '';
    }
  }

  private pullChapters(): void {
    for (const delay of CHAPTER_PULLS_MS) {
      setTimeout(() => {
        this.options.host.invoke('mpv_chapters').then(
          (chapters: ChapterRecord[]) => this.skip.setChapters(Array.isArray(chapters) ? chapters : []),
          () => undefined,
        );
      }, delay);
    }
  }

  private onSkipTime(): void {
    const autoSkip = this.options.store.get('iptv_autoskip') === '1';
    const decision = this.skip.onTime(this.position, this.duration, autoSkip);
    switch (decision.action) {
      case 'seek':
        this.skipButton.hidden = true;
        this.seekTo(decision.target);
        break;
      case 'show':
        this.skipButton.textContent = SKIP_LABELS[decision.kind];
        this.skipButton.hidden = false;
        break;
      case 'hide':
        this.skipButton.hidden = true;
        break;
      case 'none':
        break;
    }
  }

  private pressSkip(): void {
    const target = this.skip.press(this.position, this.duration);
    this.skipButton.hidden = true;
    if (target !== null) this.seekTo(target);
  }

  /**
   * Plays another episode in place. The player screen hears of the switch before the engine
   * loads it, so no time event of the old episode can land in the new episode's records.
   */
  private switchEpisode(next: EpisodeSwitch): void {
    const { host, store } = this.options;
    store.set('stream_url', next.url);
    store.set('stream_name', next.name);
    store.set('stream_id', next.id);
    store.set('stream_ext', next.ext);
    this.url = next.url;
    this.itemId = next.id;
    this.title = next.name;
    this.titleText.textContent = next.name;
    this.position = 0;
    this.duration = 0;
    this.tracks.onFileSwitch();
    this.menus.closeAll();
    this.episodes?.markStale();
    this.skip.reset();
    this.skipButton.hidden = true;
    void host
      .emit('pctl:switchep', { url: next.url, name: next.name, id: next.id, ext: next.ext })
      .catch(() => undefined)
      .then(() => host.invoke('mpv_load', { url: next.url, startAt: 0 }))
      // The episode before may have ended, and the engine stays paused at an end.
      .then(() => host.invoke('mpv_set', { prop: 'pause', value: 'no' }))
      .catch((error: unknown) => this.log(`episode load failed: ${errorText(error)}`));
    this.pullChapters();
  }
}
