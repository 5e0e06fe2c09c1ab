// The overlay's bars hide 3 s after the last sign of the viewer, unless a menu is open.

export const HIDE_DELAY_MS = 3_000;

export class AutoHide {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private visible = true;

  constructor(
    private readonly setVisible: (visible: boolean) => void,
    private readonly menuOpen: () => boolean,
  ) {}

  get shown(): boolean {
    return this.visible;
  }

  /** Pointer movement, a mouse event from the engine, a keyboard seek: show and restart. */
  show(): void {
    if (!this.visible) {
      this.visible = true;
      this.setVisible(true);
    }
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.expire(), HIDE_DELAY_MS);
  }

  private expire(): void {
    this.timer = null;
    // An open menu keeps the bars until the next movement restarts the timer.
    if (this.menuOpen()) return;
    this.visible = false;
    this.setVisible(false);
  }
}
