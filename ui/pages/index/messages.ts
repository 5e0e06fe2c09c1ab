// What the sign-in screen says, word for word.
export const MESSAGES = {
  allFieldsRequired: 'All fields required',
  serverScheme: 'The server address should start with http:// or https://',
  unreachable: 'Couldn’t reach that address. Check the server URL and your internet connection.',
  notProvider:
    'We reached that address, but it didn’t respond like a valid IPTV provider. The line may be expired or down — please contact your IPTV provider for support.',
  wrongCredentials: 'Incorrect username or password. Double-check your details, or contact your IPTV provider.',
  duplicate: 'You have already added this playlist!',
  limit: 'Maximum 5 playlists reached.',
  linkMissing: 'Paste an M3U / M3U8 link first.',
  linkScheme: 'The link should start with http:// or https://',
  loadingPlaylist: 'Loading playlist…',
  linkNotPlaylist: 'That link didn’t return a valid M3U playlist. Check the URL with your provider.',
  linkFailed: 'Couldn’t load that playlist. Check the link and your internet connection.',
  fileNotPlaylist: 'That file isn’t a valid M3U playlist (no #EXTINF entries found).',
  fileUnreadable: 'Couldn’t read that file.',
  tooLarge: 'That playlist is too large to store on this device. Try an M3U link instead of a file.',
  noAccountPlaylists: 'No saved playlists on your account yet.',
  noSource: 'That saved playlist has no source to load.',
} as const;

export function httpErrorMessage(status: number): string {
  return `Your provider returned an error (HTTP ${status}). The line may be expired — contact your IPTV provider.`;
}

export function accountStatusMessage(status: string): string {
  return `Your account is "${status}". It may be expired or disabled — please contact your IPTV provider.`;
}
