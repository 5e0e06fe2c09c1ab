// Live captions: the choices the panel offers, the priming text, and which text a caption event
// shows. Pure functions and tables; the overlay's LiveCaptions drives the host with them.
import { isRecord, type GuideListingReply } from '../provider/types';
import { decodeGuideText } from './nowPlaying';

export interface Choice {
  code: string;
  label: string;
}

/** The panel's "Off" entry; not a target. */
export const OFF = 'off';

export const TARGETS: readonly Choice[] = [
  { code: OFF, label: 'Off' },
  { code: '', label: 'Transcribe only (no translation)' },
  { code: 'en', label: 'English' },
  { code: 'sv', label: 'Swedish' },
  { code: 'da', label: 'Danish' },
  { code: 'nb', label: 'Norwegian' },
  { code: 'de', label: 'German' },
  { code: 'fr', label: 'French' },
  { code: 'es', label: 'Spanish' },
  { code: 'it', label: 'Italian' },
  { code: 'nl', label: 'Dutch' },
  { code: 'pt', label: 'Portuguese' },
  { code: 'pl', label: 'Polish' },
  { code: 'fi', label: 'Finnish' },
  { code: 'tr', label: 'Turkish' },
  { code: 'ru', label: 'Russian' },
  { code: 'ar', label: 'Arabic' },
  { code: 'uk', label: 'Ukrainian' },
  { code: 'zh', label: 'Chinese' },
];

// The recogniser runs on the CPU here, so no size is labelled as needing a graphics card.
export const MODELS: readonly Choice[] = [
  { code: 'tiny', label: 'Tiny (fastest)' },
  { code: 'base', label: 'Base' },
  { code: 'small', label: 'Small (recommended)' },
  { code: 'medium', label: 'Medium (most accurate, slowest)' },
];

export const DEFAULT_MODEL = 'small';
export const ENTRY_LABEL = '🎤 Live Captions (BETA)';
export const PANEL_HEADING = 'Live Captions (BETA)';
export const PANEL_SUBHEADING = 'On-device · CPU';
export const PANEL_NOTE = "On-device speech-to-text of what's playing · ~5s delay · accuracy varies with audio";
export const STARTING_TEXT = 'Starting live captions…';
export const UNAVAILABLE_TEXT = 'Live Captions unavailable in this build';

/** A caption line stays this long after the newest one. */
export const LINE_VISIBLE_MS = 8_000;
/** A running sidecar gets fresh context this often. */
export const CONTEXT_REFRESH_MS = 240_000;
export const MAX_CONTEXT_CHARS = 700;
/** Longer caption lines are cut: the line is one row over the picture. */
const MAX_LINE_CHARS = 300;

export function targetLabel(target: string): string {
  return TARGETS.find((choice) => choice.code === target && target !== OFF)?.label ?? target;
}

/** A stored target the panel knows, else transcription only. */
export function knownTarget(stored: string | null): string {
  return stored !== null && stored !== OFF && TARGETS.some((choice) => choice.code === stored) ? stored : '';
}

/** The stored model, or "small" when none (or an unknown one) is stored. */
export function storedModel(stored: string | null): string {
  return MODELS.some((choice) => choice.code === stored) ? (stored as string) : DEFAULT_MODEL;
}

/** The channel number in a live or catch-up address, or null. */
export function contextStreamNumber(url: string): string | null {
  return /\/(\d+)\.(m3u8|ts)/.exec(url)?.[1] ?? null;
}

/** The item's name: its title up to the first " — ". */
export function contextName(title: string): string {
  const cut = title.indexOf(' — ');
  return cut >= 0 ? title.slice(0, cut) : title;
}

/** "Name. Programme. Description" from the first listing, cut to 700 characters. */
export function primingText(name: string, reply: GuideListingReply | null): string {
  const first = reply && Array.isArray(reply.epg_listings) ? reply.epg_listings.find(isRecord) : undefined;
  const parts = [name];
  if (first) {
    for (const field of [first.title, first.description]) {
      const text = typeof field === 'string' ? decodeGuideText(field) : '';
      if (text !== '') parts.push(text);
    }
  }
  return parts
    .filter((part) => part !== '')
    .join('. ')
    .slice(0, MAX_CONTEXT_CHARS);
}

export type CaptionEvent =
  { kind: 'line'; text: string } | { kind: 'error'; message: string } | { kind: 'ended' } | { kind: 'ignored' };

/** What a `caption` event means to the overlay; `translating` = on with a non-empty target. */
export function readCaptionEvent(payload: unknown, translating: boolean): CaptionEvent {
  if (!isRecord(payload)) return { kind: 'ignored' };
  switch (payload.type) {
    case 'caption': {
      const translation = typeof payload.tr === 'string' ? payload.tr : '';
      const text = translating && translation.trim() !== '' ? translation : payload.text;
      const line = typeof text === 'string' ? text.trim().slice(0, MAX_LINE_CHARS) : '';
      return line === '' ? { kind: 'ignored' } : { kind: 'line', text: line };
    }
    case 'error':
      return { kind: 'error', message: String(payload.msg ?? '').slice(0, MAX_LINE_CHARS) };
    case 'ended':
      return { kind: 'ended' };
    default:
      return { kind: 'ignored' };
  }
}
