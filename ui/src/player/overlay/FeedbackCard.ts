// The feedback card at the lower right. It lives in the controls window: that window lies over
// the whole video, so only there can the viewer reach its buttons.
import type { KeyValueStore } from '../../store/store';
import {
  FEEDBACK_LIFETIME_MS,
  answerFeedback,
  feedbackHeading,
  markFeedbackAsked,
  shouldOfferFeedback,
} from '../feedback';
import { button, element } from './dom';

export class FeedbackCard {
  private card: HTMLElement | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly parent: HTMLElement,
    private readonly store: KeyValueStore,
  ) {}

  get showing(): boolean {
    return this.card !== null;
  }

  /** Offers the card for a show whose episode reached its finished mark. */
  offer(seriesId: string, title: string): void {
    if (this.card || !shouldOfferFeedback(this.store, seriesId)) return;
    markFeedbackAsked(this.store, seriesId);

    const card = element('div', 'pctl-feedback');
    const neverAsk = element('input');
    neverAsk.type = 'checkbox';
    const neverAskRow = element('label', 'pctl-feedback-never');
    neverAskRow.append(neverAsk, element('span', '', 'Never ask again'));
    const yes = button('pctl-feedback-answer', '👍 Yes');
    const no = button('pctl-feedback-answer', '👎 No');
    const answer = (choice: 'yes' | 'no') => {
      answerFeedback(this.store, seriesId, choice, neverAsk.checked);
      this.close();
    };
    yes.addEventListener('click', () => answer('yes'));
    no.addEventListener('click', () => answer('no'));
    const buttons = element('div', 'pctl-feedback-buttons');
    buttons.append(yes, no);
    card.append(
      element('div', 'pctl-feedback-heading', feedbackHeading(title)),
      element('div', 'pctl-feedback-question', 'Should we recommend more like this?'),
      buttons,
      neverAskRow,
    );
    // Answering is not a click on the video.
    card.addEventListener('click', (event) => event.stopPropagation());
    card.addEventListener('dblclick', (event) => event.stopPropagation());
    this.parent.append(card);
    this.card = card;
    this.timer = setTimeout(() => this.close(), FEEDBACK_LIFETIME_MS);
  }

  close(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.card?.remove();
    this.card = null;
  }
}
