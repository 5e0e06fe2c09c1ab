// Live rewind: on a live archive channel the seek bar spans the programme now airing; the viewer
// drags or steps back into it (an archive stream starting exactly there is loaded in place) and
// returns to live with "◉ Go Live", a seek near now, or by catching up. A playlist channel with
// its own archive rule has no provider table behind it: its span is the fallback window and its
// archive addresses come from the rule. Overlay thread only.
import type { CatchupModule } from '../../guide/catchup';
import { secondsOf, strToUtc, timeOfDay } from '../../guide/programmes';
import { catchupAddress } from '../../provider/m3uCatchup';
import { isRecord } from '../../provider/types';
import type { KeyValueStore } from '../../store/store';
import { errorText, type HostPort } from '../hostPort';
import { loadOptions, type PlayRequest } from '../playRequest';
import { clamp, formatTime } from '../timeline';
import type { SeekBar } from './SeekBar';

const FALLBACK_WINDOW_SECONDS = 7_200;
const MINIMUM_TOTAL_SECONDS = 60;
const CATCH_UP_SECONDS = 6;
const LIVE_SEEK_SECONDS = 10;
const LIVE_TIP_SECONDS = 8;
const REFRESH_LATE_SECONDS = 2;
const MINIMUM_STEP_SECONDS = 15;
const STEP_SHARE = 0.03;
const EXTRA_MINUTES = 10;

/** Live rewind applies to a live request on an archive channel with rewind asked for. */
export function liveRewindOn(request: PlayRequest): boolean {
  return request.section === 'live' && request.dvr && request.archive;
}

export interface ProgrammeBounds {
  start: number;
  stop: number;
}

/** The programme of a listing reply on at `now` (UTC seconds), or null. */
export function currentProgramme(reply: unknown, offsetSeconds: number, now: number): ProgrammeBounds | null {
  const rows = isRecord(reply) && Array.isArray(reply.epg_listings) ? reply.epg_listings : [];
  for (const row of rows) {
    if (!isRecord(row)) continue;
    const start = strToUtc(row.start, offsetSeconds) || secondsOf(row.start_timestamp);
    const stop = strToUtc(row.end ?? row.stop, offsetSeconds) || secondsOf(row.stop_timestamp);
    if (start > 0 && stop > start && start <= now && stop > now) return { start, stop };
  }
  return null;
}

/** The Right / Left step: 3 % of the span to the nearest second, at least 15 s. */
export function rewindStep(totalSeconds: number): number {
  return Math.max(MINIMUM_STEP_SECONDS, Math.round(totalSeconds * STEP_SHARE));
}

/** Minutes of archive asked for a point `behindSeconds` ago: enough to reach now, and 10 more. */
export function archiveMinutes(behindSeconds: number): number {
  return Math.ceil(behindSeconds / 60) + EXTRA_MINUTES;
}

export interface LiveRewindOptions {
  request: PlayRequest;
  /** The provider's catch-up; null when the request carries its own archive rule. */
  catchup: CatchupModule | null;
  host: HostPort;
  store: KeyValueStore;
  seekBar: SeekBar;
  readout: HTMLElement;
  goLiveButton: HTMLButtonElement;
  log(text: string): void;
  now?(): number;
}

export class LiveRewind {
  private atLiveEdge = true;
  private programmeStart = 0;
  private programmeStop = 0;
  private offset = 0;
  private rewoundStart = 0;
  private refreshing = false;
  private position = 0;

  constructor(private readonly options: LiveRewindOptions) {
    options.goLiveButton.hidden = true;
    options.goLiveButton.addEventListener('click', () => this.goLive());
  }

  private now(): number {
    return Math.floor((this.options.now?.() ?? Date.now()) / 1000);
  }

  private get total(): number {
    return Math.max(MINIMUM_TOTAL_SECONDS, this.now() - this.programmeStart);
  }

  private get viewingTime(): number {
    return this.atLiveEdge ? this.now() : this.rewoundStart + this.position;
  }

  get seekable(): boolean {
    return this.programmeStart > 0;
  }

  /** Learns the server offset and the programme now airing. */
  async start(): Promise<void> {
    const { catchup, request, log } = this.options;
    this.options.seekBar.setShown(true);
    if (request.catchup || !catchup) {
      this.setProgramme(null);
      this.render();
      return;
    }
    try {
      this.offset = await catchup.tzOffset();
      log(`dvr tz=${this.offset}`);
      const reply = await catchup.listing(request.id);
      this.setProgramme(currentProgramme(reply, this.offset, this.now()));
    } catch {
      this.setProgramme(null);
    }
    this.render();
  }

  private setProgramme(programme: ProgrammeBounds | null): void {
    const now = this.now();
    if (programme) {
      this.programmeStart = programme.start;
      this.programmeStop = programme.stop;
    } else {
      const days = Number(this.options.store.get('stream_arch_dur'));
      const retention = Number.isFinite(days) && days > 0 ? days * 86_400 : FALLBACK_WINDOW_SECONDS;
      this.programmeStart = now - Math.min(FALLBACK_WINDOW_SECONDS, retention);
      this.programmeStop = 0;
    }
    if (!this.atLiveEdge && this.rewoundStart === 0) this.rewoundStart = this.programmeStart;
    this.options.log(
      `dvr prog start=${this.programmeStart} stop=${this.programmeStop} now=${now} total=${now - this.programmeStart} (${programme ? 'current' : 'fallback'})`,
    );
  }

  private refreshIfDue(): void {
    const { catchup } = this.options;
    if (
      !catchup ||
      this.refreshing ||
      this.programmeStop <= 0 ||
      this.now() - this.programmeStop <= REFRESH_LATE_SECONDS
    )
      return;
    this.refreshing = true;
    void catchup
      .listing(this.options.request.id)
      .then((reply) => {
        const programme = currentProgramme(reply, this.offset, this.now());
        if (programme) {
          this.programmeStart = programme.start;
          this.programmeStop = programme.stop;
        }
      })
      .catch(() => undefined)
      .finally(() => (this.refreshing = false));
  }

  /** An engine time event (replaces the ordinary bar). */
  onTime(position: number): void {
    this.position = position;
    if (!this.options.seekBar.scrubbing) this.render();
  }

  render(): void {
    const { seekBar, readout, goLiveButton } = this.options;
    seekBar.setShown(true);
    readout.hidden = false;
    if (this.programmeStart === 0) {
      readout.textContent = this.atLiveEdge ? '🔴 LIVE' : '…';
      return;
    }
    this.refreshIfDue();
    const now = this.now();
    const viewing = this.viewingTime;
    if (!this.atLiveEdge && viewing >= now - CATCH_UP_SECONDS) {
      this.goLive();
      return;
    }
    seekBar.paint(this.atLiveEdge ? 1 : clamp((viewing - this.programmeStart) / this.total, 0, 1));
    readout.textContent = this.atLiveEdge
      ? `${timeOfDay(now * 1000)}  🔴 LIVE`
      : `${timeOfDay(viewing * 1000)}  ·  −${formatTime(now - viewing)}`;
    goLiveButton.hidden = this.atLiveEdge;
    goLiveButton.textContent = '◉ Go Live';
  }

  /** Tooltip over the bar at a fraction. */
  tipAt(fraction: number): string {
    const point = this.programmeStart + fraction * this.total;
    const behind = this.now() - point;
    return behind < LIVE_TIP_SECONDS ? '● LIVE' : `−${formatTime(behind)}  ${timeOfDay(point * 1000)}`;
  }

  seekFraction(fraction: number): void {
    this.seekTo(this.programmeStart + fraction * this.total);
  }

  /** Right / Left keys: no acceleration here. */
  step(direction: 1 | -1): void {
    if (!this.seekable) return;
    this.seekTo(this.viewingTime + direction * rewindStep(this.total));
  }

  seekTo(target: number): void {
    const { log } = this.options;
    if (this.programmeStart === 0) {
      log('dvr seek ignored: no progStart');
      return;
    }
    const now = this.now();
    const time = clamp(target, this.programmeStart, now);
    const live = time >= now - LIVE_SEEK_SECONDS;
    log(`dvr seekTo vt=${Math.floor(time)} behind=${Math.floor(now - time)}${live ? ' LIVE' : ' load'}`);
    if (live) this.goLive();
    else void this.loadArchive(time);
  }

  /** The channel's live address: the request's own for a playlist channel, else the provider's. */
  private liveAddress(): string {
    const { catchup, request, store } = this.options;
    if (request.catchup) return request.url;
    return request.id !== '' && catchup ? catchup.liveUrl(request.id) : (store.get('ts_live_url') ?? '');
  }

  private async archiveAddress(time: number, minutes: number): Promise<string> {
    const { catchup, request } = this.options;
    if (request.catchup) {
      const start = Math.floor(time);
      const times = { startSeconds: start, endSeconds: start + minutes * 60, nowSeconds: this.now() };
      const url = catchupAddress(request.catchup, request.url, times);
      if (url === null) throw new Error('no archive address');
      return url;
    }
    if (!catchup) throw new Error('no catch-up');
    return catchup.urlFor(request.id, time, minutes);
  }

  private async loadArchive(time: number): Promise<void> {
    const { request, host, store, seekBar, log } = this.options;
    const behind = this.now() - time;
    const minutes = archiveMinutes(behind);
    seekBar.flash(`−${formatTime(behind)}`);
    try {
      const url = await this.archiveAddress(time, minutes);
      this.rewoundStart = Math.floor(time);
      this.atLiveEdge = false;
      this.position = 0;
      log(`dvr load catchup at vt=${this.rewoundStart} dur=${minutes} url=${url}`);
      store.set('ts_live_url', this.liveAddress());
      // A playlist channel's archive is served like its live stream: same request headers.
      await host.invoke('mpv_load', { url, startAt: 0, ...loadOptions(request) });
      this.render();
    } catch (error) {
      log(`dvr load err ${errorText(error)}`);
    }
  }

  goLive(): void {
    const { request, host, seekBar, goLiveButton } = this.options;
    const live = this.liveAddress();
    if (live === '') return;
    this.atLiveEdge = true;
    this.rewoundStart = 0;
    this.position = 0;
    void host.invoke('mpv_load', { url: live, startAt: 0, ...loadOptions(request) }).catch(() => undefined);
    goLiveButton.hidden = true;
    seekBar.flash('● Live');
  }
}
