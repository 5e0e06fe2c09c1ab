// The kids filter on the browse screen: installs the gate as the screen's content filter, builds
// the sets at start and whenever the profile's kids keys change, redraws, and asks for the
// languages of a kids profile that has none (a prompt that cannot be skipped). Page thread only.
import type { BrowseScreen } from '../browse/BrowseScreen';
import { isProviderSection } from '../browse/sections';
import { LANGUAGE_OPTIONS, openLangPicker, pickerIsOpen } from '../foryou/picker';
import type { CatalogueItem } from '../provider/types';
import { settings } from '../store/store';
import { KIDS_LANGS_KEY, active, langs } from './kidsFilter';
import { KidsGate, gateSignature } from './kidsGate';

/** How often the screen checks that the gate matches the profile's keys and that a prompt is up. */
export const KIDS_CHECK_MS = 1_000;

export const KIDS_PROMPT_TITLE = 'What language(s) should this kids profile show?';
const KIDS_PROMPT_TEXT =
  'Tap languages in your preferred order — the numbers show that order, and content appears in it too (1st language first, then 2nd, …). Only child-safe content in these languages is shown; everything else is hidden.';

/**
 * Called after the viewer saved a kids profile's languages, with the codes in pick order: the
 * profile layer stores them on the profile row (failures are its own to ignore).
 */
export type KidsLanguagesWriter = (codes: readonly string[]) => void;

let languagesWriter: KidsLanguagesWriter | null = null;

/** Page thread. The account layer hands over how the chosen languages reach the profile row. */
export function useKidsLanguagesWriter(writer: KidsLanguagesWriter | null): void {
  languagesWriter = writer;
}

const gates = new WeakMap<BrowseScreen, KidsGate>();

/** Whether the screen's viewer may see the item (always outside a kids profile). */
export function kidsAllows(screen: BrowseScreen, item: CatalogueItem, section: string): boolean {
  if (!active()) return true;
  return gates.get(screen)?.allows(item, section) ?? false;
}

/** Redraws the open section after the sets changed. */
function redraw(screen: BrowseScreen): void {
  screen.switchSection(screen.section);
}

/** Opens the language prompt unless another picker is open; answers whether it opened. */
function promptForLanguages(screen: BrowseScreen, gate: KidsGate): boolean {
  if (pickerIsOpen()) return false;
  const picker = openLangPicker({
    title: KIDS_PROMPT_TITLE,
    sub: KIDS_PROMPT_TEXT,
    options: LANGUAGE_OPTIONS,
    initial: [],
    minOne: true,
    ordered: true,
    saveLabel: 'Save languages',
    showSkip: false,
    backdropClose: false,
    onSave: (codes) => {
      if (codes.length === 0) return;
      settings.setJson(KIDS_LANGS_KEY, codes);
      try {
        languagesWriter?.(codes);
      } catch {
        // The row is written again when the profile is next edited; the device already has them.
      }
      void gate.initialise().then(() => redraw(screen));
    },
  });
  if (picker) picker.element.classList.add('kids-language-prompt');
  return picker !== null;
}

/**
 * Page thread. Installs the kids filter on a new screen (before its first section opens) and
 * starts keeping it in step with the profile's keys.
 */
export function installKids(screen: BrowseScreen): KidsGate {
  const existing = gates.get(screen);
  if (existing) return existing;
  const gate = new KidsGate(screen);
  gates.set(screen, gate);
  screen.contentFilter = {
    categories: (section, ordered) => {
      const shown = gate.categories(section, ordered);
      if (section === 'live' && gate.ready) {
        void gate.scanLive(ordered).then((found) => {
          if (found && screen.section === 'live') redraw(screen);
        });
      }
      return shown;
    },
    items: (list, section) => gate.items(list, section, isProviderSection(section)),
    allowsShow: (show) => !active() || gate.allows(show, 'series'),
  };

  let rebuilding = false;
  const rebuild = () => {
    rebuilding = true;
    void gate.initialise().then(() => {
      rebuilding = false;
      redraw(screen);
    });
  };
  if (active()) rebuild();
  const check = () => {
    if (!rebuilding && gate.builtFor !== gateSignature()) rebuild();
    if (active() && langs().length === 0) promptForLanguages(screen, gate);
  };
  // At once for a kids profile without languages, then on every tick: a prompt closed by any
  // means other than saving opens again, and keys mirrored later from the profile row take effect.
  if (active() && langs().length === 0) setTimeout(check, 0);
  setInterval(check, KIDS_CHECK_MS);
  return gate;
}
