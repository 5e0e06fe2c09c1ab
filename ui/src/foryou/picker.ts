// The chip picker: a grid of toggle chips (focusable buttons, so pointer, touch and remote all
// work) with an ordered selection, Save and an optional Skip. One picker at a time.
import { el } from '../browse/dom';

export interface PickerOption {
  code: string;
  label: string;
}

export interface PickerOptions {
  title?: string;
  sub?: string;
  options?: readonly PickerOption[];
  initial?: readonly string[];
  minOne?: boolean;
  ordered?: boolean;
  saveLabel?: string;
  onSave?: (codes: string[]) => void;
  showSkip?: boolean;
  skipLabel?: string;
  onSkip?: () => void;
  backdropClose?: boolean;
  onDismiss?: () => void;
}

/** Recommendation language options in display order. */
export const LANGUAGE_OPTIONS: readonly PickerOption[] = [
  ['en', 'English'],
  ['es', 'Spanish'],
  ['fr', 'French'],
  ['de', 'German'],
  ['it', 'Italian'],
  ['pt', 'Portuguese'],
  ['nl', 'Dutch'],
  ['sv', 'Swedish'],
  ['no', 'Norwegian'],
  ['da', 'Danish'],
  ['fi', 'Finnish'],
  ['pl', 'Polish'],
  ['ru', 'Russian'],
  ['el', 'Greek'],
  ['cs', 'Czech'],
  ['hu', 'Hungarian'],
  ['ro', 'Romanian'],
  ['uk', 'Ukrainian'],
  ['ar', 'Arabic'],
  ['he', 'Hebrew'],
  ['fa', 'Persian (Farsi)'],
  ['tr', 'Turkish'],
  ['hi', 'Hindi'],
  ['ja', 'Japanese'],
  ['ko', 'Korean'],
  ['zh', 'Chinese (Mandarin)'],
  ['yue', 'Cantonese'],
  ['th', 'Thai'],
  ['vi', 'Vietnamese'],
  ['id', 'Indonesian'],
  ['tl', 'Tagalog / Filipino'],
].map(([code, label]) => ({ code: code!, label: label! }));

export const MAINSTREAM_LANGUAGES = ['en', 'sv', 'de', 'fr', 'es', 'it', 'nl', 'pl', 'el', 'pt', 'ru'];

export interface OpenPicker {
  element: HTMLElement;
  close(): void;
  /** The remote's Back key: Skip when there is one, else close without saving. */
  back(): void;
}

let current: OpenPicker | null = null;

export function pickerIsOpen(): boolean {
  return current !== null;
}

/** `openLangPicker`: opens the picker; answers null when one is already open. */
export function openLangPicker(settings: PickerOptions = {}): OpenPicker | null {
  if (current !== null) return null;
  const options = settings.options ?? LANGUAGE_OPTIONS;
  const selection: string[] = [];
  for (const code of settings.initial ?? []) if (!selection.includes(code)) selection.push(code);

  const chips = options.map((option) => {
    const badge = el('span', 'chip-badge');
    const chip = el('button', 'chip', { type: 'button' }, [
      el('span', 'chip-label', { textContent: option.label }),
      badge,
    ]);
    chip.dataset.code = option.code;
    chip.addEventListener('click', () => {
      const at = selection.indexOf(option.code);
      if (at >= 0) selection.splice(at, 1);
      else selection.push(option.code);
      error.textContent = '';
      paint();
    });
    return { chip, badge, code: option.code };
  });
  const paint = () => {
    for (const { chip, badge, code } of chips) {
      const position = selection.indexOf(code);
      chip.classList.toggle('selected', position >= 0);
      chip.setAttribute('aria-pressed', position >= 0 ? 'true' : 'false');
      badge.textContent = position < 0 ? '' : settings.ordered ? String(position + 1) : '✓';
    }
  };
  const error = el('div', 'picker-error');
  const save = el('button', 'picker-save', { type: 'button', textContent: settings.saveLabel ?? 'Save preferences' });
  const skip = settings.showSkip
    ? el('button', 'picker-skip', { type: 'button', textContent: settings.skipLabel ?? 'Skip for now (use defaults)' })
    : null;
  const box = el('div', 'picker', { role: 'dialog' }, [
    el('div', 'picker-title', { textContent: settings.title ?? 'Languages' }),
    settings.sub ? el('div', 'picker-sub', { textContent: settings.sub }) : null,
    el(
      'div',
      'picker-chips',
      {},
      chips.map((entry) => entry.chip),
    ),
    error,
    el('div', 'picker-actions', {}, [save, skip]),
  ]);
  const backdrop = el('div', 'picker-backdrop', {}, [box]);
  backdrop.dataset.modal = '1';

  const close = () => {
    backdrop.remove();
    if (current === picker) current = null;
  };
  // The remote's Back (focus engine) lands here.
  backdrop.addEventListener('tvback', (event) => {
    event.preventDefault();
    picker.back();
  });
  const picker: OpenPicker = {
    element: backdrop,
    close,
    back: () => {
      if (skip) skip.click();
      else close();
    },
  };
  save.addEventListener('click', () => {
    if (settings.minOne && selection.length === 0) {
      error.textContent = 'Pick at least one language.';
      return;
    }
    close();
    settings.onSave?.([...selection]);
  });
  skip?.addEventListener('click', () => {
    close();
    settings.onSkip?.();
  });
  backdrop.addEventListener('click', (event) => {
    if (event.target !== backdrop || settings.backdropClose === false) return;
    close();
    settings.onDismiss?.();
  });
  paint();
  document.body.append(backdrop);
  current = picker;
  setTimeout(() => chips[0]?.chip.focus(), 30);
  return picker;
}
