import { afterEach, describe, expect, it } from 'vitest';
import { parseM3U } from '../../src/provider/m3u';
import { REHOME_MIN_TEXT_LENGTH, rehomeInBackground, type IdleScheduler } from '../../src/provider/m3uRehome';
import { ensureM3U, forgetM3U, resetM3UForTests } from '../../src/provider/m3uSource';
import { memoryStore } from './support';

/** A scheduler run by hand: the waiting work, and how many runs were cancelled. */
function manualScheduler() {
  const waiting: Array<() => void> = [];
  let cancelled = 0;
  const schedule: IdleScheduler = (work) => {
    const run = () => work({ timeRemaining: () => 0 });
    waiting.push(run);
    return () => {
      const at = waiting.indexOf(run);
      if (at >= 0) waiting.splice(at, 1);
      cancelled++;
    };
  };
  return {
    schedule,
    waiting,
    cancelled: () => cancelled,
    runAll(): number {
      let runs = 0;
      while (waiting.length > 0) {
        waiting.shift()!();
        runs++;
      }
      return runs;
    },
  };
}

/** A playlist with every kind of kept string, long enough to be views of the text. */
function playlist(entries: number): string {
  const lines = ['#EXTM3U x-tvg-url="http://guide.example/one-guide.xml,http://guide.example/two.xml"'];
  for (let index = 0; index < entries; index++) {
    const group = `Group number ${index % 7} — ünïcode`;
    const id = `channel.guide.id.${Math.floor(index / 3)}`;
    const rare =
      index % 5 === 0
        ? ` user-agent="Agent/1.0 (long enough ${index % 2})" catchup="shift" catchup-source="?utc={utc}&lutc={lutc}&n=${index}" catchup-days="3"`
        : '';
    lines.push(
      `#EXTINF:-1 tvg-id="${id}" tvg-logo="http://logos.example/${index}.png" group-title="${group}"${rare},Channel name ${index}`,
    );
    if (index % 11 === 0) lines.push('#EXTVLCOPT:http-referrer=http://referrer.example/page');
    const suffix = index % 13 === 0 ? `|X-Token=token-value-${index}&User-Agent=Piped agent string` : '';
    lines.push(`http://streams.example/live/user/pass/${index}.ts${suffix}`);
  }
  return lines.join('\n');
}

afterEach(() => resetM3UForTests());

describe('rehomeInBackground', () => {
  it('leaves every value as it was, in idle slices', () => {
    const catalogue = parseM3U(playlist(5000));
    const before = structuredClone(catalogue);
    const scheduler = manualScheduler();
    rehomeInBackground(catalogue, scheduler.schedule);
    expect(scheduler.runAll()).toBeGreaterThan(1);
    expect(catalogue).toEqual(before);
    expect(catalogue.all.filter((entry) => entry.stream_options?.headers)).not.toHaveLength(0);
    expect(catalogue.all.filter((entry) => entry.catchup_source)).not.toHaveLength(0);
    // The same entry objects, in the lists they were in.
    expect(catalogue.items.g_0![0]).toBe(catalogue.all[0]);
  });

  it('touches nothing once cancelled', () => {
    const catalogue = parseM3U(playlist(3000));
    const scheduler = manualScheduler();
    const cancel = rehomeInBackground(catalogue, scheduler.schedule);
    cancel();
    expect(scheduler.waiting).toHaveLength(0);
    expect(scheduler.cancelled()).toBe(1);
  });
});

describe('ensureM3U moving the strings off a large playlist', () => {
  const large = playlist(Math.ceil(REHOME_MIN_TEXT_LENGTH / 200));

  function storeWith(text: string) {
    const { store } = memoryStore();
    store.setJson('iptv_playlists', [
      { id: 'pl_1', source_type: 'm3u', url: 'm3u://pl_1', m3u_url: '', m3u_text: text },
    ]);
    store.set('iptv_active_playlist', 'pl_1');
    return store;
  }
  const unused = {
    fetch: () => Promise.reject(new Error('unused')),
    hostAvailable: () => false,
    fetchThroughHost: () => Promise.reject(new Error('unused')),
  };

  it('starts only for a large text, and stops when the catalogue is forgotten', async () => {
    expect(large.length).toBeGreaterThanOrEqual(REHOME_MIN_TEXT_LENGTH);
    const scheduler = manualScheduler();
    await ensureM3U(unused, storeWith(playlist(100)), scheduler.schedule);
    expect(scheduler.waiting).toHaveLength(0);
    forgetM3U();
    const held = await ensureM3U(unused, storeWith(large), scheduler.schedule);
    expect(scheduler.waiting).toHaveLength(1);
    const before = structuredClone(held);
    scheduler.waiting.shift()!();
    forgetM3U();
    expect(scheduler.waiting).toHaveLength(0);
    expect(scheduler.cancelled()).toBe(1);
    expect(held).toEqual(before);
  });

  it('starts nothing for a load forgotten before it finished', async () => {
    const scheduler = manualScheduler();
    const loading = ensureM3U(unused, storeWith(large), scheduler.schedule);
    forgetM3U();
    await loading;
    expect(scheduler.waiting).toHaveLength(0);
  });
});
