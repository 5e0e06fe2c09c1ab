// The title entry form: the viewer names three films from the catalogue to start the film
// recommendations without history. Each row is checked against the catalogue with `mmFuzzy`.
import { el } from '../browse/dom';
import { omdb } from '../metadata/omdb';
import type { CatalogueItem } from '../provider/types';
import { mmFuzzy, nameOf } from '../recs/films';
import { settings } from '../store/store';

const EXAMPLES = ['Inception', 'The Godfather', 'Interstellar'];

export interface EntryFormHooks {
  /** The full catalogue of the type. */
  catalogue(): Promise<CatalogueItem[]>;
  /** Renders For You again. */
  rerender(): void;
}

export function showEntryForm(box: HTMLElement, type: string, hooks: EntryFormHooks): void {
  const confirmed: Array<CatalogueItem | null> = [null, null, null];
  const start = el('button', 'entry-start', { type: 'button', disabled: true }, ['Start recommendations ', '→']);
  const back = el('button', 'entry-back', { type: 'button' }, ['←', ' Back']);
  const refresh = () => {
    start.disabled = confirmed.some((item) => item === null);
  };

  const rows = EXAMPLES.map((example, position) => {
    const field = el('input', 'entry-field', { type: 'text', placeholder: `e.g. ${example}` });
    const check = el('button', 'entry-check', { type: 'button', textContent: '✓', title: 'Check' });
    const hint = el('div', 'entry-hint');
    const setHint = (text: string, className = '') => {
      hint.className = `entry-hint ${className}`.trim();
      hint.replaceChildren(text);
    };
    const confirm = (item: CatalogueItem) => {
      confirmed[position] = item;
      field.value = nameOf(item);
      field.disabled = true;
      field.classList.remove('error');
      setHint('✓ Found', 'found');
      refresh();
    };
    const run = async () => {
      const query = field.value.trim();
      if (query === '') {
        field.classList.add('error');
        setHint('Please enter a title.', 'error');
        return;
      }
      setHint('Searching…');
      field.disabled = true;
      try {
        const match = mmFuzzy(query, await hooks.catalogue());
        if (!match) {
          field.disabled = false;
          field.classList.add('error');
          setHint('Not found in your catalog — try a different title.', 'error');
          confirmed[position] = null;
        } else if (match.exact) {
          confirm(match.item);
        } else {
          field.disabled = false;
          const yes = el('button', 'entry-yes', { type: 'button', textContent: 'Yes, use this' });
          yes.addEventListener('click', () => confirm(match.item));
          setHint(`Did you mean ${nameOf(match.item)}?`);
          hint.append(' ', yes);
          confirmed[position] = null;
        }
      } catch {
        field.disabled = false;
        setHint('Search error — try again.', 'error');
        confirmed[position] = null;
      }
      refresh();
    };
    check.addEventListener('click', () => void run());
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') void run();
    });
    field.addEventListener('input', () => {
      if (confirmed[position] !== null) {
        confirmed[position] = null;
        refresh();
      }
    });
    return el('div', 'entry-row', {}, [
      el('label', 'entry-label', { textContent: `Movie ${position + 1}` }),
      el('div', 'entry-input', {}, [field, check]),
      hint,
    ]);
  });

  start.addEventListener('click', () => {
    start.disabled = true;
    start.textContent = 'Saving…';
    void (async () => {
      const seeds = [];
      for (const item of confirmed) {
        if (!item) continue;
        const record = await omdb(nameOf(item)).catch(() => null);
        seeds.push({
          name: nameOf(item),
          genre: typeof record?.Genre === 'string' ? record.Genre : '',
          _watchedAt: Date.now(),
          _section: type,
        });
      }
      settings.setJson(`foryou_seeds_${type}`, seeds);
      hooks.rerender();
    })();
  });
  back.addEventListener('click', () => hooks.rerender());

  box.replaceChildren(
    el('div', 'entry-form', {}, [
      el('div', 'foryou-message-icon', { textContent: '✏️' }),
      el('h2', 'foryou-message-title', { textContent: 'Name 3 Movies you like' }),
      ...rows,
      el('div', 'entry-actions', {}, [back, start]),
    ]),
  );
  rows[0]?.querySelector('input')?.focus();
}
