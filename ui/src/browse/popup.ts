// The screen's popups: a title line, one button per option and a final "Cancel". Choosing an
// option closes the popup before running it; a click on the backdrop closes it; the first option
// takes focus. Popups are modal scopes for remote-control navigation (`data-modal`).
import { el } from './dom';

export interface PopupOption {
  label: string;
  run: () => void;
}

let open: HTMLElement | null = null;

export function closePopup(): void {
  open?.remove();
  open = null;
}

export function popupIsOpen(): boolean {
  return open !== null;
}

export function showPopup(title: string, options: readonly PopupOption[], className = ''): HTMLElement {
  closePopup();
  const box = el('div', `popup ${className}`.trim(), { role: 'dialog' }, [
    el('div', 'popup-title', { textContent: title }),
  ]);
  const buttons = options.map((option) => {
    const button = el('button', 'popup-option', { type: 'button', textContent: option.label });
    button.addEventListener('click', () => {
      closePopup();
      option.run();
    });
    return button;
  });
  const cancel = el('button', 'popup-option popup-cancel', { type: 'button', textContent: 'Cancel' });
  cancel.addEventListener('click', closePopup);
  box.append(...buttons, cancel);
  const backdrop = el('div', 'popup-backdrop', {}, [box]);
  backdrop.dataset.modal = '1';
  backdrop.addEventListener('click', (event) => {
    if (event.target === backdrop) closePopup();
  });
  document.body.append(backdrop);
  open = backdrop;
  (buttons[0] ?? cancel).focus();
  return backdrop;
}

/**
 * Press-and-hold on an element: `onHold` after `holdMs` unless the pointer moves more than
 * `tolerancePx` in either direction, is released, leaves or is cancelled first. The click that
 * ends a completed hold is swallowed.
 */
export function wireHold(target: HTMLElement, onHold: () => void, holdMs = 600, tolerancePx = 10): void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let startX = 0;
  let startY = 0;
  let swallowClick = false;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  target.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    startX = event.clientX;
    startY = event.clientY;
    swallowClick = false;
    cancel();
    timer = setTimeout(() => {
      timer = null;
      swallowClick = true;
      onHold();
    }, holdMs);
  });
  target.addEventListener('pointermove', (event) => {
    if (timer === null) return;
    if (Math.abs(event.clientX - startX) > tolerancePx || Math.abs(event.clientY - startY) > tolerancePx) cancel();
  });
  for (const name of ['pointerup', 'pointerleave', 'pointercancel'] as const) target.addEventListener(name, cancel);
  target.addEventListener(
    'click',
    (event) => {
      if (!swallowClick) return;
      swallowClick = false;
      event.preventDefault();
      event.stopImmediatePropagation();
    },
    true,
  );
}
