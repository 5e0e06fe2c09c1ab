// The page-level hooks between the focus engine and the screens. The engine offers `__tvFocus`,
// `__tvMenu` and `__tvBack`; a screen registers the others when it has the action, and a missing
// hook is simply skipped. Page thread only.

export type MoveDirectionName = 'up' | 'down';

export interface FocusHooks {
  /** Offered: remote-control mode on and focus on that control (or the element with that id). */
  __tvFocus?: (target: Element | string) => boolean;
  /** Offered: opens or closes the screen's features menu; false when the screen has none. */
  __tvMenu?: () => boolean;
  /** Offered: the Back action; always handled. */
  __tvBack?: () => boolean;
  /** Registered by a screen: the hold action of a control held with OK. */
  __tvLongPress?: (control: Element) => unknown;
  /** Registered by a screen: play the focused show or film at once. */
  __tvPlayShortcut?: (control: Element) => unknown;
  /** Registered by a screen: move a category one place; the moved tile, or nothing at an edge. */
  __tvMoveCat?: (categoryId: string, direction: MoveDirectionName) => Element | null | undefined;
  /** Registered by a screen: store the category order now. */
  __tvCommitCatOrder?: () => unknown;
  /** Registered by a screen: open or close its features menu. */
  __tvFeaturesToggle?: () => unknown;
  /** Registered by a screen: close its features menu. */
  __tvFeaturesClose?: () => unknown;
  /** Registered by a screen: the open features menu, or null. */
  __tvFeaturesMenu?: () => Element | null;
  /** Registered by a screen: whether its sidebar drawer is open. */
  __tvDrawerOpen?: () => boolean;
  /** Registered by a screen: close its sidebar drawer. */
  __tvSidebarClose?: () => unknown;
}

export function pageHooks(): FocusHooks {
  return window as unknown as FocusHooks;
}

/** Calls a registered hook; a missing hook or a failing call answers undefined. */
export function callHook<K extends keyof FocusHooks>(
  name: K,
  ...args: Parameters<NonNullable<FocusHooks[K]>>
): ReturnType<NonNullable<FocusHooks[K]>> | undefined {
  const hook = pageHooks()[name] as ((...values: unknown[]) => unknown) | undefined;
  if (typeof hook !== 'function') return undefined;
  try {
    return hook(...args) as ReturnType<NonNullable<FocusHooks[K]>>;
  } catch {
    return undefined;
  }
}
