// Subtitle tracks, the remembered subtitle choice of a show or film, and the global subtitle
// style, as engine property sets.
import type { TrackRecord } from '../host/protocol.generated';
import type { KeyValueStore } from '../store/store';

export interface PropertySet {
  prop: string;
  value: string;
}

export interface StyleChoice {
  label: string;
  value: string;
}

export interface StyleMenu {
  title: string;
  key: string;
  fallback: string;
  choices: readonly StyleChoice[];
  /** The engine properties one choice sets, in order. */
  properties(value: string): PropertySet[];
}

const BACKGROUND_PROPERTIES: Record<string, PropertySet[]> = {
  box: [
    { prop: 'sub-border-style', value: 'background-box' },
    { prop: 'sub-back-color', value: '#000000' },
    { prop: 'sub-shadow-offset', value: '0' },
  ],
  shadow: [
    { prop: 'sub-border-style', value: 'outline-and-shadow' },
    { prop: 'sub-back-color', value: '#00000000' },
    { prop: 'sub-shadow-color', value: '#000000' },
    { prop: 'sub-shadow-offset', value: '3' },
  ],
  none: [
    { prop: 'sub-border-style', value: 'outline-and-shadow' },
    { prop: 'sub-back-color', value: '#00000000' },
    { prop: 'sub-shadow-offset', value: '0' },
  ],
};

/** The style menus in the order they are applied at load: scale, colour, background, position. */
export const STYLE_MENUS: readonly StyleMenu[] = [
  {
    title: 'Text size',
    key: 'sub_scale',
    fallback: '1',
    choices: [
      { label: 'Small', value: '0.7' },
      { label: 'Medium', value: '1' },
      { label: 'Large', value: '1.4' },
      { label: 'Huge', value: '1.8' },
    ],
    properties: (value) => [{ prop: 'sub-scale', value }],
  },
  {
    title: 'Colour',
    key: 'sub_color',
    fallback: '#FFFFFFFF',
    choices: [
      { label: 'White', value: '#FFFFFFFF' },
      { label: 'Yellow', value: '#FFFFFF00' },
      { label: 'Cyan', value: '#FF00FFFF' },
      { label: 'Green', value: '#FF00FF00' },
    ],
    properties: (value) => [{ prop: 'sub-color', value }],
  },
  {
    title: 'Background',
    key: 'sub_bg',
    fallback: 'none',
    choices: [
      { label: 'None', value: 'none' },
      { label: 'Shadow', value: 'shadow' },
      { label: 'Black box', value: 'box' },
    ],
    properties: (value) => BACKGROUND_PROPERTIES[value] ?? BACKGROUND_PROPERTIES.none!,
  },
  {
    title: 'Position',
    key: 'sub_pos',
    fallback: '100',
    choices: [
      { label: 'Bottom', value: '100' },
      { label: 'Middle', value: '50' },
      { label: 'Top', value: '10' },
    ],
    properties: (value) => [{ prop: 'sub-pos', value }],
  },
];

/**
 * The stored value of a style menu. Only the menu's own values reach the engine: the store is
 * shared with other code and synced, so anything else reads as the default.
 */
export function storedStyle(store: KeyValueStore, menu: StyleMenu): string {
  const value = store.get(menu.key);
  return menu.choices.some((choice) => choice.value === value) ? (value as string) : menu.fallback;
}

/** Every property set that puts the stored style on the engine, in application order. */
export function storedStyleProperties(store: KeyValueStore): PropertySet[] {
  return STYLE_MENUS.flatMap((menu) => menu.properties(storedStyle(store, menu)));
}

export const SUBTITLES_OFF = '__off__';

/** Closed captions carried in the video (EIA/CEA-608/708) or tracks titled as captions. */
export function isClosedCaption(track: TrackRecord): boolean {
  const codec = (track.codec ?? '').toLowerCase();
  if (['608', '708', 'eia', 'cea'].some((mark) => codec.includes(mark))) return true;
  const title = (track.title ?? '').toLowerCase();
  return title.includes('caption') || title.includes('sdh') || /\bcc\b/.test(title);
}

export function audioLabel(track: TrackRecord): string {
  return track.title || track.lang || `Track ${track.id}`;
}

export function subtitleLabel(track: TrackRecord): string {
  const label = track.title || track.lang || `Sub ${track.id}`;
  return isClosedCaption(track) && !/cc|caption/i.test(label) ? `${label} [CC]` : label;
}

export interface SubtitleEntry {
  track: TrackRecord;
  /** Position among the subtitle tracks in engine order. */
  index: number;
  label: string;
}

/** Subtitle tracks for the menu: closed captions last, otherwise in engine order. */
export function subtitleEntries(tracks: readonly TrackRecord[]): SubtitleEntry[] {
  const entries = tracks
    .filter((track) => track.type === 'sub')
    .map((track, index) => ({ track, index, label: subtitleLabel(track) }));
  return [
    ...entries.filter((entry) => !isClosedCaption(entry.track)),
    ...entries.filter((entry) => isClosedCaption(entry.track)),
  ];
}

/** Where the subtitle choice is remembered: per show for episodes, per item otherwise. */
export function subtitlePreferenceKey(seriesId: string, streamId: string, isEpisode: boolean): string | null {
  if (isEpisode && seriesId !== '') return `subpref_${seriesId}`;
  if (streamId !== '') return `subpref_v${streamId}`;
  return null;
}

export function subtitlePreferenceValue(track: TrackRecord, index: number): string {
  return `${track.lang ?? ''}|${index}`;
}

/**
 * The track to select for a remembered choice: same language first, else the same position,
 * else the only track there is. None when the choice was "off", a subtitle already plays, or
 * nothing fits.
 */
export function preferredSubtitle(preference: string | null, tracks: readonly TrackRecord[]): TrackRecord | null {
  if (preference === null || preference === SUBTITLES_OFF) return null;
  const subtitles = tracks.filter((track) => track.type === 'sub');
  if (subtitles.length === 0 || subtitles.some((track) => track.selected)) return null;
  const separator = preference.lastIndexOf('|');
  const language = separator >= 0 ? preference.slice(0, separator) : preference;
  const indexText = separator >= 0 ? preference.slice(separator + 1) : '';
  if (language !== '') {
    const byLanguage = subtitles.find((track) => track.lang === language);
    if (byLanguage) return byLanguage;
  }
  const index = /^\d+$/.test(indexText) ? Number(indexText) : -1;
  if (index >= 0 && subtitles[index]) return subtitles[index];
  return subtitles.length === 1 ? subtitles[0]! : null;
}
