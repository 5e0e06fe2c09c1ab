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

/** The sync module's playlist steps, as the sign-in screen uses them. */
export interface PlaylistSync {
  enabled(): boolean;
  restorePlaylistsToLocal(): Promise<number>;
  syncPlaylistsFromLocal(): Promise<boolean>;
  autoBankLocal(): Promise<void>;
  listAccountPlaylistsDetailed(): Promise<readonly object[]>;
}

const ROW_FIELDS = ['source_type', 'url', 'username', 'password', 'm3u_url', 'm3u_text', 'name', 'owner_name'] as const;

/** A backend row with only its text fields (a null column is no field). */
function accountRow(source: object): AccountPlaylistRow {
  const row = source as Record<string, unknown>;
  const result: AccountPlaylistRow = {};
  for (const field of ROW_FIELDS) {
    const value = row[field];
    if (typeof value === 'string') result[field] = value;
  }
  return result;
}

/** A device with a cloud account (or a blank configuration, then like `noCloud`); the playlist
 * steps stay off until profile sync is configured. */
export function accountCloudSteps(
  account: {
    isEnabled(): boolean;
    currentSession(): Promise<unknown>;
    signOut(): Promise<void>;
  },
  sync?: PlaylistSync,
): CloudSteps {
  if (!account.isEnabled()) return noCloud;
  const steps: CloudSteps = {
    ...noCloud,
    accountConfigured: () => true,
    hasSession: async () => (await account.currentSession()) !== null,
    signOut: () => account.signOut(),
  };
  if (!sync?.enabled()) return steps;
  return {
    ...steps,
    syncConfigured: () => true,
    restorePlaylistsToLocal: () => sync.restorePlaylistsToLocal(),
    syncPlaylistsFromLocal: async () => void (await sync.syncPlaylistsFromLocal()),
    autoBankLocal: () => sync.autoBankLocal(),
    listAccountPlaylistsDetailed: async () => (await sync.listAccountPlaylistsDetailed()).map(accountRow),
  };
}
