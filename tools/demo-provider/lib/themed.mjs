// Hand-written categories added after the generated ones: kids categories in several languages
// and prefix styles (with a well-known kids channel under a prefix no language uses), a general
// Swedish category holding one kids channel, and sport channels across many sports whose guide
// always has a match on. Category ids, stream ids and series ids continue after the generated
// ones, so the generated catalogue is the same with or without them.

/** Live categories: `channels` are [name, programme title stem]; titles repeat all day. */
export const THEMED_LIVE = [
  {
    name: 'UK| KIDS',
    kind: 'kids',
    lang: 'en',
    channels: [
      ['UK: Cartoon Network HD', 'Cartoon Capers'],
      ['UK: Toon Box Junior', 'Robot Garden'],
      ['UK: Nick Jr.', 'Space Pups'],
      ['XY| Boomerang', 'Classic Cartoons'],
    ],
  },
  {
    name: 'EN - KIDS',
    kind: 'kids',
    lang: 'en',
    channels: [
      ['EN: Kids Planet', 'Forest Friends'],
      ['EN: Disney Junior', 'Captain Puddle'],
    ],
  },
  {
    name: 'SVENSKA BARN',
    kind: 'kids',
    lang: 'sv',
    channels: [
      ['SE: Barnkanalen', 'Lilla fyren'],
      ['SE: Tecknat 24', 'Rymdvalparna'],
    ],
  },
  {
    name: 'DE| KINDER',
    kind: 'kids',
    lang: 'de',
    channels: [
      ['DE: Kika', 'Waldfreunde'],
      ['DE: Kinderkanal Plus', 'Der kleine Leuchtturm'],
    ],
  },
  { name: 'FR| Jeunesse', kind: 'kids', lang: 'fr', channels: [['FR: Gulli', 'Les Petits Amis']] },
  { name: 'XY| KIDS', kind: 'kids', lang: 'en', channels: [['XY: Cartoonito', 'Cartoon Time']] },
  {
    name: 'SE| Allmänt',
    kind: 'entertainment',
    lang: 'sv',
    channels: [
      ['SE: Kanal Ett', 'Kvällsnytt'],
      ['SE: SVT Barn', 'Skogsvännerna'],
      ['SE: Kanal Fem', 'Stora frågesporten'],
    ],
  },
  {
    name: 'SE| Sport Extra',
    kind: 'sports',
    lang: 'sv',
    channels: [
      ['SE: TV4 Hockey', 'Ishockey: SHL'],
      ['SE: Fotbollskanalen', 'Fotboll: Allsvenskan'],
      ['SE: Speedway Live', 'Speedway: Elitserien'],
      ['SE: Innebandy TV', 'Innebandy: SSL'],
      ['SE: Bandy TV', 'Bandy: Elitserien'],
    ],
  },
  {
    name: 'UK| Sports Events',
    kind: 'sports',
    lang: 'en',
    channels: [
      ['### UK EVENTS PPV ###', 'Events'],
      ['UK: Premier League 1', 'Football: Northfield United vs Riverside FC'],
      ['UK: Tennis Centre Court', 'Tennis: Harbour Open, Quarter-final'],
      ['UK: Golf Channel', 'Golf: Coastal Classic, Round 3'],
      ['UK: Cricket Live', 'Cricket: Test Match, Day 2'],
      ['UK: Rugby Union HD', 'Rugby: Six Nations'],
      ['UK: Darts World', 'Darts: World Matchplay'],
      ['UK: Snooker Live', 'Snooker: Masters'],
      ['UK: Boxing Night', 'Boxing: Title Fight'],
      ['UK: Racing TV', 'Horse Racing: Afternoon Card'],
      ['UK: Eurosport 1', 'Live Coverage'],
    ],
  },
  {
    name: 'US| Sports',
    kind: 'sports',
    lang: 'en',
    channels: [
      ['US: NBA TV', 'Basketball: Conference Final'],
      ['US: NFL Network', 'American Football: Sunday Game'],
      ['US: MLB Live', 'Baseball: Night Game'],
      ['US: NHL Center Ice', 'Ice Hockey: Rivals Night'],
      ['US: Formula 1 TV', 'Formula 1: Grand Prix'],
      ['US: ESPN 2', 'Studio Show'],
    ],
  },
  {
    name: 'WORLD SPORT',
    kind: 'sports',
    lang: 'en',
    channels: [
      ['Cycling Tour TV', 'Cycling: Mountain Stage'],
      ['Biathlon & Skiing', 'Biathlon: Sprint'],
      ['eSports Arena', 'Valorant Masters'],
      ['Handball TV', 'Handball: EHF Cup'],
      ['Volleyball World', 'Volleyball: Nations League'],
      ['Table Tennis TV', 'Table Tennis: World Tour'],
      ['Badminton Live', 'Badminton: Open'],
      ['Athletics Channel', 'Athletics: Diamond League'],
      ['Swimming & Water Polo', 'Swimming: Finals'],
      ['Wrestling Federation', 'Wrestling: Main Event'],
      ['Futsal TV', 'Futsal: Cup'],
      ['AFL Premiership TV', 'Aussie Rules: Round 5'],
      ['Gaelic GAA TV', 'Hurling: Championship'],
      ['Rowing Championship TV', 'Regatta Day'],
      ['Triathlon TV', 'Ironman Live'],
      ['Gymnastics TV', 'Gymnastics: All-around'],
      ['Squash TV', 'Squash: World Squash Open'],
      ['Padel TV', 'Padel: Premier Tour'],
      ['Bowling Tenpin TV', 'Bowling: Masters'],
      ['Surfing WSL', 'Surfing: Pipeline'],
      ['Sailing Yachting TV', 'SailGP'],
      ['Climbing IFSC TV', 'Bouldering World Cup'],
      ['Judo & Karate TV', 'Judo: Grand Slam'],
      ['Weightlifting TV', 'Strongman Classic'],
      ['Netball TV', 'Netball: Super League'],
      ['Lacrosse TV', 'Lacrosse: Championship'],
      ['Fencing TV', 'Fencing World Cup'],
      ['Poker Tour TV', 'Poker: Main Event'],
    ],
  },
];

/** Film categories: `titles` are [title, year]. */
export const THEMED_VOD = [
  {
    name: 'SE| Barnfilmer',
    prefix: 'SE',
    genre: 'Animation, Family',
    titles: [
      ['Den modiga lilla draken', 2019],
      ['Sommaren med Pip', 2021],
    ],
  },
  {
    name: 'EN| Kids Movies',
    prefix: 'EN',
    genre: 'Animation, Family',
    titles: [
      ['The Brave Little Kite', 2018],
      ['Moonlight Meadow', 2020],
    ],
  },
];

/** Show categories: `titles` are [title, year]. */
export const THEMED_SERIES = [
  {
    name: 'SE| Barnserier',
    prefix: 'SE',
    genre: 'Animation, Kids',
    titles: [
      ['Skogsvännerna', 2020],
      ['Rymdvalparna', 2022],
    ],
  },
  {
    name: 'UK| Kids Series',
    prefix: 'EN',
    genre: 'Animation, Kids',
    titles: [
      ['Forest Friends', 2020],
      ['Space Pups', 2022],
    ],
  },
];

/** Programme titles of a themed channel: its stem, as a live event, a replay and a studio. */
export function themedProgrammeTitles(stem) {
  return [`${stem}`, `${stem} (live)`, `${stem}: studio`];
}
