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
  it.each<[string, string]>([
    ['<div class="cat-entry"></div>', 'OK Open · Hold OK Reorder · Back Sidebar'],
    ['<div class="episode-row"></div>', 'OK Play episode · Back Close'],
    ['<button class="hero-heart"></button>', 'OK Favourite show · Back Close'],
    ['<aside class="sidebar"><button class="section-button"></button></aside>', 'OK Open · Right Content · ☰ Menu'],
    ['<div class="card"></div>', 'OK Details · Hold OK Favourite · Play Play / Resume · Back Sidebar · ☰ Menu'],
    ['<button class="tool-button"></button>', 'OK Select · Back Back · ☰ Menu'],
  ])('%s', (markup, expected) => {
    document.body.innerHTML = markup;
    expect(words(hintFor(document.body.querySelector('button, div')))).toBe(expected);
  });
});
