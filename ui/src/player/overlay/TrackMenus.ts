// The Audio and "Subtitles / CC" menus: track lists from the engine, the remembered subtitle
// choice, and the subtitle style settings.
import type { TrackRecord } from '../../host/protocol.generated';
import type { KeyValueStore } from '../../store/store';
import { errorText, type HostPort } from '../hostPort';
import {
  STYLE_MENUS,
  SUBTITLES_OFF,
  audioLabel,
  preferredSubtitle,
  storedStyle,
  storedStyleProperties,
  subtitleEntries,
  subtitlePreferenceValue,
  type PropertySet,
} from '../subtitles';
import { OrderedTable } from '../../tables/OrderedTable';
import { button, element } from './dom';
import { SUBTITLE_MENU_ORDER, subtitleMenuSections } from './overlayTables';
import { menuSection, type MenuEntry, type PopupMenus } from './PopupMenus';

/** Pulls of the track list after the overlay loads, and after an in-place switch. */
export const LOAD_PULLS_MS = [150, 500, 1_100, 2_000, 3_200, 5_000];
export const SWITCH_PULLS_MS = [300, 900, 2_200];
/** Pulls after the engine reported an empty list (a file is being switched). */
export const EMPTY_LIST_PULLS_MS = [400, 1_000, 2_500];

export interface TrackMenusOptions {
  host: HostPort;
  store: KeyValueStore;
  menus: PopupMenus;
  /** Where the subtitle choice is remembered; null when it is not. */
  preferenceKey(): string | null;
  /** "[pctl] " lines. */
  log(text: string): void;
}

export class TrackMenus {
  readonly audioButton = button('pctl-button pctl-audio', '🎵 Audio');
  readonly subtitleButton = button('pctl-button pctl-cc', 'CC');
  private readonly audioMenu = element('div', 'pctl-menu-audio');
  private readonly subtitleMenu = element('div', 'pctl-menu-subtitles');
  private tracks: TrackRecord[] = [];
  private ready = false;
  private audioChosen = false;
  private pullTimers: Array<ReturnType<typeof setTimeout>> = [];

  constructor(private readonly options: TrackMenusOptions) {
    options.menus.register(this.audioButton, this.audioMenu);
    options.menus.register(this.subtitleButton, this.subtitleMenu);
    this.render();
  }

  get tracksReady(): boolean {
    return this.ready;
  }

  /** At load: puts the stored subtitle style on the engine and starts pulling tracks. */
  start(): void {
    void this.applyProperties(storedStyleProperties(this.options.store));
    this.schedulePulls(LOAD_PULLS_MS);
  }

  /** Draws the menus again, with the current state of registered sections. */
  redraw(): void {
    this.render();
  }

  /** A new file is being loaded in place. */
  onFileSwitch(): void {
    this.ready = false;
    this.schedulePulls(SWITCH_PULLS_MS);
  }

  /** The engine's track list event. */
  onTracksEvent(tracks: unknown): void {
    const list = validTracks(tracks);
    if (list.length === 0) {
      this.ready = false;
      this.schedulePulls(EMPTY_LIST_PULLS_MS);
    } else {
      this.ready = true;
    }
    this.rebuild(list);
  }

  private schedulePulls(delays: readonly number[]): void {
    for (const delay of delays) this.pullTimers.push(setTimeout(() => void this.pull(), delay));
  }

  private async pull(): Promise<void> {
    if (this.ready) return;
    let tracks: TrackRecord[];
    try {
      tracks = validTracks(await this.options.host.invoke('mpv_tracks'));
    } catch {
      return;
    }
    if (tracks.length === 0) return;
    if (tracks.some((track) => track.type === 'audio' || track.type === 'sub')) this.ready = true;
    this.rebuild(tracks);
  }

  private rebuild(tracks: TrackRecord[]): void {
    this.tracks = tracks.map((track) => ({ ...track }));
    this.restorePreference();
    this.render();
  }

  private restorePreference(): void {
    const key = this.options.preferenceKey();
    const track = preferredSubtitle(key ? this.options.store.get(key) : null, this.tracks);
    if (!track) return;
    void this.options.host.invoke('mpv_set', { prop: 'sid', value: String(track.id) }).catch(() => undefined);
    this.markSelected('sub', track.id);
  }

  private markSelected(type: 'audio' | 'sub', id: number | null): void {
    for (const track of this.tracks) if (track.type === type) track.selected = track.id === id;
  }

  private render(): void {
    const audio = this.tracks.filter((track) => track.type === 'audio');
    const audioEntries: MenuEntry[] =
      audio.length >= 2
        ? audio.map((track) => ({
            label: audioLabel(track),
            ticked: track.selected,
            choose: () => this.chooseAudio(track),
          }))
        : [];
    this.audioMenu.replaceChildren(menuSection('Audio track', audioEntries));
    this.audioButton.classList.toggle('lit', this.audioChosen);

    const subtitles = subtitleEntries(this.tracks);
    const subtitleEntriesList: MenuEntry[] = [
      { label: 'Off', ticked: !subtitles.some((entry) => entry.track.selected), choose: () => this.chooseOff() },
      ...subtitles.map((entry) => ({
        label: entry.label,
        ticked: entry.track.selected,
        choose: () => this.chooseSubtitle(entry.track, entry.index),
      })),
    ];
    const sections = new OrderedTable<{ id: string; order: number; element: HTMLElement | null }>([
      { id: 'tracks', order: SUBTITLE_MENU_ORDER.tracks, element: menuSection('Subtitle track', subtitleEntriesList) },
      ...STYLE_MENUS.map((menu, index) => {
        const current = storedStyle(this.options.store, menu);
        return {
          id: `style-${menu.key}`,
          order: SUBTITLE_MENU_ORDER.styles + index,
          element: menuSection(
            menu.title,
            menu.choices.map((choice) => ({
              label: choice.label,
              ticked: choice.value === current,
              choose: () => this.chooseStyle(menu.key, choice.value),
            })),
          ),
        };
      }),
    ]);
    const context = {
      host: this.options.host,
      store: this.options.store,
      log: (text: string) => this.options.log(text),
      redraw: () => this.render(),
    };
    for (const section of subtitleMenuSections())
      sections.add({ id: `registered-${section.id}`, order: section.order, element: section.build(context) });
    this.subtitleMenu.replaceChildren(
      ...sections
        .list()
        .map((section) => section.element)
        .filter((element): element is HTMLElement => element !== null),
    );
    this.subtitleButton.classList.toggle(
      'lit',
      subtitles.some((entry) => entry.track.selected),
    );
  }

  private chooseAudio(track: TrackRecord): void {
    void this.options.host.invoke('mpv_set', { prop: 'aid', value: String(track.id) }).catch(() => undefined);
    this.audioChosen = true;
    this.markSelected('audio', track.id);
    this.render();
    this.options.menus.closeAll();
  }

  private chooseOff(): void {
    void this.options.host.invoke('mpv_set', { prop: 'sid', value: 'no' }).catch(() => undefined);
    const key = this.options.preferenceKey();
    if (key) this.options.store.set(key, SUBTITLES_OFF);
    this.markSelected('sub', null);
    this.render();
  }

  private chooseSubtitle(track: TrackRecord, index: number): void {
    void this.options.host.invoke('mpv_set', { prop: 'sid', value: String(track.id) }).catch(() => undefined);
    const key = this.options.preferenceKey();
    if (key) this.options.store.set(key, subtitlePreferenceValue(track, index));
    this.markSelected('sub', track.id);
    this.render();
  }

  private chooseStyle(key: string, value: string): void {
    const menu = STYLE_MENUS.find((candidate) => candidate.key === key);
    if (!menu) return;
    this.options.store.set(key, value);
    void this.applyProperties(menu.properties(value));
    this.render();
  }

  /** Sets each property in order; every outcome is logged, a refusal stops nothing. */
  private async applyProperties(properties: readonly PropertySet[]): Promise<void> {
    for (const { prop, value } of properties) {
      try {
        await this.options.host.invoke('mpv_set', { prop, value });
        this.options.log(`subset OK ${prop}=${value}`);
      } catch (error) {
        this.options.log(`subset FAIL ${prop}=${value} :: ${errorText(error)}`);
      }
    }
  }
}

/** Track records as the host sends them; anything malformed is left out. */
export function validTracks(value: unknown): TrackRecord[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (track): track is TrackRecord =>
      !!track && typeof track === 'object' && typeof track.type === 'string' && typeof track.id === 'number',
  );
}
