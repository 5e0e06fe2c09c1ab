import { describe, expect, it } from 'vitest';
import {
  allowCategory,
  hasKidWord,
  isFamousKidsChannel,
  isKidChannel,
  langOk,
  langs,
  loose,
  orderByLanguage,
  parseLang,
} from '../../src/kids/kidsFilter';
import { KeyValueStore } from '../../src/store/store';
import { MemoryStorage } from '../support/memoryStorage';

function storeWith(keys: Record<string, string>): KeyValueStore {
  const backend = new MemoryStorage();
  for (const [key, value] of Object.entries(keys)) backend.setItem(key, value);
  return new KeyValueStore(() => backend);
}

describe('kids words', () => {
  it.each([
    ['UK| KIDS', true],
    ['SE| Barnkanalen', true],
    ['Barnkanaler', true],
    ['DE| Kinderkanal', true],
    ['FI| Lastenohjelmat', true],
    ['DK| Børnekanalen', true],
    ['FR| Dessins animés', true],
    ['ES| Niños', true],
    ['PL| Bajki dla dzieci', true],
    ['PL| Kreskówki', true],
    ['TR| Çocuk', true],
    ['VN| Thieu Nhi', true],
    ['RU| Детский мир', true],
    ['AR| قناة أطفال', true],
    ['JP| キッズステーション', true],
    ['GR| Παιδικά', true],
    ['Barnsley FC', false],
    ['Barnes & Noble TV', false],
    ['UK| Barnyard Live', true],
    ['DK| Børn', false],
    ['UK| News', false],
    ['Popular TV', false],
  ])('%s → %s', (name, expected) => expect(hasKidWord(name)).toBe(expected));

  it('knows famous kids channels by whole words, not by a kids word', () => {
    expect(isKidChannel('Cartoon Network HD')).toBe(true);
    expect(hasKidWord('Cartoon Network HD')).toBe(true);
    expect(isFamousKidsChannel('SE SVT Barn')).toBe(true);
    expect(isFamousKidsChannel('UK: Nick Jr. HD')).toBe(true);
    expect(isKidChannel('Boomerang')).toBe(true);
    expect(isKidChannel('Popular TV')).toBe(false);
    expect(isKidChannel('Clancy Docs')).toBe(false);
  });

  it('keeps adult titles with a kids word out', () => {
    expect(isKidChannel('Kids in the Hall')).toBe(false);
    expect(isKidChannel("Children's Hospital")).toBe(false);
    expect(isKidChannel('EN - Married with Children (1987)')).toBe(false);
    expect(isKidChannel('MasterChef Junior')).toBe(false);
  });

  it('survives garbage names', () => {
    const garbage = [
      '<img src=x onerror=alert(1)> KIDS',
      '🧸🎈🚀',
      'x'.repeat(500),
      'kids '.repeat(100),
      'Дети mixed 儿童 script ΚΙΔΣ',
      '|||---:::',
      '',
      undefined,
      null,
      42,
      { name: 'kids' },
    ];
    for (const name of garbage) {
      expect(() => [hasKidWord(name), isKidChannel(name), parseLang(name), langOk(name, ['en'])]).not.toThrow();
    }
    expect(isKidChannel('<img src=x onerror=alert(1)> KIDS')).toBe(true);
    expect(isKidChannel('|||---:::')).toBe(false);
    expect(langOk('|||---:::', ['en'])).toBe(false);
    expect(isKidChannel({ name: 'kids' })).toBe(false);
  });

  it('normalises accents and punctuation', () => {
    expect(loose('  Niños — DIBUJOS!! ')).toBe('ninos dibujos');
    expect(loose('Ça va')).toBe('ca va');
  });
});

describe('language gate', () => {
  it.each([
    ['UK| KIDS', 'en'],
    ['EN - KIDS', 'en'],
    ['SVENSKA BARN', 'sv'],
    ['SE| BARN', 'sv'],
    ['DE| KINDER', 'de'],
    ['US: Cartoons', 'en'],
    ['Kinderfilme (DE)', 'de'],
    ['UA| Дитячі', 'uk'],
    ['PK| Kids', 'ur'],
    ['NETFLIX KIDS', ''],
    ['XY| KIDS', ''],
    ['MULTI-SUBS KIDS', ''],
    ['LATINO - Infantil', 'es'],
  ])('%s reads as "%s"', (name, code) => expect(parseLang(name)).toBe(code));

  it.each([
    ['SE| BARN', true],
    ['UK| KIDS', true],
    ['DE| KINDER', false],
    ['NETFLIX KIDS', true],
    ['NORDIC KIDS', true],
    ['SCANDINAVIAN ▶ Barn', true],
    ['BALKAN | Crtani', false],
    ['XY| KIDS', false],
    ['XY| Cartoon Network', false],
    ['DE| Cartoon Network', false],
    ['BG| Kids', false],
    ['Kids Planet', true],
  ])('with [sv, en] %s passes: %s', (name, expected) => expect(langOk(name, ['sv', 'en'])).toBe(expected));

  it('lets everything through when no language is chosen', () => {
    expect(langOk('DE| KINDER', [])).toBe(true);
  });

  it('orders by the chosen languages, keeping the order within each language', () => {
    const names = ['SE| Barn', 'Kids', 'UK| Kids', 'SE| Tecknat', 'NORDIC Kids', 'EN - Cartoons'];
    expect(orderByLanguage(names, (name) => name, ['en', 'sv'])).toEqual([
      'UK| Kids',
      'EN - Cartoons',
      'SE| Barn',
      'SE| Tecknat',
      'NORDIC Kids',
      'Kids',
    ]);
  });
});

describe('profile keys and the category test', () => {
  it.each([
    ['["sv","en"]', ['sv', 'en']],
    ['["sv","sv",5,null,"<b>","en"]', ['sv', 'en']],
    ['"sv"', []],
    ['{"0":"sv"}', []],
    ['not json', []],
    ['[]', []],
  ])('stored languages %s read as %j', (stored, expected) =>
    expect(langs(storeWith({ iptv_kids_langs: stored }))).toEqual(expected),
  );

  it('allows every category outside a kids profile, and only kids categories in the languages inside one', () => {
    const adult = storeWith({});
    const kids = storeWith({ iptv_is_kids: '1', iptv_kids_langs: '["sv"]' });
    expect(allowCategory('UK| News', adult)).toBe(true);
    expect(allowCategory('SE| Barn', kids)).toBe(true);
    expect(allowCategory('UK| Kids', kids)).toBe(false);
    expect(allowCategory('SE| News', kids)).toBe(false);
    // A famous channel's name does not make a category child-safe.
    expect(allowCategory('SE| Boomerang', kids)).toBe(false);
  });
});
