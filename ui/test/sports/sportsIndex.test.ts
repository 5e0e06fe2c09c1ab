import { describe, expect, it } from 'vitest';
import type { CatalogueItem } from '../../src/provider/types';
import {
  buildSportsIndex,
  chSports,
  classifyText,
  countryBoost,
  planSports,
  sportRank,
  watchCounts,
} from '../../src/sports/sportsIndex';
import { SPORTS } from '../../src/sports/sportTable';
import { normTxt } from '../../src/browse/fuzzy';

const channel = (name: string, extra: Partial<CatalogueItem> = {}): CatalogueItem => ({
  name,
  stream_id: name.length * 7 + name.charCodeAt(0),
  ...extra,
});

describe('sport classification', () => {
  it('finds every sport by each of its keywords, written as a provider might', () => {
    expect(SPORTS).toHaveLength(45);
    for (const sport of SPORTS) {
      for (const keyword of sport.keywords) {
        const shouted = `UK| ${keyword.toUpperCase().replace(/ /g, '  ')} HD`;
        expect(chSports(channel(shouted)), `${keyword} → ${sport.code}`).toContain(sport.code);
      }
    }
  });

  it.each([
    ['SE: TV4 Hockey', '', ['hockey']],
    ['Cross-Country Live', '', ['wintersport']],
    ['E-Sports Arena', '', ['esports']],
    ['Greco-Roman Nights', '', ['wrestling']],
    ['Sky-Sports Premier League', '', ['football']],
    ['Venus Open Air', '', []],
    ['Arena 1', 'SE| Sports', []],
    ['Fotbollskanalen', '', ['football']],
    ['Arena 4', 'UK| Sports', []],
    ['Arena 4', 'Live', []],
    ['Channel 9', 'Sports', ['tennis']],
    ['Replay TV', '', []],
    ['Conflict Zone', '', []],
    ['News Summary', '', []],
    ['Cup Final Show', '', []],
    ['NBA TV', '', ['basketball']],
    ['DAZN1 NFL', '', ['americanfootball']],
  ])('%s / %s → %j', (name, group, codes) => {
    const programme = name === 'Channel 9' ? 'Wimbledon: Final' : '';
    expect(classifyText(name, group, programme).codes).toEqual(codes);
  });

  it('tells generic sport channels from the rest', () => {
    expect(classifyText('Eurosport 1', '')).toEqual({ codes: [], isSport: true });
    expect(classifyText('Arena 4', 'UK| Sports').isSport).toBe(true);
    expect(classifyText('Nature World', 'DOCUMENTARY').isSport).toBe(false);
    // A programme title names a sport, but only name and group make a generic sport channel.
    expect(classifyText('Nature World', '', 'Sports Tonight').isSport).toBe(false);
  });

  it('reads a raw name exactly as its normTxt form', () => {
    const names = [
      'ＵＫ｜Ｆｏｏｔｂａｌｌ',
      'SE:\u00a0Ishockey\u2003SHL',
      'Tennis🎾Live',
      '𝐍𝐁𝐀 Basket-Ball',
      'İstanbul Futbol — KHL',
      'Eurosport\tᴴᴰ',
      'ДЕТИ rugby-league ΜΠΑΣΚΕΤ',
      'MMA\u0301 fighting',
    ];
    for (const name of names) expect(classifyText(name, ''), name).toEqual(classifyText(normTxt(name), ''));
  });

  it('survives garbage names', () => {
    for (const name of ['<b>NHL</b>', '⚽⚽⚽', 'x'.repeat(500), '!!!', 'Футбол 1 футбол', '', undefined, 7]) {
      expect(() => classifyText(name, name, name)).not.toThrow();
    }
    expect(classifyText('<b>NHL</b>', '').codes).toEqual(['hockey']);
    expect(classifyText('!!!', '').isSport).toBe(false);
  });
});

describe('sports index', () => {
  it('skips placeholders and excluded ids, uses category names, and is reused for the same list', () => {
    const list = [
      channel('### SERIE A PPV ###'),
      channel('  #Football backup'),
      channel('Football Zone', { stream_id: 8197 }),
      channel('Football Zone', { stream_id: '368483' }),
      channel('Arena 4', { category_id: 10 }),
      channel('Nature World', { category_id: 11 }),
      channel('NHL Live'),
    ];
    const names = new Map([
      ['10', 'SE| Sports'],
      ['11', 'DOCUMENTARY'],
    ]);
    const index = buildSportsIndex(list, names);
    expect(index.map((entry) => [entry.channel.name, entry.codes])).toEqual([
      ['Arena 4', []],
      ['NHL Live', ['hockey']],
    ]);
    expect(buildSportsIndex(list, names)).toBe(index);
  });

  it('boosts the viewer’s countries in region order', () => {
    const regions = ['SE', 'UK', 'US'];
    expect(countryBoost(normTxt('SE: TV4 Hockey'), regions)).toBe(3);
    expect(countryBoost(normTxt('Sky Sports UK| Sports'), regions)).toBe(2);
    expect(countryBoost(normTxt('US| ESPN'), regions)).toBe(1);
    expect(countryBoost(normTxt('SERBIA Sport'), regions)).toBe(0);
    expect(countryBoost(normTxt('SE| Sport'), [])).toBe(0);
  });

  it('ranks interests above up to nine watches', () => {
    const football = Array.from({ length: 20 }, () => ({ name: 'Football: A vs B', category_name: 'UK| Sports' }));
    expect(sportRank('football', ['tennis'], watchCounts(football))).toBe(2000);
    expect(sportRank('tennis', ['tennis'], watchCounts(football))).toBe(1000);
    expect(sportRank('tennis', ['golf', 'tennis'], new Map())).toBe(999);
  });
});

describe('sports plan', () => {
  const list = [
    channel('UK: Tennis Live', { stream_id: 1 }),
    channel('Football Zone', { stream_id: 2 }),
    channel('Eurosport 1', { stream_id: 3 }),
    channel('SE: TV4 Hockey', { stream_id: 4 }),
    channel('UK: Ice Hockey TV', { stream_id: 5 }),
    channel('SE: Fotboll', { stream_id: 6 }),
  ];
  const index = buildSportsIndex(list);
  const base = { index, isFavourite: () => false, interests: [] as string[], history: [], regions: ['SE', 'UK'] };
  const names = (items: readonly CatalogueItem[]) => items.map((item) => item.name);

  it('orders rails by interests, channels by country, generic ones last', () => {
    const plan = planSports({ ...base, interests: ['hockey', 'tennis'] });
    expect(plan.rails.map((rail) => rail.code)).toEqual(['hockey', 'tennis', 'football']);
    expect(names(plan.rails[0]!.channels)).toEqual(['SE: TV4 Hockey', 'UK: Ice Hockey TV']);
    expect(names(plan.rails[2]!.channels)).toEqual(['SE: Fotboll', 'Football Zone']);
    expect(names(plan.more.channels)).toEqual(['Eurosport 1']);
    expect(plan.hero?.name).toBe('SE: TV4 Hockey');
  });

  it('lets watches outrank a stated interest, and first-met order break ties', () => {
    const watched = Array.from({ length: 20 }, () => ({ name: 'Football: A vs B' }));
    expect(planSports({ ...base, interests: ['tennis'], history: watched }).rails.map((rail) => rail.code)).toEqual([
      'football',
      'tennis',
      'hockey',
    ]);
    expect(planSports(base).rails.map((rail) => rail.code)).toEqual(['tennis', 'football', 'hockey']);
  });

  it('puts the first favourite in the hero and counts every favourite', () => {
    const plan = planSports({ ...base, isFavourite: (item) => item.stream_id === 3 || item.stream_id === 5 });
    expect(plan.hero?.name).toBe('Eurosport 1');
    expect(names(plan.favourites.channels)).toEqual(['Eurosport 1', 'UK: Ice Hockey TV']);
    expect(plan.favourites.count).toBe(2);
  });

  it('has no hero without sport channels', () => {
    expect(planSports({ ...base, index: [] }).hero).toBeNull();
  });
});
