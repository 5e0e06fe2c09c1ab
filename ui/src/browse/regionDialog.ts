// The "⇅ Sorting order" dialog: region tokens in priority order that pull matching channels and
// categories to the top. Saving replaces every manual category order.
import { parseRegionTokens, regionTokens } from '../provider/sorting';
import { settings, type KeyValueStore } from '../store/store';
import { el } from './dom';

export const TOKENS_KEY = 'iptv_locale_prefixes';

export function tokensHint(tokens: readonly string[]): string {
  return tokens.length === 0 ? 'No region sort — type e.g. SE UK then Set' : `Sorting by: ${tokens.join(', ')}`;
}

/**
 * Stores the tokens typed (removing them for an empty text) and drops the manual orders of the
 * three provider sections. Answers the stored tokens.
 */
export function saveRegionTokens(text: string, store: KeyValueStore = settings): string[] {
  const tokens = parseRegionTokens(text);
  if (tokens.length === 0) store.remove(TOKENS_KEY);
  else store.setJson(TOKENS_KEY, tokens);
  for (const section of ['live', 'vod', 'series']) store.remove(`catOrder_${section}`);
  return tokens;
}

/** Opens the dialog; `saved` runs after new tokens were stored. */
export function openRegionDialog(saved: (tokens: string[]) => void, touchOnly: boolean): void {
  const current = regionTokens();
  const field = el('input', 'region-field', { type: 'text', placeholder: 'e.g. SE UK DK', value: current.join(' ') });
  const hint = el('div', 'region-hint', { textContent: tokensHint(current) });
  const set = el('button', 'popup-option', { type: 'button', textContent: 'Set' });
  const close = el('button', 'popup-option popup-cancel', { type: 'button', textContent: 'Close' });
  const box = el('div', 'popup region-dialog', { role: 'dialog' }, [
    el('div', 'popup-title', { textContent: '⇅ Sorting order' }),
    el('p', 'region-text', {
      textContent:
        'Type country/region codes in priority order — e.g. SE UK DK. Matching channels & categories sort to the top. Leave empty for the provider’s default order.',
    }),
    el('div', 'region-row', {}, [field, set]),
    hint,
    close,
  ]);
  const backdrop = el('div', 'popup-backdrop', {}, [box]);
  backdrop.dataset.modal = '1';
  const dismiss = () => backdrop.remove();
  const save = () => {
    const tokens = saveRegionTokens(field.value.trim().toUpperCase());
    dismiss();
    saved(tokens);
  };
  set.addEventListener('click', save);
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') save();
  });
  close.addEventListener('click', dismiss);
  backdrop.addEventListener('click', (event) => {
    if (event.target === backdrop) dismiss();
  });
  document.body.append(backdrop);
  if (!touchOnly) setTimeout(() => field.focus(), 40);
}
