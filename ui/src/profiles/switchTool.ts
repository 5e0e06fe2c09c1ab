// "Switch profile" on the browse toolbar: opens the profiles screen in in-app mode. Shown only
// with the cloud account layer. Registered when this module loads; page thread.
import { el } from '../browse/dom';
import { registerTool } from '../browse/toolbarTools';
import { cloudConfigured } from '../config/config';
import { openLangPicker } from '../foryou/picker';
import { currentSync, profilesEnvironment } from '../sync/pageSync';
import { openProfiles } from './profiles';

/** The chip picker asking a new kids profile's languages. */
function pickKidsLanguages(onSave: (codes: string[]) => void, onCancel: () => void): void {
  openLangPicker({
    title: 'What language(s) is preferred for the child?',
    ordered: true,
    minOne: true,
    saveLabel: 'Save languages',
    showSkip: true,
    skipLabel: 'Cancel',
    backdropClose: false,
    onSave,
    onSkip: onCancel,
  });
}

registerTool({
  id: 'switch-profile',
  order: 55,
  create: () => {
    const button = el('button', 'tool-button switch-profile-button', {
      type: 'button',
      textContent: 'Switch profile',
      hidden: !cloudConfigured(),
    });
    button.addEventListener('click', () => {
      const sync = currentSync();
      if (sync?.enabled())
        openProfiles(profilesEnvironment(sync, (page) => window.location.replace(page), pickKidsLanguages));
    });
    return button;
  },
});
