// The steps of the sign-in screen that need the cloud account and its sync: checking the account
// session, restoring and pushing the profile's playlists, and listing every playlist saved on the
// account for import.

/** One playlist saved on the account, with the name of the profile that saved it. */
export interface AccountPlaylistRow {
  source_type?: string;
  url?: string;
  username?: string;
  password?: string;
  m3u_url?: string;
  m3u_text?: string;
  name?: string;
  owner_name?: string;
}

export interface CloudSteps {
  /** The cloud account is configured on this device. */
  accountConfigured(): boolean;
  /** Cloud sync of profile state is configured. */
  syncConfigured(): boolean;
  hasSession(): Promise<boolean>;
  signOut(): Promise<void>;
  /** Restores the profile's saved playlists; answers how many were restored. */
  restorePlaylistsToLocal(): Promise<number>;
  syncPlaylistsFromLocal(): Promise<void>;
  autoBankLocal(): Promise<void>;
  listAccountPlaylistsDetailed(): Promise<AccountPlaylistRow[]>;
}

/** A device without a cloud account: every cloud step is skipped. */
export const noCloud: CloudSteps = {
  accountConfigured: () => false,
  syncConfigured: () => false,
  hasSession: async () => false,
  signOut: async () => undefined,
  restorePlaylistsToLocal: async () => 0,
  syncPlaylistsFromLocal: async () => undefined,
  autoBankLocal: async () => undefined,
  listAccountPlaylistsDetailed: async () => [],
};

/** A device with a cloud account (or a blank configuration, then like `noCloud`); the playlist
 * steps stay off until profile sync is configured. */
export function accountCloudSteps(account: {
  isEnabled(): boolean;
  currentSession(): Promise<unknown>;
  signOut(): Promise<void>;
}): CloudSteps {
  if (!account.isEnabled()) return noCloud;
  return {
    ...noCloud,
    accountConfigured: () => true,
    hasSession: async () => (await account.currentSession()) !== null,
    signOut: () => account.signOut(),
  };
}
