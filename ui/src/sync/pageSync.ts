// The page's sync module and profiles environment, made from the page's account. Page thread.
import { settings } from '../store/store';
import { PinLock } from '../profiles/pinLock';
import type { ProfilesEnvironment } from '../profiles/ProfilesScreen';
import { CloudSync } from './CloudSync';

let pageSync: CloudSync | null = null;

/** The one sync module of this page (over the account's backend client, or none). */
export function syncOf(account: { client: ConstructorParameters<typeof CloudSync>[0] }): CloudSync {
  pageSync ??= new CloudSync(account.client, settings);
  return pageSync;
}

/** The sync module of this page when one was made; null otherwise (no account, layer off). */
export function currentSync(): CloudSync | null {
  return pageSync;
}

export function profilesEnvironment(
  sync: CloudSync,
  navigate: (page: string) => void,
  pickLanguages?: ProfilesEnvironment['pickLanguages'],
): ProfilesEnvironment {
  const environment: ProfilesEnvironment = { sync, pins: new PinLock(settings), store: settings, navigate };
  if (pickLanguages) environment.pickLanguages = pickLanguages;
  return environment;
}
