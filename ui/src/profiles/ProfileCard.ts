// The add/edit card of the profiles screen: name, colour, the kids box (new profiles only), the
// device PIN, delete with its confirmation, and the playlist import offered to a new profile.
// Page thread; the card owns its element.
import { el } from '../browse/dom';
import type { Profile } from '../sync/CloudSync';
import { PIN_PATTERN } from './pinLock';
import type { ProfilesEnvironment } from './ProfilesScreen';
import { offerPlaylistImport } from './playlistImport';
import { MAX_NAME_CHARS, PROFILE_COLORS, mirrorKids } from './profileSwitch';

export interface CardEvents {
  saved(): Promise<void>;
  closed(): void;
}

function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== '' ? error.message : fallback;
}

export class ProfileCard {
  readonly element: HTMLElement;
  private readonly card = el('div', 'profile-card');
  private readonly name = el('input', 'profile-field', { id: 'profile-name', maxLength: MAX_NAME_CHARS });
  private readonly kids = el('input', 'profile-kids', { id: 'profile-kids', type: 'checkbox' });
  private readonly pin = el('input', 'profile-field', {
    id: 'profile-pin',
    type: 'password',
    inputMode: 'numeric',
    maxLength: 4,
    autocomplete: 'new-password',
  });
  private readonly removePin = el('input', 'profile-remove-pin', { id: 'profile-remove-pin', type: 'checkbox' });
  private readonly saveButton = el('button', 'profile-save', { type: 'button' });
  private readonly message = el('div', 'profile-message');
  private color: string;
  private kidsLanguages: string[] = [];

  constructor(
    private readonly environment: ProfilesEnvironment,
    private readonly profile: Profile | null,
    initialColor: string,
    private readonly events: CardEvents,
  ) {
    this.color = initialColor;
    const isNew = profile === null;
    const hasPin = profile !== null && environment.pins.hasPin(profile.id);
    this.name.placeholder = 'e.g. Mum, Kids, Gaming';
    this.name.value = profile?.name ?? '';
    this.kids.checked = profile?.is_kids ?? false;
    this.kids.disabled = !isNew;
    this.kidsLanguages = [...(profile?.kids_langs ?? [])];
    // The PIN is never shown again: blank keeps the one set, and removing it is its own choice.
    this.pin.placeholder = hasPin ? '••••' : '';
    this.saveButton.textContent = isNew ? 'Create' : 'Save';

    const swatches = el('div', 'profile-swatches');
    for (const color of PROFILE_COLORS) {
      const swatch = el('button', 'profile-swatch', { type: 'button', title: color });
      swatch.style.background = color;
      swatch.dataset.color = color;
      swatch.classList.toggle('selected', color.toLowerCase() === this.color.toLowerCase());
      swatch.addEventListener('click', () => {
        this.color = color;
        for (const other of swatches.children) other.classList.toggle('selected', other === swatch);
      });
      swatches.append(swatch);
    }

    const kidsLabel = el('label', 'profile-kids-label', {}, [this.kids, ' 👶 Kids’ account']);
    if (!isNew) kidsLabel.append(el('span', 'profile-note', { textContent: ' (set when the profile is created)' }));
    this.kids.addEventListener('change', () => this.kidsChanged());

    const pinHelp = hasPin
      ? 'Leave blank to keep the current PIN. A PIN is asked before opening this profile (this device).'
      : 'Leave blank for no PIN. A PIN is asked before opening this profile (this device).';
    const buttons = el('div', 'profile-buttons');
    if (!isNew) {
      const remove = el('button', 'profile-delete', { type: 'button', textContent: 'Delete' });
      remove.addEventListener('click', () => this.confirmDelete(remove));
      buttons.append(remove);
    }
    this.saveButton.addEventListener('click', () => void this.save());
    buttons.append(this.saveButton);

    this.card.append(
      el('h2', 'profile-card-title', { textContent: isNew ? 'Add profile' : 'Edit profile' }),
      el('label', 'profile-label', { htmlFor: 'profile-name', textContent: 'Name' }),
      this.name,
      swatches,
      kidsLabel,
      el('p', 'profile-help', {
        textContent:
          'Shows only child-safe categories, in the language(s) you choose. This can’t be turned off from inside the profile' +
          (isNew ? '.' : ', or changed after creation.'),
      }),
      el('label', 'profile-label', { htmlFor: 'profile-pin', textContent: 'PIN (optional · 4 digits)' }),
      this.pin,
      el('p', 'profile-help', { textContent: pinHelp }),
      buttons,
      this.message,
    );
    if (hasPin) buttons.before(el('label', 'profile-remove-pin-label', {}, [this.removePin, ' Remove PIN']));
    this.element = el('div', 'profile-card-backdrop', {}, [this.card]);
    this.element.addEventListener('click', (event) => {
      if (event.target === this.element) this.close();
    });
    this.card.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') {
        event.stopPropagation();
        this.close();
      }
    });
  }

  focus(): void {
    this.name.focus();
  }

  close(): void {
    this.element.remove();
    this.events.closed();
  }

  private kidsChanged(): void {
    this.kidsLanguages = [];
    if (!this.kids.checked) return;
    const notice = el('div', 'profile-notice', {}, [
      el('h3', '', { textContent: '👶 One recommendation' }),
      el('p', '', {
        textContent:
          'A kids’ profile filters the content, but a child could still tap the profile switcher and open an adult profile.',
      }),
      el('p', '', {}, [
        'We recommend adding a ',
        el('b', '', { textContent: 'PIN' }),
        ' to your own profile(s) — edit each adult profile and set a 4-digit PIN. It’s optional and entirely your choice.',
      ]),
    ]);
    const okay = el('button', 'profile-notice-okay', { type: 'button', textContent: 'Okay' });
    notice.append(okay);
    this.card.append(notice);
    okay.focus();
    okay.addEventListener('click', () => {
      notice.remove();
      // Without a picker (the login picker) the languages are asked on the profile's first entry.
      this.environment.pickLanguages?.(
        (codes) => (this.kidsLanguages = codes),
        () => {
          this.kids.checked = false;
          this.kidsLanguages = [];
        },
      );
    });
  }

  private say(text: string): void {
    this.message.textContent = text;
  }

  private async save(): Promise<void> {
    const name = this.name.value.trim();
    const pin = this.pin.value;
    if (name === '') return this.say('Please enter a name.');
    if (pin !== '' && !PIN_PATTERN.test(pin)) return this.say('PIN must be exactly 4 digits (or blank).');
    const { sync, pins, store } = this.environment;
    const label = this.saveButton.textContent;
    this.saveButton.disabled = true;
    this.saveButton.textContent = 'Saving…';
    this.say('');
    try {
      if (this.profile === null) {
        const created = await sync.createSubUser({
          name,
          color: this.color,
          isKids: this.kids.checked,
          kidsLangs: this.kidsLanguages,
        });
        if (pin !== '') await pins.setPin(created.id, pin);
        await offerPlaylistImport(this.card, sync, created.id);
      } else {
        const profile = this.profile;
        await sync.renameSubUser(profile.id, name);
        if (this.color !== profile.color) await sync.recolorSubUser(profile.id, this.color).catch(() => undefined);
        if (this.removePin.checked) pins.clearPin(profile.id);
        else if (pin !== '') await pins.setPin(profile.id, pin);
        if (sync.activeSubUserStrict() === profile.id) mirrorKids(store, profile);
      }
      await this.events.saved();
      this.close();
    } catch (error) {
      this.saveButton.disabled = false;
      this.saveButton.textContent = label;
      this.say(errorText(error, 'Could not save the profile.'));
    }
  }

  private confirmDelete(button: HTMLButtonElement): void {
    const profile = this.profile!;
    const confirm = el('button', 'profile-delete-confirm', { type: 'button', textContent: 'Delete' });
    const cancel = el('button', 'profile-delete-cancel', { type: 'button', textContent: 'Cancel' });
    const question = el('div', 'profile-confirm', {}, [
      el('p', '', {
        textContent: `Delete "${profile.name || 'this profile'}"? Its history, favourites and saved playlists will be removed.`,
      }),
      cancel,
      confirm,
    ]);
    cancel.addEventListener('click', () => question.remove());
    confirm.addEventListener('click', () => {
      question.remove();
      void this.delete(button);
    });
    this.card.append(question);
    confirm.focus();
  }

  private async delete(button: HTMLButtonElement): Promise<void> {
    const profile = this.profile!;
    const { sync, pins } = this.environment;
    button.disabled = true;
    try {
      const wasActive = sync.activeSubUserStrict() === profile.id;
      // Nothing may be written for a profile that is going: stop before anything is cleared.
      if (wasActive) sync.stop();
      await sync.deleteSubUser(profile.id);
      pins.clearPin(profile.id);
      if (wasActive) {
        sync.clearLocalState();
        sync.setActiveSubUser(null);
      }
      await this.events.saved();
      this.close();
    } catch (error) {
      button.disabled = false;
      this.say(errorText(error, 'Could not delete the profile.'));
    }
  }
}
