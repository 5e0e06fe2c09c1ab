// The profiles module: the login gate the account screen asks after sign-in, and the in-app screen
// the browse toolbar opens. Page thread.
import type { ProfilesEnvironment } from './ProfilesScreen';
import { ProfilesScreen } from './ProfilesScreen';
import { mirrorKids } from './profileSwitch';

/**
 * After sign-in: with two or more profiles shows "Who’s watching?" and answers true (the screen
 * then navigates). With one profile that one becomes active; with none, or when the listing
 * fails, nothing happens. Answers false in those cases and the caller goes on.
 */
export async function maybeGateLogin(environment: ProfilesEnvironment, syncEnabled: boolean): Promise<boolean> {
  if (!syncEnabled) return false;
  let profiles;
  try {
    profiles = await environment.sync.listSubUsers();
  } catch {
    return false;
  }
  if (profiles.length === 1) {
    const only = profiles[0]!;
    const pointer = environment.sync.activeSubUserStrict();
    if (pointer !== only.id) {
      // Another profile's data must not show through; a device without a pointer keeps its own.
      if (pointer !== null) environment.sync.clearLocalState();
      environment.sync.setActiveSubUser(only.id);
    }
    mirrorKids(environment.store, only);
  }
  if (profiles.length < 2) return false;
  await new ProfilesScreen(environment, 'login').open(profiles);
  return true;
}

/** "Switch profile": the screen in in-app mode; a failed listing shows an empty grid. */
export function openProfiles(environment: ProfilesEnvironment): void {
  void new ProfilesScreen(environment, 'in-app').open();
}
