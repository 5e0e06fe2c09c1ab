// Language tables for reading a provider's name prefix ("UK| KIDS", "EN - KIDS", "SVENSKA BARN"):
// short prefix codes, country and language names, neutral service and quality words, and words
// that stand for several languages at once.

function table(rows: ReadonlyArray<readonly [string, string]>): ReadonlyMap<string, string> {
  const map = new Map<string, string>();
  for (const [codes, language] of rows) for (const code of codes.split(' ')) map.set(code, language);
  return map;
}

/** Prefix codes; tested only on words of at most three characters. */
export const PREFIX_CODES = table([
  ['en eng us usa uk gb ie au nz za ca', 'en'],
  ['sv se swe', 'sv'],
  ['no nor nb nn', 'no'],
  ['da dk dan', 'da'],
  ['fi fin', 'fi'],
  ['is', 'is'],
  ['de ger deu at ch', 'de'],
  ['fr fra be lu', 'fr'],
  ['es esp spa mx la', 'es'],
  ['pt por br bra', 'pt'],
  ['it ita', 'it'],
  ['nl nld dut', 'nl'],
  ['pl pol', 'pl'],
  ['ru rus', 'ru'],
  ['el gr gre', 'el'],
  ['cs cz cze', 'cs'],
  ['hu hun', 'hu'],
  ['ro rom', 'ro'],
  ['ua ukr', 'uk'],
  ['ar ara sa ae eg qa kw ma dz tn iq ly jo lb', 'ar'],
  ['he il heb', 'he'],
  ['fa ir per', 'fa'],
  ['tr tur', 'tr'],
  ['hi in ind', 'hi'],
  ['pk', 'ur'],
  ['ja jp', 'ja'],
  ['ko kr', 'ko'],
  ['zh cn', 'zh'],
  ['yue hk', 'yue'],
  ['th', 'th'],
  ['vi vn', 'vi'],
  ['id my', 'id'],
  ['tl ph', 'tl'],
  ['al sq', 'sq'],
  ['ku', 'ku'],
  ['bg', 'bg'],
  ['sr', 'sr'],
  ['hr', 'hr'],
]);

/** Country and language names. */
export const LANGUAGE_NAMES = table([
  ['english', 'en'],
  ['svenska sverige swedish', 'sv'],
  ['norge norsk norway norwegian', 'no'],
  ['suomi suomen finland finnish', 'fi'],
  ['denmark danmark danish dansk', 'da'],
  ['germany german deutschland deutsch', 'de'],
  ['france french francais frankrijk', 'fr'],
  ['italy italia italian italiano', 'it'],
  ['spain espana espanol spanish', 'es'],
  ['portugal brazil brasil portuguese', 'pt'],
  ['netherlands holland dutch nederland belgium belgie', 'nl'],
  ['greece greek', 'el'],
  ['poland polska polish', 'pl'],
  ['russia russian', 'ru'],
  ['turkey turkish', 'tr'],
  ['arabic', 'ar'],
  ['hebrew israel', 'he'],
  ['latino latin', 'es'],
  ['kurdish kurd', 'ku'],
  ['romania', 'ro'],
  ['hungary', 'hu'],
  ['czech', 'cs'],
  ['ukraine ukranian', 'uk'],
  ['india', 'hi'],
  ['pakistan', 'ur'],
  ['persia iran', 'fa'],
]);

/** Services, groupings and quality tags: they say nothing about the language. */
export const NEUTRAL_WORDS: ReadonlySet<string> = new Set(
  'netflix disney amazon apple viaplay hbo max hulu paramount peacock skyshowtime sky canal multi world top vip bluray uhd hd fhd best new all global international mix'.split(
    ' ',
  ),
);

/** Words that stand for several languages. */
export const MULTI_REGION_WORDS: ReadonlyMap<string, readonly string[]> = new Map([
  ['nordic', ['sv', 'no', 'da', 'fi', 'is']],
  ['scandinavia', ['sv', 'no', 'da']],
  ['scandinavian', ['sv', 'no', 'da']],
  ['exyu', ['sr', 'hr', 'bs', 'sl', 'mk']],
  ['balkan', ['sr', 'hr', 'bg', 'el', 'ro', 'sq']],
  ['latino', ['es']],
  ['arabia', ['ar']],
  ['mena', ['ar']],
]);
