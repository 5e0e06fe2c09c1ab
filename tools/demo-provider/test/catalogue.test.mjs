import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { Catalogue, SIZE_LIMITS } from '../lib/catalogue.mjs';
import { Zone } from '../lib/zone.mjs';

const NOW = 1_790_000_000;

describe('catalogue', () => {
  test('the same seed gives the same catalogue, another seed another one', () => {
    const make = (seed) => new Catalogue({ seed, live: 50, vod: 50, series: 20, nowSeconds: NOW });
    const text = (catalogue) =>
      JSON.stringify([catalogue.live.items, catalogue.vod.items, catalogue.series.items, catalogue.seriesInfo(7)]);
    assert.equal(text(make(4)), text(make(4)));
    assert.notEqual(text(make(4)), text(make(5)));
  });

  test('sizes outside the limits are refused', () => {
    for (const sizes of [{ live: -1 }, { vod: SIZE_LIMITS.vod + 1 }, { series: 1.5 }, { live: '10' }]) {
      assert.throws(() => new Catalogue({ live: 1, vod: 1, series: 1, ...sizes }), RangeError, JSON.stringify(sizes));
    }
    const empty = new Catalogue({ live: 0, vod: 0, series: 0 });
    assert.equal(empty.live.items.length + empty.vod.items.length + empty.series.items.length, 0);
  });

  test('large catalogues keep ids unique and every episode id resolves to its show', () => {
    const catalogue = new Catalogue({ live: 2000, vod: 20_000, series: 300, nowSeconds: NOW });
    const ids = [...catalogue.live.items, ...catalogue.vod.items].map((item) => item.stream_id);
    assert.equal(new Set(ids).size, ids.length);
    for (const item of catalogue.series.items) {
      const info = catalogue.seriesInfo(item.series_id);
      for (const episode of Object.values(info.episodes).flat()) {
        assert.deepEqual(catalogue.episode(episode.id), {
          seriesId: item.series_id,
          extension: episode.container_extension,
        });
        ids.push(Number(episode.id));
      }
    }
    assert.equal(new Set(ids).size, ids.length, 'episode ids do not collide with channels or films');
    assert.equal(catalogue.episode('5000000000'), null);
    assert.equal(catalogue.episode('abc'), null);
  });

  test('some shows send no season list, some carry specials', () => {
    const catalogue = new Catalogue({ live: 0, vod: 0, series: 20, nowSeconds: NOW });
    const infos = catalogue.series.items.map((item) => catalogue.seriesInfo(item.series_id));
    assert.ok(infos.some((info) => info.seasons.length === 0 && Object.keys(info.episodes).length > 0));
    assert.ok(infos.some((info) => '0' in info.episodes));
  });
});

describe('server time zone', () => {
  const zone = new Zone('Europe/Stockholm');
  const cases = [
    // [epoch seconds, wall-clock text, XMLTV text]
    [1_705_338_000, '2024-01-15 18:00:00', '20240115180000 +0100'],
    [1_720_018_800, '2024-07-03 17:00:00', '20240703170000 +0200'],
    [1_711_846_800, '2024-03-31 03:00:00', '20240331030000 +0200'],
  ];
  for (const [epoch, wall, xmltv] of cases) {
    test(`${wall} both ways`, () => {
      assert.equal(zone.wallText(epoch), wall);
      assert.equal(zone.xmltvText(epoch), xmltv);
      const [date, time] = wall.split(' ');
      const [year, month, day] = date.split('-').map(Number);
      const [hour, minute] = time.split(':').map(Number);
      assert.equal(zone.wallToEpoch(year, month, day, hour, minute), epoch);
    });
  }

  test('an unknown zone is refused', () => {
    assert.throws(() => new Zone('Mars/Olympus'), RangeError);
  });
});
