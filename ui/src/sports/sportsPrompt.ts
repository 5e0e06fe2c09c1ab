// The viewer's sports of interest: the stored list and the chip picker that asks for it.
// Page thread only.
import { openLangPicker } from '../foryou/picker';
import { settings, type KeyValueStore } from '../store/store';
import { SPORTS } from './sportTable';

export const SPORTS_PREFS_KEY = 'sports_prefs';
export const SPORTS_PROMPT_KEY = 'sports_prompt_shown';

/** The stored interests in pick order; anything unreadable or unknown is left out. */
export function readSportsPrefs(store: KeyValueStore = settings): string[] {
  const value = store.getJson<unknown>(SPORTS_PREFS_KEY, null);
  if (!Array.isArray(value)) return [];
  const known = new Set(SPORTS.map((sport) => sport.code));
  const codes: string[] = [];
  for (const code of value) if (typeof code === 'string' && known.has(code) && !codes.includes(code)) codes.push(code);
  return codes;
}

/** Opens the interest picker (not when another picker is open); `saved` runs after a save. */
export function openSportsPrompt(saved: () => void, store: KeyValueStore = settings): void {
  const stored = readSportsPrefs(store);
  openLangPicker({
    title: 'Which sports are you into?',
    sub: 'Pick your favourites and we’ll put them front and center in Sports. Change anytime.',
    options: SPORTS.map((sport) => ({ code: sport.code, label: sport.label })),
    initial: stored.length > 0 ? stored : ['football'],
    ordered: true,
    saveLabel: 'Save',
    showSkip: true,
    skipLabel: 'Skip for now',
    onSave: (codes) => {
      store.setJson(SPORTS_PREFS_KEY, codes);
      store.set(SPORTS_PROMPT_KEY, '1');
      saved();
    },
    onSkip: () => store.set(SPORTS_PROMPT_KEY, '1'),
    onDismiss: () => store.set(SPORTS_PROMPT_KEY, '1'),
  });
}
