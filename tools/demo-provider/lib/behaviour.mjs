// Switchable misbehaviour, so tests can reproduce what real providers do on a
// bad day. One instance per server; changed by start options, by
// setBehaviour() in the same process, or by the /__control endpoint.

import { liveEdge } from './feed.mjs';

const API_MODES = ['normal', 'wrong-credentials', 'expired', 'empty-body', 'http-500'];
const CATCHUP_FORMS = ['both', 'path', 'query'];
const GUIDE_FORMATS = ['gzip', 'plain'];
const DROP_MODES = ['gone', 'stall'];
const MAX_DELAY_MS = 120_000;

export const BEHAVIOUR_NAMES = [
  'reset',
  ...API_MODES,
  'slow',
  'cors',
  'no-cors',
  'drop-live',
  'restore-live',
  'dead-stream',
  'catchup-forms',
  'guide-format',
];

function number(value, name, low, high, fallback) {
  if (value === undefined || value === null || value === '') return fallback;
  const parsed = Number(value);
  if (!Number.isFinite(parsed) || parsed < low || parsed > high)
    throw new RangeError(`${name} must be a number from ${low} to ${high}`);
  return parsed;
}

function oneOf(value, name, allowed, fallback) {
  if (value === undefined || value === null || value === '') return fallback;
  if (!allowed.includes(value)) throw new RangeError(`${name} must be one of ${allowed.join(', ')}`);
  return value;
}

function idList(value) {
  const list = Array.isArray(value) ? value : String(value ?? '').split(',');
  return new Set(list.map((id) => String(id).trim()).filter(Boolean));
}

export class Behaviour {
  /** options: initial behaviours (see provider start options) and clock, a function returning ms. */
  constructor(options = {}) {
    this.clock = options.clock ?? Date.now;
    this.reset();
    this.cors = Boolean(options.cors);
    this.delayMs = number(options.delayMs, 'delayMs', 0, MAX_DELAY_MS, 0);
    this.api = oneOf(options.api, 'api', API_MODES, 'normal');
    this.deadStreams = idList(options.deadStreams);
    this.catchupForms = oneOf(options.catchupForms, 'catchupForms', CATCHUP_FORMS, 'both');
    this.guideFormat = oneOf(options.guideFormat, 'guideFormat', GUIDE_FORMATS, 'gzip');
  }

  reset() {
    this.api = 'normal';
    this.delayMs = 0;
    this.cors = false;
    this.drop = null;
    this.deadStreams = new Set();
    this.catchupForms = 'both';
    this.guideFormat = 'gzip';
  }

  /**
   * Applies one behaviour by name with its parameters (texts or numbers):
   * slow {delayMs}; drop-live {afterSeconds, mode: gone|stall};
   * dead-stream {ids: "1,2"}; catchup-forms {forms}; guide-format {format}.
   * Throws RangeError for an unknown name or a bad parameter.
   */
  apply(name, parameters = {}) {
    if (API_MODES.includes(name)) {
      this.api = name;
      return;
    }
    switch (name) {
      case 'reset':
        this.reset();
        return;
      case 'slow':
        this.delayMs = number(parameters.delayMs, 'delayMs', 0, MAX_DELAY_MS, 2000);
        return;
      case 'cors':
        this.cors = true;
        return;
      case 'no-cors':
        this.cors = false;
        return;
      case 'drop-live': {
        const afterSeconds = number(parameters.afterSeconds, 'afterSeconds', 0, 86_400, 0);
        this.drop = {
          atMs: this.clock() + afterSeconds * 1000,
          mode: oneOf(parameters.mode, 'mode', DROP_MODES, 'gone'),
        };
        return;
      }
      case 'restore-live':
        this.drop = null;
        return;
      case 'dead-stream':
        this.deadStreams = idList(parameters.ids);
        return;
      case 'catchup-forms':
        this.catchupForms = oneOf(parameters.forms, 'forms', CATCHUP_FORMS, 'both');
        return;
      case 'guide-format':
        this.guideFormat = oneOf(parameters.format, 'format', GUIDE_FORMATS, 'gzip');
        return;
      default:
        throw new RangeError(`unknown behaviour "${name}"; known: ${BEHAVIOUR_NAMES.join(', ')}`);
    }
  }

  /** Newest live segment published now, or null while live streams are gone. */
  liveEdge() {
    const nowMs = this.clock();
    if (!this.drop || nowMs < this.drop.atMs) return liveEdge(nowMs);
    return this.drop.mode === 'gone' ? null : liveEdge(this.drop.atMs);
  }

  isDead(streamId) {
    return this.deadStreams.has(String(streamId));
  }

  snapshot() {
    return {
      api: this.api,
      delayMs: this.delayMs,
      cors: this.cors,
      dropLive: this.drop ? { at: new Date(this.drop.atMs).toISOString(), mode: this.drop.mode } : null,
      deadStreams: [...this.deadStreams],
      catchupForms: this.catchupForms,
      guideFormat: this.guideFormat,
    };
  }
}
