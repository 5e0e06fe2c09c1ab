import { describe, expect, it } from 'vitest';
import { decodeGuideText, liveStreamNumber, nowPlayingLine } from '../../src/player/nowPlaying';
import { MAX_RECONNECTS, MotionDetector, ReconnectCounter } from '../../src/player/playbackWatch';
import { answerFeedback, feedbackHeading, shouldOfferFeedback, markFeedbackAsked } from '../../src/player/feedback';
import { memoryStore } from './support';

describe('playback motion', () => {
  it('counts only a real position that grows while playing', () => {
    const motion = new MotionDetector();
    const seen = [
      [0, false],
      [0, false],
      [3.2, false],
      [3.7, false],
      [3.7, false],
      [4.2, true],
      [4.2, false],
      [4.7, false],
    ].map(([position, paused]) => motion.observe(position as number, paused as boolean));
    expect(seen).toEqual([false, false, false, true, false, false, false, true]);
    motion.reset();
    expect(motion.observe(5.2, false)).toBe(false);
  });

  it('gives six reconnect attempts back only when playback moves', () => {
    const counter = new ReconnectCounter();
    const attempts = Array.from({ length: MAX_RECONNECTS + 1 }, () => counter.next());
    expect(attempts).toEqual([1, 2, 3, 4, 5, 6, null]);
    counter.onPlaybackMoving();
    expect(counter.next()).toBe(1);
  });
});

describe('guide text', () => {
  it.each([
    ['TmV3cyBhdCBTaXg=', 'News at Six'],
    ['U3BvcnQ=', 'U3BvcnQ='],
    ['Nyheter', 'Nyheter'],
    ['Documentary', 'Documentary'],
    ['abc def ghij', 'abc def ghij'],
    ['////////////', '////////////'],
    ['w6XDpMO2IGtsb2NrYW4=', 'åäö klockan'],
    ['/w==AAAAAAAA', '/w==AAAAAAAA'],
  ])('%s reads %s', (text, expected) => {
    expect(decodeGuideText(text)).toBe(expected);
  });

  it('builds the now-playing line from the first listing', () => {
    const start = new Date(2024, 0, 15, 18, 0).getTime() / 1000;
    const line = nowPlayingLine({
      epg_listings: [
        { title: 'TmV3cyBhdCBTaXg=', start_timestamp: String(start), stop_timestamp: String(start + 1800) },
      ],
    });
    expect(line).toBe('News at Six  18:00–18:30');
    expect(nowPlayingLine({ epg_listings: [] })).toBe('');
    expect(nowPlayingLine({})).toBe('');
    expect(liveStreamNumber('http://h/live/u/p/1234.m3u8')).toBe('1234');
    expect(liveStreamNumber('http://h/list/channel.m3u8')).toBeNull();
  });
});

describe('feedback card', () => {
  it('asks once per recommended show unless told never to ask', () => {
    const { store } = memoryStore({ foryou_recd: JSON.stringify({ '5': 'Drama, Crime ,', '6': 'Comedy' }) });
    expect(shouldOfferFeedback(store, '9')).toBe(false);
    expect(shouldOfferFeedback(store, '5')).toBe(true);
    markFeedbackAsked(store, '5');
    expect(shouldOfferFeedback(store, '5')).toBe(false);
    answerFeedback(store, '5', 'no', false);
    expect(store.getObject('foryou_disliked')).toEqual({ Drama: 1, Crime: 1 });
    answerFeedback(store, '6', 'yes', true);
    expect(store.getObject('foryou_disliked')).toEqual({ Drama: 1, Crime: 1 });
    expect(shouldOfferFeedback(store, '6')).toBe(false);
    expect([feedbackHeading('Dark'), feedbackHeading('')]).toEqual(['Enjoying Dark?', 'Enjoying this show?']);
  });
});
