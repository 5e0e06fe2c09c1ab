import { describe, expect, it } from 'vitest';
import { hintFor, isTelevision } from '../../src/focus/marks';

describe('television devices', () => {
  it.each<[string, boolean]>([
    ['Mozilla/5.0 (Linux; Android 9; AFTMM Build/PS7233) AppleWebKit/537.36', true],
    ['Mozilla/5.0 (Linux; Android 11; SHIELD Android TV) AppleWebKit/537.36', true],
    ['Mozilla/5.0 (Linux; Andr0id 10; BRAVIA 4K VH2) AppleWebKit/537.36', true],
    ['Mozilla/5.0 (Linux; U; Android 4.2.2; en-us; TV Build/JDQ39)', true],
    ['Mozilla/5.0 (Linux; Android 12; Pixel 6) AppleWebKit/537.36 Mobile', false],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0', false],
    ['Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2 Chrome/102.0 Safari/537.36', false],
  ])('%s → %s', (userAgent, expected) => {
    expect(isTelevision(userAgent)).toBe(expected);
  });
});

describe('hint bar', () => {
  const words = (hint: ReturnType<typeof hintFor>) => hint.map(([key, action]) => `${key} ${action}`).join(' · ');
  it.each<[string, string, string, string]>([
    ['div', 'cat-entry', 'category-list', 'OK Open · Hold OK Reorder · Back Sidebar'],
    ['div', 'episode-row', 'episode-rows', 'OK Play episode · Back Close'],
    ['button', 'hero-heart', 'hero', 'OK Favourite show · Back Close'],
    ['button', 'section-button', 'sidebar', 'OK Open · Right Content · ☰ Menu'],
    ['div', 'card', 'grid', 'OK Details · Hold OK Favourite · Play Play / Resume · Back Sidebar · ☰ Menu'],
    ['button', 'tool-button', 'toolbar', 'OK Select · Back Back · ☰ Menu'],
  ])('<%s class="%s"> inside .%s', (tag, className, parentClass, expected) => {
    const control = document.createElement(tag);
    control.className = className;
    const parent = document.createElement('div');
    parent.className = parentClass;
    parent.append(control);
    document.body.replaceChildren(parent);
    expect(words(hintFor(control))).toBe(expected);
  });
});
