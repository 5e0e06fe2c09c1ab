// The "should we recommend more like this?" card, offered once per show when an episode of a
// show that For You recommended reaches its finished mark.
import type { KeyValueStore } from '../store/store';

export const FEEDBACK_LIFETIME_MS = 20_000;

export type FeedbackAnswer = 'yes' | 'no';

/** Whether to offer the card for this show now. */
export function shouldOfferFeedback(store: KeyValueStore, seriesId: string): boolean {
  if (seriesId === '') return false;
  if (store.get('foryou_neverask') === '1') return false;
  if (store.get(`foryou_asked_${seriesId}`) === '1') return false;
  return Object.prototype.hasOwnProperty.call(store.getObject<Record<string, unknown>>('foryou_recd'), seriesId);
}

/** Each show is asked about once. */
export function markFeedbackAsked(store: KeyValueStore, seriesId: string): void {
  store.set(`foryou_asked_${seriesId}`, '1');
}

export function feedbackHeading(title: string): string {
  return `Enjoying ${title || 'this show'}?`;
}

/** "No" marks every genre of the show as disliked; the box stops all further questions. */
export function answerFeedback(
  store: KeyValueStore,
  seriesId: string,
  answer: FeedbackAnswer,
  neverAskAgain: boolean,
): void {
  if (answer === 'no') {
    const genreText = store.getObject<Record<string, unknown>>('foryou_recd')[seriesId];
    const genres = (typeof genreText === 'string' ? genreText : '')
      .split(',')
      .map((genre) => genre.trim())
      .filter((genre) => genre !== '');
    if (genres.length > 0) {
      const disliked = store.getObject<Record<string, unknown>>('foryou_disliked');
      for (const genre of genres) disliked[genre] = 1;
      store.setJson('foryou_disliked', disliked);
    }
  }
  if (neverAskAgain) store.set('foryou_neverask', '1');
}
