// Small element builders. Outside text only ever becomes textContent.

export function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className = '',
  text = '',
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text) node.textContent = text;
  return node;
}

export function button(className: string, text: string, hint = ''): HTMLButtonElement {
  const node = element('button', className, text);
  node.type = 'button';
  if (hint) {
    node.title = hint;
    node.setAttribute('aria-label', hint);
  }
  return node;
}

export function setShown(node: HTMLElement, shown: boolean): void {
  node.hidden = !shown;
}
