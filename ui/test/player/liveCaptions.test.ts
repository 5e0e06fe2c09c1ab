import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { primingText, readCaptionEvent } from '../../src/player/liveCaptions';
import '../../src/player/overlay/LiveCaptions';
import { Overlay } from '../../src/player/overlay/Overlay';
import { FakeHost, memoryStore, settle } from './support';

const LIVE = {
  stream_url: 'http://h/live/u/p/5.m3u8',
  stream_section: 'live',
  stream_id: '5',
  stream_name: 'News 24 — HD',
  iptv_url: 'http://h',
};
const FILM = { stream_url: 'http://h/movie/u/p/7.mkv', stream_section: 'vod', stream_id: '7', stream_name: 'Heist' };
const GUIDE = { epg_listings: [{ title: btoa('Evening News'), description: btoa('Headlines from around the world') }] };

let host: FakeHost;
let shortGuide: ReturnType<typeof vi.fn>;

function open(entries: Record<string, string>, stored?: ReturnType<typeof memoryStore>) {
  const { store } = stored ?? memoryStore(entries);
  const overlay = new Overlay({
    host: host.port(),
    store,
    seriesInfo: vi.fn(async () => ({})),
    shortGuide,
    now: () => Date.now(),
  });
  document.body.replaceChildren(overlay.root);
  overlay.start();
  return { store, root: overlay.root };
}

function entry(root: HTMLElement): HTMLElement | null {
  return root.querySelector('.pctl-menu-subtitles .pctl-cc-entry');
}

function panelItems(root: HTMLElement, list: string): string[] {
  return [...root.querySelectorAll(`.pctl-cc-panel .${list} .pctl-menu-item`)].map(
    (item) => `${item.classList.contains('ticked') ? '✓' : ''}${item.querySelector('.pctl-label')?.textContent}`,
  );
}

function choose(root: HTMLElement, list: string, label: string): void {
  const item = [...root.querySelectorAll<HTMLElement>(`.pctl-cc-panel .${list} .pctl-menu-item`)].find(
    (node) => node.querySelector('.pctl-label')?.textContent === label,
  );
  if (!item) throw new Error(`no "${label}"`);
  item.click();
}

function captionLine(root: HTMLElement): string | null {
  const line = root.querySelector<HTMLElement>('.pctl-caption-line')!;
  return line.hidden ? null : line.textContent;
}

function commands(): string[] {
  return host.calls
    .filter((call) => call.name.startsWith('captions_') && call.name !== 'captions_available')
    .map((call) => `${call.name} ${JSON.stringify(call.args)}`);
}

beforeEach(() => {
  vi.useFakeTimers();
  host = new FakeHost();
  host.answer('captions_available', true);
  shortGuide = vi.fn(async () => GUIDE);
});
afterEach(() => vi.useRealTimers());

describe('priming text and caption events', () => {
  it('joins name, programme and description and cuts to 700 characters', () => {
    expect(primingText('News 24', GUIDE)).toBe('News 24. Evening News. Headlines from around the world');
    expect(primingText('News 24', { epg_listings: [{ title: '', description: 7 }] })).toBe('News 24');
    expect(primingText('x', { epg_listings: [{ title: 'y'.repeat(100_000) }] })).toHaveLength(700);
    expect(primingText('Heist', null)).toBe('Heist');
  });

  it.each([
    ['translation while translating', { type: 'caption', text: 'hello', tr: 'hola' }, true, 'line:hola'],
    ['text while transcribing only', { type: 'caption', text: 'hello', tr: 'hola' }, false, 'line:hello'],
    ['text when the translation is empty', { type: 'caption', text: 'hello', tr: '' }, true, 'line:hello'],
    ['nothing for an empty line', { type: 'caption', text: '  ' }, false, 'ignored'],
    ['nothing for a line that is no text', { type: 'caption', text: { a: 1 } }, false, 'ignored'],
    ['an error', { type: 'error', msg: 'no sound server' }, false, 'error:no sound server'],
    ['the end', { type: 'ended' }, true, 'ended'],
    ['garbage', 'caption', true, 'ignored'],
  ])('reads %s', (_name, payload, translating, expected) => {
    const event = readCaptionEvent(payload, translating);
    const text = event.kind === 'line' ? `:${event.text}` : event.kind === 'error' ? `:${event.message}` : '';
    expect(`${event.kind}${text}`).toBe(expected);
  });
});

describe('the entry and the panel', () => {
  it('is hidden, and a stored "on" cleared, where captions cannot run', async () => {
    host.answer('captions_available', false);
    const { root, store } = open({ ...LIVE, cc_enabled: '1', cc_target: 'sv' });
    await settle();
    expect(entry(root)).toBeNull();
    expect(store.get('cc_enabled')).toBe('0');
    expect(commands()).toEqual([]);
  });

  it('opens the panel from the first menu entry and lists targets and models in order', async () => {
    const { root } = open(LIVE);
    await settle();
    const menu = root.querySelector('.pctl-menu-subtitles')!;
    expect(menu.querySelector('.pctl-menu-item')?.textContent).toBe('🎤 Live Captions (BETA)›');
    entry(root)!.click();
    const panel = root.querySelector<HTMLElement>('.pctl-cc-panel')!;
    expect(panel.hidden).toBe(false);
    expect(panel.querySelector('.pctl-cc-heading')?.textContent).toBe('Live Captions (BETA)');
    expect(panel.querySelector('.pctl-cc-subheading')?.textContent).toBe('On-device · CPU');
    expect(panelItems(root, 'pctl-cc-targets').slice(0, 4)).toEqual([
      '✓Off',
      'Transcribe only (no translation)',
      'English',
      'Swedish',
    ]);
    expect(panelItems(root, 'pctl-cc-targets')).toHaveLength(19);
    expect(panelItems(root, 'pctl-cc-models')).toEqual([
      'Tiny (fastest)',
      'Base',
      '✓Small (recommended)',
      'Medium (most accurate, slowest)',
    ]);
  });

  it.each([
    ['its button', (root: HTMLElement) => root.querySelector<HTMLElement>('.pctl-cc-close')!.click()],
    ['Escape', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
    ['Backspace', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true }))],
    ['the back key', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'GoBack', bubbles: true }))],
    ['a click outside', (root: HTMLElement) => root.querySelector<HTMLElement>('.pctl-top')!.click()],
  ])('closes with %s without leaving the player or pausing', async (_name, close) => {
    const { root } = open(LIVE);
    await settle();
    entry(root)!.click();
    close(root);
    vi.advanceTimersByTime(1_000);
    await settle();
    expect(root.querySelector<HTMLElement>('.pctl-cc-panel')!.hidden).toBe(true);
    expect(host.names()).not.toContain('mpv_stop');
    expect(host.sets('pause')).toEqual([]);
  });
});

describe('turning captions on and off', () => {
  it('starts with the target, model and the programme as context, and shows translated lines', async () => {
    const { root, store } = open({ ...LIVE, cc_model: 'base' });
    await settle();
    entry(root)!.click();
    choose(root, 'pctl-cc-targets', 'Spanish');
    expect(captionLine(root)).toBe('Starting live captions…');
    await settle();
    expect(commands()).toEqual([
      'captions_start {"target":"es","model":"base","context":"News 24. Evening News. Headlines from around the world"}',
    ]);
    expect(shortGuide).toHaveBeenCalledWith('5');
    expect([store.get('cc_enabled'), store.get('cc_target')]).toEqual(['1', 'es']);
    expect(entry(root)?.textContent).toBe('🎤 Live Captions (BETA) · Spanish›');
    expect(entry(root)?.classList.contains('lit')).toBe(true);
    expect(panelItems(root, 'pctl-cc-targets').filter((item) => item.startsWith('✓'))).toEqual(['✓Spanish']);

    host.deliver('caption', { type: 'caption', text: 'good evening', tr: 'buenas tardes' });
    expect(captionLine(root)).toBe('buenas tardes');
    host.deliver('caption', { type: 'error', msg: 'no sound server' });
    expect(host.lines).toContain('[pctl] caption error: no sound server');
    expect(captionLine(root)).toBe('buenas tardes');

    choose(root, 'pctl-cc-targets', 'Off');
    await settle();
    expect(commands().at(-1)).toBe('captions_stop {}');
    expect(captionLine(root)).toBeNull();
    expect(store.get('cc_enabled')).toBe('0');
    expect(entry(root)?.textContent).toBe('🎤 Live Captions (BETA)›');
  });

  it('shows the text of a translated event while transcribing only', async () => {
    const { root } = open(FILM);
    await settle();
    entry(root)!.click();
    choose(root, 'pctl-cc-targets', 'Transcribe only (no translation)');
    await settle();
    expect(commands()).toEqual(['captions_start {"target":"","model":"small","context":"Heist"}']);
    expect(shortGuide).not.toHaveBeenCalled();
    host.deliver('caption', { type: 'caption', text: 'good evening', tr: 'buenas tardes' });
    expect(captionLine(root)).toBe('good evening');
  });

  it('keeps a line until 8 s after the newest one', async () => {
    const { root } = open({ ...FILM, cc_enabled: '1', cc_target: '' });
    await settle();
    host.deliver('caption', { type: 'caption', text: 'first' });
    vi.advanceTimersByTime(3_000);
    host.deliver('caption', { type: 'caption', text: 'second' });
    vi.advanceTimersByTime(7_900);
    expect(captionLine(root)).toBe('second');
    vi.advanceTimersByTime(100);
    expect(captionLine(root)).toBeNull();
  });

  it('reports a refused start and turns captions off', async () => {
    host.fail('captions_start', 'captions venv missing: /x/python');
    const { root, store } = open(FILM);
    await settle();
    entry(root)!.click();
    choose(root, 'pctl-cc-targets', 'English');
    await settle();
    expect(captionLine(root)).toBe('Live Captions unavailable in this build');
    expect(store.get('cc_enabled')).toBe('0');
    expect(host.lines).toContain('[pctl] captions_start failed: captions venv missing: /x/python');
    expect(panelItems(root, 'pctl-cc-targets')[0]).toBe('✓Off');
  });

  it('only stores a model chosen while off, and restarts with a model chosen while on', async () => {
    const { root, store } = open(FILM);
    await settle();
    entry(root)!.click();
    choose(root, 'pctl-cc-models', 'Tiny (fastest)');
    await settle();
    expect(store.get('cc_model')).toBe('tiny');
    expect(commands()).toEqual([]);
    expect(panelItems(root, 'pctl-cc-models')[0]).toBe('✓Tiny (fastest)');
    choose(root, 'pctl-cc-targets', 'German');
    await settle();
    choose(root, 'pctl-cc-models', 'Base');
    await settle();
    expect(commands()).toEqual([
      'captions_start {"target":"de","model":"tiny","context":"Heist"}',
      'captions_start {"target":"de","model":"base","context":"Heist"}',
    ]);
  });
});

describe('from play to play', () => {
  it('re-primes a sidecar still running on a new play, and starts one that is not', async () => {
    host.answer('captions_running', true);
    const stored = memoryStore({ ...LIVE, cc_enabled: '1', cc_target: 'sv', cc_model: 'medium' });
    const first = open({}, stored);
    await settle();
    expect(commands()).toEqual([
      'captions_running {}',
      'captions_context {"context":"News 24. Evening News. Headlines from around the world"}',
    ]);
    expect(entry(first.root)?.textContent).toBe('🎤 Live Captions (BETA) · Swedish›');

    host = new FakeHost();
    host.answer('captions_available', true);
    host.answer('captions_running', false);
    stored.store.set('stream_name', 'Sports');
    stored.store.set('stream_url', 'http://h/movie/u/p/8.mkv');
    open({}, stored);
    await settle();
    expect(commands()).toEqual([
      'captions_running {}',
      'captions_start {"target":"sv","model":"medium","context":"Sports"}',
    ]);
  });

  it('refreshes the context every 4 minutes while on, and an ended sidecar keeps the stored choice', async () => {
    const { root, store } = open({ ...LIVE, cc_enabled: '1', cc_target: 'es' });
    await settle();
    shortGuide.mockRejectedValue(new Error('offline'));
    vi.advanceTimersByTime(240_000);
    await settle();
    expect(commands().at(-1)).toBe('captions_context {"context":"News 24"}');

    host.deliver('caption', { type: 'ended' });
    expect(entry(root)?.textContent).toBe('🎤 Live Captions (BETA)›');
    expect(store.get('cc_enabled')).toBe('1');
    const count = commands().length;
    vi.advanceTimersByTime(240_000);
    await settle();
    expect(commands()).toHaveLength(count);
  });
});
