import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { Catalogue } from '../lib/catalogue.mjs';
import { Guide } from '../lib/guide.mjs';
import { Zone } from '../lib/zone.mjs';

const NOW = 1_790_000_000;

describe('themed categories', () => {
  const catalogue = new Catalogue({ live: 40, vod: 20, series: 10, nowSeconds: NOW });
  const channelsOf = (name) => {
    const category = catalogue.liveCategories.find((entry) => entry.name === name);
    const range = catalogue.live.ranges.get(category.id);
    return catalogue.live.items.slice(range.start, range.end);
  };

  test('follow the generated catalogue without changing it', () => {
    const plain = new Catalogue({ live: 40, vod: 20, series: 10, nowSeconds: NOW });
    assert.deepEqual(plain.live.items.slice(0, 40), catalogue.live.items.slice(0, 40));
    const ids = catalogue.live.items.map((item) => item.stream_id);
    assert.deepEqual(
      ids,
      ids.map((_, index) => index + 1),
    );
    for (const name of ['UK| KIDS', 'EN - KIDS', 'SVENSKA BARN', 'XY| KIDS', 'SE| Barnfilmer', 'SE| Barnserier']) {
      const all = [...catalogue.liveCategories, ...catalogue.vodCategories, ...catalogue.seriesCategories];
      assert.ok(
        all.some((category) => category.name === name),
        name,
      );
    }
    assert.ok(channelsOf('UK| KIDS').some((item) => item.name === 'XY| Boomerang'));
    assert.equal(catalogue.seriesInfo(catalogue.series.items.at(-1).series_id).info.name.startsWith('EN - '), true);
    assert.equal(new Catalogue({ live: 0, vod: 0, series: 0 }).live.items.length, 0);
  });

  test('sport channels always have a match on in the guide', () => {
    const guide = new Guide(catalogue, new Zone('Europe/Stockholm'));
    for (const item of channelsOf('UK| Sports Events').slice(1)) {
      const [now] = guide.programmes(item, NOW, NOW + 1);
      assert.ok(now && now.start <= NOW && NOW < now.stop, item.name);
      assert.ok(now.title.length > 0);
    }
    assert.match(guide.programmes(channelsOf('US| Sports')[0], NOW, NOW + 1)[0].title, /^Basketball/);
  });
});
