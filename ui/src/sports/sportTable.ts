// The sports the Sports section knows, in display order, with the keywords that find them in a
// channel's name, group or programme title, and the generic words that mark a sport channel
// without saying which sport.

export interface SportOption {
  code: string;
  /** Shown on the interest picker's chip and as the rail title. */
  label: string;
  keywords: readonly string[];
}

function sport(code: string, label: string, keywords: string): SportOption {
  return { code, label, keywords: keywords.split(', ') };
}

export const SPORTS: readonly SportOption[] = [
  sport(
    'football',
    '⚽ Football',
    'football, soccer, fotboll, fussball, futbol, premier league, la liga, bundesliga, serie a, ligue 1, uefa, champions league, europa league, allsvenskan, fa cup, fifa world cup, mls, epl, eredivisie',
  ),
  sport('hockey', '🏒 Ice Hockey', 'hockey, ishockey, nhl, shl, khl, iihf, eishockey, hockeyallsvenskan'),
  sport('basketball', '🏀 Basketball', 'basketball, basket, nba, euroleague, ncaa, wnba'),
  sport('tennis', '🎾 Tennis', 'tennis, atp, wta, wimbledon, roland garros, us open, australian open'),
  sport(
    'motorsport',
    '🏎️ Motorsport / F1',
    'formula 1, formula one, grand prix, motogp, nascar, indycar, rally, wrc, superbike',
  ),
  sport(
    'speedway',
    '🏍️ Speedway',
    'speedway, sgp, speedway gp, speedway grand prix, elit speedway, bajen speedway, individual speedway, team speedway',
  ),
  sport('americanfootball', '🏈 American Football', 'nfl, american football, super bowl, college football'),
  sport('baseball', '⚾ Baseball', 'baseball, mlb, world series'),
  sport('golf', '⛳ Golf', 'golf, pga, ryder cup, the masters, open championship'),
  sport('cricket', '🏏 Cricket', 'cricket, ipl, test match, odi, t20'),
  sport('rugby', '🏉 Rugby', 'rugby, six nations, nrl, super rugby, rugby union, rugby league'),
  sport('combat', '🥊 Boxing / MMA', 'boxing, boxning, mma, ufc, wwe, kickboxing, bellator, fighting'),
  sport('cycling', '🚴 Cycling', 'cycling, cykel, tour de france, giro, vuelta, uci'),
  sport(
    'wintersport',
    '⛷️ Winter Sports',
    'skiing, skidor, biathlon, skidskytte, slalom, alpine, cross-country, langdskidor, snowboard, curling, luge, ski jumping, vinter, wintersport',
  ),
  sport(
    'esports',
    '🎮 eSports',
    'esports, e-sports, counter-strike, csgo, cs2, league of legends, dota, valorant, overwatch, rocket league',
  ),
  sport('handball', '🤾 Handball', 'handball, handboll, ehf, champions league handball, handbold, balonmano'),
  sport('volleyball', '🏐 Volleyball', 'volleyball, beach volley, fivb, cev, volleyboll, voleibol'),
  sport('darts', '🎯 Darts', 'darts, pdc, world matchplay, premier league darts, world darts'),
  sport('snooker', '🎱 Snooker / Billiards', 'snooker, billiards, world snooker, crucible'),
  sport('tabletennis', '🏓 Table Tennis', 'table tennis, ping pong, ittf, bordtennis, pingis'),
  sport('badminton', '🏸 Badminton', 'badminton, bwf'),
  sport(
    'athletics',
    '🏃 Athletics',
    'athletics, track and field, diamond league, marathon, world athletics, friidrott, leichtathletik',
  ),
  sport(
    'swimming',
    '🏊 Swimming',
    'swimming, aquatics, fina, world aquatics, simning, natation, water polo, waterpolo',
  ),
  sport('wrestling', '🤼 Wrestling', 'wrestling, freestyle wrestling, greco-roman, uww, brottning'),
  sport(
    'horseracing',
    '🏇 Horse Racing',
    'horse racing, horseracing, at the races, racing tv, galopp, harness racing, equestrian, dressage, showjumping',
  ),
  sport('futsal', '🥅 Futsal', 'futsal'),
  sport('aussierules', '🏉 Aussie Rules', 'aussie rules, australian rules, australian football, afl premiership'),
  sport('gaelic', '☘️ Gaelic Games', 'gaelic, hurling, camogie, gaa football'),
  sport('rowing', '🚣 Rowing', 'regatta, henley, world rowing, rowing championship'),
  sport('triathlon', '🥇 Triathlon', 'triathlon, ironman'),
  sport('gymnastics', '🤸 Gymnastics', 'gymnastics, gymnastik, artistic gymnastics'),
  sport('squash', '🎾 Squash', 'squash, psa squash, world squash'),
  sport('padel', '🎾 Padel', 'padel'),
  sport('bowling', '🎳 Bowling', 'bowling, pba tour, ten pin, tenpin'),
  sport('surfing', '🏄 Surfing', 'surfing, world surf league, wsl'),
  sport('sailing', '⛵ Sailing', 'sailing, yachting, sailgp, americas cup, ocean race'),
  sport('climbing', '🧗 Climbing', 'climbing, bouldering, ifsc'),
  sport('floorball', '🏑 Floorball', 'floorball, innebandy, salibandy'),
  sport('bandy', '🏒 Bandy', 'bandy'),
  sport('martialarts', '🥋 Martial Arts', 'judo, karate, taekwondo, sumo, martial arts'),
  sport('weightlifting', '🏋️ Weightlifting', 'weightlifting, powerlifting, strongman'),
  sport('netball', '🥅 Netball', 'netball'),
  sport('lacrosse', '🥍 Lacrosse', 'lacrosse'),
  sport('fencing', '🤺 Fencing', 'fencing, fencing world cup'),
  sport('poker', '🃏 Poker', 'poker, world series of poker, wsop, poker tour'),
];

/** Words of a sport channel that does not say which sport. */
export const GENERIC_SPORT_WORDS: readonly string[] = [
  'sport',
  'sports',
  'espn',
  'eurosport',
  'sky sport',
  'bein',
  'viaplay sport',
  'tnt sport',
  'dazn',
  'setanta',
  'premier sports',
  'supersport',
  'fanatiz',
];

/** Stream ids never shown in Sports (they stay playable everywhere else). */
export const EXCLUDED_STREAM_IDS: ReadonlySet<string> = new Set(['8197', '368483']);

export function sportLabel(code: string): string {
  return SPORTS.find((entry) => entry.code === code)?.label ?? code;
}
