// Small DOM helpers. Outside text only ever reaches the page through textContent and properties;
// image addresses are used only when they are http(s).
import { hasWebScheme } from '../provider/addresses';

type Children = Array<Node | string | null | undefined | false>;

/** An element with a class, properties and children (strings become text nodes). */
export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className = '',
  properties: Partial<HTMLElementTagNameMap[K]> = {},
  children: Children = [],
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (className) element.className = className;
  Object.assign(element, properties);
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    element.append(child);
  }
  return element;
}

/** The address when it is a web address, else "". */
export function safeImageAddress(address: unknown): string {
  if (typeof address !== 'string') return '';
  const trimmed = address.trim();
  return hasWebScheme(trimmed) ? trimmed : '';
}

/** A lazily loaded image that removes itself when it fails (its box then shows the placeholder). */
export function lazyImage(address: unknown, className: string, alt = ''): HTMLImageElement | null {
  const source = safeImageAddress(address);
  if (source === '') return null;
  const image = el('img', className, { loading: 'lazy', decoding: 'async', alt, referrerPolicy: 'no-referrer' });
  image.addEventListener('error', () => image.remove(), { once: true });
  image.src = source;
  return image;
}
