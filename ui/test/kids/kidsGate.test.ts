import { beforeEach, describe, expect, it } from 'vitest';
import { KidsGate, type GateScreen } from '../../src/kids/kidsGate';
import type { CatalogueItem, CatalogueSection, CategoryRecord } from '../../src/provider/types';

const LIVE: CategoryRecord[] = [
  { category_id: 1, category_name: 'UK| News' },
  { category_id: 2, category_name: 'SE| Barn' },
  { category_id: 3, category_name: 'UK| KIDS' },
  { category_id: 4, category_name: 'SE| Allmänt' },
  { category_id: 5, category_name: 'DE| KINDER' },
  { category_id: 6, category_name: 'XY| KIDS' },
];
const SERIES: CategoryRecord[] = [
  { category_id: 30, category_name: 'EN| Drama' },
  { category_id: 31, category_name: 'SVENSKA BARN' },
];
const CHANNELS: CatalogueItem[] = [
  { name: 'UK: News 24', stream_id: 1, category_id: 1 },
  { name: 'Lilla Kanalen', stream_id: 2, category_id: 2 },
  { name: 'UK: Toon Box', stream_id: 3, category_id: 3 },
  { name: 'DE| Cartoon Network', stream_id: 4, category_id: 3 },
  { name: 'SE: SVT Barn', stream_id: 5, category_id: 4 },
  { name: 'SE: Nyheter', stream_id: 6, category_id: 4 },
  { name: 'DE: Kika', stream_id: 7, category_id: 5 },
];
const SHOWS: CatalogueItem[] = [
  { name: 'Lantern Bay', series_id: 1, category_id: 30 },
  { name: 'Rymdvalparna', series_id: 2, category_id: 31 },
];

function fakeScreen(failing: CatalogueSection[] = []): GateScreen {
  const categories: Record<CatalogueSection, CategoryRecord[]> = { live: LIVE, vod: [], series: SERIES };
  const whole: Record<string, CatalogueItem[]> = { live: CHANNELS, series: SHOWS };
  return {
    isM3U: false,
    section: 'live',
    loader: {
      cachedCategories: () => undefined,
      loadCategories: (section) =>
        Promise.resolve(
          failing.includes(section)
            ? { categories: [], source: 'failed' }
            : { categories: categories[section], source: 'provider' },
        ),
      memoryItems: (section, id) => (id === 'all' ? whole[section] : undefined),
    },
    wholeSection: (section) => Promise.resolve(whole[section] ?? []),
  };
}

const names = (list: readonly { name?: string; category_name?: string }[]) =>
  list.map((entry) => entry.category_name ?? entry.name);

beforeEach(() => localStorage.clear());

describe('kids gate', () => {
  it('lets everything through outside a kids profile', async () => {
    const gate = new KidsGate(fakeScreen());
    await gate.initialise();
    expect(gate.categories('live', LIVE)).toBe(LIVE);
    expect(gate.items(CHANNELS, 'live', true)).toBe(CHANNELS);
  });

  it('shows nothing to a kids profile without (readable) languages', async () => {
    localStorage.setItem('iptv_is_kids', '1');
    localStorage.setItem('iptv_kids_langs', '["<img>",42]');
    const gate = new KidsGate(fakeScreen());
    await gate.initialise();
    expect(gate.ready).toBe(false);
    expect(gate.categories('live', LIVE)).toEqual([]);
    expect(gate.items(CHANNELS, 'live', true)).toEqual([]);
    expect(gate.allows(SHOWS[1]!, 'series')).toBe(false);
  });

  it('lists kids categories of the chosen languages in their order, and mixed ones after the scan', async () => {
    localStorage.setItem('iptv_is_kids', '1');
    localStorage.setItem('iptv_kids_langs', '["sv","en"]');
    const gate = new KidsGate(fakeScreen());
    await gate.initialise();
    expect(names(gate.categories('live', LIVE))).toEqual(['SE| Barn', 'UK| KIDS']);
    expect(await gate.scanLive(LIVE)).toBe(true);
    expect(names(gate.categories('live', LIVE))).toEqual(['SE| Barn', 'SE| Allmänt', 'UK| KIDS']);
    // The general Swedish category shows only its kids channel; the German kids channel in an
    // English kids category stays hidden.
    expect(names(gate.items(CHANNELS, 'live', true))).toEqual(['Lilla Kanalen', 'SE: SVT Barn', 'UK: Toon Box']);
    expect(await gate.scanLive(LIVE)).toBe(false);
  });

  it('decides shows by their category, looked up when a record carries only its id', async () => {
    localStorage.setItem('iptv_is_kids', '1');
    localStorage.setItem('iptv_kids_langs', '["sv"]');
    const gate = new KidsGate(fakeScreen());
    expect(gate.allows({ series_id: 2 }, 'series')).toBe(false);
    await gate.initialise();
    expect(gate.allows({ series_id: 2 }, 'series')).toBe(true);
    expect(gate.allows({ series_id: 1 }, 'series')).toBe(false);
    expect(gate.allows({ series_id: 99 }, 'series')).toBe(false);
  });

  it('keeps a section hidden when its categories could not be fetched', async () => {
    localStorage.setItem('iptv_is_kids', '1');
    localStorage.setItem('iptv_kids_langs', '["sv"]');
    const gate = new KidsGate(fakeScreen(['series']));
    await gate.initialise();
    expect(gate.allows(SHOWS[1]!, 'series')).toBe(false);
    expect(gate.allows(CHANNELS[1]!, 'live')).toBe(true);
  });
});
