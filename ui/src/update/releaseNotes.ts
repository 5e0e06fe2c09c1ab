// The release notes compiled into the application, newest first. Lines may hold character
// entities (&amp; &ldquo; &rdquo; …), shown as the characters they stand for.

export interface ReleaseNotesEntry {
  v: string;
  notes: string[];
}

export const RELEASE_NOTES: readonly ReleaseNotesEntry[] = [
  {
    v: '1.15.24',
    notes: [
      '⬆️ Updates download with a progress bar and install themselves',
      '🔒 Every update is checked before it runs',
      '👋 A short welcome on the first start, and these notes after an update',
    ],
  },
  {
    v: '1.15.23',
    notes: ['🎮 Arrow keys, OK and Back work on every screen', '🧭 Focus remembers where you were in each list'],
  },
  { v: '1.15.22', notes: ['⚽ A Sports section gathers live matches by sport', '⭐ Sports you watch rise to the top'] },
  {
    v: '1.15.21',
    notes: ['🧒 Kids profiles see only kids channels and titles', '🌍 Choose the languages for kids profiles'],
  },
  { v: '1.15.16', notes: ['👥 Up to five profiles per account', '🔢 Optional four-digit PIN for a profile'] },
  { v: '1.12.3', notes: ['☁️ Favourites &amp; history follow your account to every device'] },
  { v: '1.12.2', notes: ['🛠️ Faster start when the provider is slow', '🐛 Fixed resume positions of long films'] },
  { v: '1.12.1', notes: ['🔑 Sign in with your user name or e-mail address'] },
  { v: '1.12.0', notes: ['☁️ Optional cloud account', '📋 Saved playlists are kept with the account'] },
  { v: '1.11.9', notes: ['🎬 Genres, plots and ratings for films and shows'] },
  {
    v: '1.11.8',
    notes: ['🔍 Search finds channels even when misspelled', '📺 Channel search also finds what is on next'],
  },
  { v: '1.11.7', notes: ['🗂️ Order categories by hand or by region'] },
  { v: '1.7.4', notes: ['✨ &ldquo;For You&rdquo; shows new episodes of your shows'] },
  { v: '1.7.3', notes: ['🎯 Recommendations learn from what you finish'] },
  { v: '1.7.2', notes: ['⏪ Rewind live channels that keep an archive'] },
  { v: '1.7.1', notes: ['🕘 Catch up on programmes you missed'] },
  { v: '1.7.0', notes: ['📅 A full programme guide with a scrolling grid'] },
  { v: '1.6.1', notes: ['🎞️ Skip intros and credits where chapters allow'] },
  { v: '1.6.0', notes: ['💬 Subtitle styles and audio tracks in the player'] },
  { v: '1.5.0', notes: ['📺 Series open on their seasons and episodes'] },
  { v: '1.4.0', notes: ['▶️ Resume films and episodes where you left off'] },
  { v: '1.3.0', notes: ['❤️ Favourites and watch history'] },
  { v: '1.2.1', notes: ['🐛 Fixed sign-in with special characters in passwords'] },
  { v: '1.2.0', notes: ['📜 M3U playlists by link or file'] },
  { v: '1.1.0', notes: ['🚀 First release: live TV, films and series from your provider'] },
];

const NAMED_ENTITIES: Record<string, string> = {
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  apos: "'",
  nbsp: '\u00a0',
  ldquo: '\u201c',
  rdquo: '\u201d',
  lsquo: '\u2018',
  rsquo: '\u2019',
  hellip: '\u2026',
  mdash: '\u2014',
  ndash: '\u2013',
};

/** Turns character entities into their characters; unknown ones stay as written. Text only. */
export function decodeEntities(text: string): string {
  return text.replace(/&(#x[0-9a-f]{1,6}|#\d{1,7}|[a-z]{2,8});/gi, (whole, name: string) => {
    if (name.startsWith('#')) {
      const code =
        name[1] === 'x' || name[1] === 'X' ? Number.parseInt(name.slice(2), 16) : Number.parseInt(name.slice(1), 10);
      return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) ? String.fromCodePoint(code) : whole;
    }
    return NAMED_ENTITIES[name.toLowerCase()] ?? whole;
  });
}

/** The notes of `version`, else the newest entry's; none for an empty table. */
export function notesFor(version: string, table: readonly ReleaseNotesEntry[] = RELEASE_NOTES): string[] {
  const entry = table.find((candidate) => candidate.v === version) ?? table[0];
  return entry ? entry.notes.map(decodeEntities) : [];
}
