// Invented names in the style IPTV providers use: region prefixes on
// categories ("SE| Sports"), service prefixes on titles ("EN - …"), quality
// tags on channels. None of them is a real brand or a real title.

export const LIVE_CATEGORIES = [
  { name: 'SE| Sports', kind: 'sports', prefix: 'SE|', lang: 'sv', weight: 3 },
  { name: 'SE| News', kind: 'news', prefix: 'SE|', lang: 'sv', weight: 2 },
  { name: 'SE| Entertainment', kind: 'entertainment', prefix: 'SE|', lang: 'sv', weight: 3 },
  { name: 'SE| Barn', kind: 'kids', prefix: 'SE|', lang: 'sv', weight: 1 },
  { name: 'UK| News', kind: 'news', prefix: 'UK|', lang: 'en', weight: 2 },
  { name: 'UK| Sports', kind: 'sports', prefix: 'UK|', lang: 'en', weight: 3 },
  { name: 'UK| Entertainment', kind: 'entertainment', prefix: 'UK|', lang: 'en', weight: 3 },
  { name: 'US| Movies', kind: 'movies', prefix: 'US|', lang: 'en', weight: 2 },
  { name: 'DE| Nachrichten', kind: 'news', prefix: 'DE|', lang: 'de', weight: 1 },
  { name: 'DE| Sport', kind: 'sports', prefix: 'DE|', lang: 'de', weight: 1 },
  { name: 'KIDS', kind: 'kids', prefix: 'KIDS|', lang: 'en', weight: 2 },
  { name: 'DOCUMENTARY', kind: 'documentary', prefix: 'EN|', lang: 'en', weight: 1 },
  { name: 'MUSIC', kind: 'music', prefix: 'EN|', lang: 'en', weight: 1 },
];

export const CHANNEL_NAMES = {
  sports: [
    'Sport Arena 1',
    'Football Zone',
    'Ice Hockey TV',
    'Tennis Live',
    'Motor Sport HD',
    'Sport Extra 2',
    'Golfing Greens',
    'Fight Night',
  ],
  news: ['News 24', 'World Report', 'Business Wire', 'Weather Now', 'Parliament Live'],
  entertainment: ['Nova Screen HD', 'Comedy Plus', 'Reality 5', 'Drama Hub', 'Quiz & Games', 'Home & Garden'],
  kids: ['Cartoon Town', 'Junior Fun', 'Kids Planet', 'Little Stars', 'Toon Box'],
  movies: ['Movie Max', 'Cinema Classics', 'Action Films HD', 'Family Movies'],
  documentary: ['Nature World', 'History Vault', 'Science Lab', 'Ocean Deep'],
  music: ['Hits 24', 'Rock Radio TV', 'Classic Gold', 'Dance Floor'],
};

export const CHANNEL_QUALITY = ['', ' HD', '', ' FHD', '', ' 4K', ''];

export const PROGRAMME_TITLES = {
  sports: {
    en: [
      'Football: Northfield United vs Riverside FC',
      'Ice Hockey: Lakeside Wolves vs Granite Bears',
      'Tennis: Harbour Open, Quarter-final',
      'Sports Tonight',
      'Goals & Highlights',
      'Motor Racing: Grand Prix Qualifying',
      'Golf: Coastal Classic, Round 3',
    ],
    sv: [
      'Fotboll: Norrby IF mot Sjöstads BK',
      'Ishockey: Fjällvargarna mot Bergsbjörnarna',
      'Sportkväll',
      'Målservice',
      'Tennis: Hamnturneringen, kvartsfinal',
    ],
    de: [
      'Fußball: Nordfeld gegen Rheinstadt',
      'Sport am Abend',
      'Eishockey: Wölfe gegen Bären',
      'Tennis: Hafen-Open, Viertelfinale',
    ],
  },
  news: {
    en: ['Morning News', 'Midday Update', 'World Report', 'Evening News', 'Weather & Traffic', 'Business Today'],
    sv: ['Nyheterna', 'Morgonnytt', 'Väder och trafik', 'Kvällsnyheterna', 'Ekonominytt'],
    de: ['Nachrichten am Morgen', 'Wetter', 'Tagesbericht', 'Wirtschaft kompakt'],
  },
  entertainment: {
    en: [
      'The Big Quiz',
      'Kitchen Duel',
      'Home Makeover',
      'Late Night Talk',
      'Island of Singles',
      'Treasures in the Attic',
    ],
    sv: ['Stora frågesporten', 'Köksduellen', 'Drömhuset', 'Sent på kvällen'],
    de: ['Das große Quiz', 'Küchenduell', 'Traumhaus gesucht'],
  },
  kids: {
    en: ['The Little Lighthouse', 'Robot Garden', 'Captain Puddle', 'Forest Friends', 'Space Pups'],
    sv: ['Lilla fyren', 'Robotträdgården', 'Skogsvännerna', 'Rymdvalparna'],
    de: ['Der kleine Leuchtturm', 'Waldfreunde'],
  },
  movies: {
    en: [
      'The Silent Harbour',
      'Midnight Protocol',
      'Last Train to Northfield',
      'Beneath the Copper Sky',
      'A Winter in Lisbon',
    ],
  },
  documentary: {
    en: ['Wild Coasts', 'Engineering Giants', 'Secrets of the Deep', 'Ancient Roads', 'The Living Desert'],
  },
  music: {
    en: ['Top 20 Countdown', 'Live Sessions', 'Classic Hits', 'Night Mix', 'Unplugged'],
  },
};

export const PROGRAMME_BLURBS = {
  en: [
    'Live coverage with analysis from the studio.',
    'The latest headlines and in-depth reports.',
    'A new episode full of surprises.',
    'Highlights, interviews and the best moments.',
    'Award-winning storytelling from around the world.',
  ],
  sv: [
    'Direktsänt med analys från studion.',
    'De senaste nyheterna och fördjupande reportage.',
    'Ett nytt avsnitt fullt av överraskningar.',
  ],
  de: [
    'Live mit Analyse aus dem Studio.',
    'Die neuesten Schlagzeilen und Hintergründe.',
    'Eine neue Folge voller Überraschungen.',
  ],
};

export const VOD_CATEGORIES = [
  { name: 'EN| Action', prefix: 'EN', genre: 'Action, Thriller', weight: 3 },
  { name: 'EN| Comedy', prefix: 'EN', genre: 'Comedy', weight: 2 },
  { name: 'EN| Drama', prefix: 'EN', genre: 'Drama, Romance', weight: 3 },
  { name: 'EN| Thriller', prefix: 'EN', genre: 'Thriller, Crime', weight: 2 },
  { name: 'SE| Filmer', prefix: 'SE', genre: 'Drama', weight: 2 },
  { name: 'DE| Filme', prefix: 'DE', genre: 'Komödie, Drama', weight: 1 },
  { name: '4K| Movies', prefix: '4K-EN', genre: 'Action, Adventure', weight: 1 },
  { name: 'KIDS| Animation', prefix: 'EN', genre: 'Animation, Family', weight: 2 },
];

export const FILM_TITLES = {
  EN: [
    'The Silent Harbour',
    'Midnight Protocol',
    'Last Train to Northfield',
    'Beneath the Copper Sky',
    'A Winter in Lisbon',
    "The Cartographer's Daughter",
    'Iron Meridian',
    'Small Hours',
    'The Glass Orchard',
    'Runaway Signal',
    'Paper Crowns',
    'The Long Way Home',
    'Salt and Thunder',
    'Everything After',
    'Kingdom of Dust',
  ],
  SE: ['Sista sommaren', 'Vinterljus', 'Flickan från skärgården', 'Tystnaden i Norrland', 'Hem till byn'],
  DE: ['Der stille Hafen', 'Nachtzug nach Norden', 'Das gläserne Haus', 'Kupferhimmel'],
  KIDS: ['The Brave Little Kite', 'Moonlight Meadow', 'Pip and the Giant Snail', 'Robot Summer'],
};

export const TITLE_WORDS = {
  first: ['Silent', 'Crimson', 'Northern', 'Hidden', 'Broken', 'Golden', 'Last', 'Distant', 'Burning', 'Quiet'],
  second: ['Harbour', 'Protocol', 'Frontier', 'Garden', 'Signal', 'Empire', 'Echo', 'Summit', 'Tide', 'Circuit'],
};

export const SERIES_CATEGORIES = [
  { name: 'EN| Drama Series', genre: 'Drama', kind: 'drama', weight: 3 },
  { name: 'EN| Crime Series', genre: 'Crime, Mystery', kind: 'crime', weight: 2 },
  { name: 'EN| Comedy Series', genre: 'Comedy', kind: 'comedy', weight: 2 },
  { name: 'SE| Serier', genre: 'Drama', kind: 'regional', prefix: 'SE', weight: 2 },
  { name: 'DE| Serien', genre: 'Drama', kind: 'regional', prefix: 'DE', weight: 1 },
  { name: 'KIDS| Cartoons', genre: 'Animation, Kids', kind: 'kids', weight: 2 },
];

export const SERIES_TITLES = {
  drama: ['Lantern Bay', 'The Northern Line', 'Glasshouse', 'Salt Marsh', 'The Inheritance', 'Cold Meridian'],
  crime: ['Fjord Detective', 'Graveyard Watch', 'Tidewater Files', 'Blackwater Lane', 'Case Zero'],
  comedy: ['Office Hours', 'Flatmates', 'The Allotment', 'Second Best'],
  kids: ['Captain Puddle', 'Forest Friends', 'Space Pups', 'Robot Garden'],
};

export const EPISODE_TITLES = [
  'Pilot',
  'The Second Night',
  'Low Tide',
  'Crossing Lines',
  'A Quiet Word',
  'Homecoming',
  'The Letter',
  'Storm Warning',
  'Old Friends',
  'Endgame',
  'Fault Lines',
  'First Light',
];
