import { beforeEach, describe, expect, it, vi } from 'vitest';
import { PlaylistsMenu } from '../../src/browse/playlistsMenu';
import { readPlaylists } from '../../src/playlists/playlists';
import { settings } from '../../src/store/store';

const OLD_RECORDS = [
  { name: 'Home', url: 'http://a.test', user: 'ann', pass: 'x' },
  { name: 'Cabin', url: 'http://b.test', user: 'bob', pass: 'y' },
];

function openMenu() {
  document.body.replaceChildren();
  const anchor = document.createElement('button');
  document.body.append(anchor);
  const actions = { reload: vi.fn(), openAddMode: vi.fn() };
  new PlaylistsMenu(anchor, actions).toggle();
  const row = (name: string) =>
    [...document.querySelectorAll('.menu-row')].find((each) => each.textContent?.includes(name))!;
  return { actions, row };
}

function typeAndEnter(text: string) {
  const field = document.querySelector<HTMLInputElement>('.menu-field')!;
  field.value = text;
  field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
}

beforeEach(() => {
  localStorage.clear();
  settings.setJson('iptv_playlists', OLD_RECORDS);
  settings.set('iptv_url', 'http://a.test');
  settings.set('iptv_user', 'ann');
});

const names = () => readPlaylists().map((record) => record.name);
const guides = () => readPlaylists().map((record) => record.epgUrl);

describe('playlists saved without an id', () => {
  it.each([
    ['rename', '.menu-rename', 'Lake house', names, ['Home', 'Lake house']],
    ['set the guide of', '.menu-guide', 'http://guide.test/x.xml', guides, [undefined, 'http://guide.test/x.xml']],
    ['delete', '.menu-delete', null, names, ['Home']],
  ])('the menu can %s them', (_action, button, text, stored, expected) => {
    const { row } = openMenu();
    row('Cabin').querySelector<HTMLButtonElement>(button)!.click();
    if (text !== null) typeAndEnter(text);
    expect(stored()).toEqual(expected);
    expect(readPlaylists().every((record) => typeof record.id === 'string' && record.id !== '')).toBe(true);
  });
});
