// The seek bar: filled part, knob and a tooltip with the time under the pointer. Dragging
// ("scrubbing") paints at the pointer and seeks only when the pointer is released.
import { clamp } from '../timeline';
import { element } from './dom';

export const FLASH_MS = 700;

export interface SeekBarOptions {
  /** Seekable right now (the item is not live and its length is known). */
  seekable(): boolean;
  /** Readout for a point of the bar, 0 to 1. */
  timeAt(fraction: number): string;
  /** The viewer released the pointer at this point of the bar. */
  seek(fraction: number): void;
}

export class SeekBar {
  readonly element = element('div', 'pctl-seek');
  private readonly track = element('div', 'pctl-seek-track');
  private readonly fill = element('div', 'pctl-seek-fill');
  private readonly knob = element('div', 'pctl-seek-knob');
  private readonly tooltip = element('div', 'pctl-seek-tip');
  private readonly flashText = element('div', 'pctl-seek-flash');
  private dragging = false;
  private flashTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly options: SeekBarOptions) {
    this.track.append(this.fill, this.knob);
    this.element.append(this.track, this.tooltip, this.flashText);
    this.tooltip.hidden = true;
    this.flashText.hidden = true;
    this.element.addEventListener('pointerdown', (event) => this.onDown(event));
    this.element.addEventListener('pointermove', (event) => this.onMove(event));
    this.element.addEventListener('pointerup', (event) => this.onUp(event));
    this.element.addEventListener('pointercancel', () => this.stopDragging());
    this.element.addEventListener('pointerleave', () => {
      if (!this.dragging) this.tooltip.hidden = true;
    });
  }

  get scrubbing(): boolean {
    return this.dragging;
  }

  setShown(shown: boolean): void {
    this.element.hidden = !shown;
  }

  /** Paints the bar at a point, 0 to 1. */
  paint(fraction: number): void {
    const percent = `${clamp(fraction, 0, 1) * 100}%`;
    this.fill.style.width = percent;
    this.knob.style.left = percent;
  }

  /** A short text centred over the bar, in the tooltip's place. */
  flash(text: string): void {
    this.flashText.textContent = text;
    this.flashText.hidden = false;
    if (this.flashTimer) clearTimeout(this.flashTimer);
    this.flashTimer = setTimeout(() => {
      this.flashTimer = null;
      this.flashText.hidden = true;
    }, FLASH_MS);
  }

  private fractionAt(event: PointerEvent): number {
    const rect = this.track.getBoundingClientRect();
    return rect.width > 0 ? clamp((event.clientX - rect.left) / rect.width, 0, 1) : 0;
  }

  private showTip(fraction: number): void {
    this.tooltip.textContent = this.options.timeAt(fraction);
    this.tooltip.style.left = `${clamp(fraction, 0.01, 0.99) * 100}%`;
    this.tooltip.hidden = false;
  }

  private onDown(event: PointerEvent): void {
    if (!this.options.seekable()) return;
    this.dragging = true;
    try {
      this.element.setPointerCapture(event.pointerId);
    } catch {
      // a synthetic pointer cannot be captured; dragging still works inside the bar
    }
    const fraction = this.fractionAt(event);
    this.paint(fraction);
    this.showTip(fraction);
  }

  private onMove(event: PointerEvent): void {
    if (!this.options.seekable()) return;
    const fraction = this.fractionAt(event);
    if (this.dragging) this.paint(fraction);
    this.showTip(fraction);
  }

  private onUp(event: PointerEvent): void {
    if (!this.dragging) return;
    const fraction = this.fractionAt(event);
    this.stopDragging();
    this.options.seek(fraction);
  }

  private stopDragging(): void {
    this.dragging = false;
    this.tooltip.hidden = true;
  }
}
