// Small HTTP helpers: byte ranges, file replies, safe decoding and the
// request-line redaction that keeps credentials out of logs.

import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';

/**
 * Reads a Range header against a body of size bytes: null for "send it all"
 * (no header, a form we do not serve, or one RFC 9110 says to ignore),
 * "unsatisfiable", or {start, end} with end inclusive.
 */
export function parseRange(header, size) {
  if (typeof header !== 'string') return null;
  const match = /^\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*$/i.exec(header);
  if (!match) return null; // several ranges or another unit: the whole body is a valid answer
  const [, first, last] = match;
  if (first === '' && last === '') return null;
  if (first === '') {
    const suffix = Number(last);
    if (suffix === 0 || size === 0) return 'unsatisfiable';
    return { start: Math.max(0, size - suffix), end: size - 1 };
  }
  const start = Number(first);
  const end = last === '' ? size - 1 : Math.min(Number(last), size - 1);
  if (last !== '' && Number(last) < start) return null;
  if (start >= size) return 'unsatisfiable';
  return { start, end };
}

/**
 * Answers a body of size bytes with range support; writeBody(start, end)
 * sends the chosen inclusive span and ends the response.
 */
export function sendRanged(request, response, size, contentType, writeBody) {
  const range = parseRange(request.headers.range, size);
  response.setHeader('Accept-Ranges', 'bytes');
  response.setHeader('Content-Type', contentType);
  if (range === 'unsatisfiable') {
    response.writeHead(416, { 'Content-Range': `bytes */${size}`, 'Content-Length': 0 });
    response.end();
    return;
  }
  const { start, end } = range ?? { start: 0, end: size - 1 };
  if (range) {
    response.statusCode = 206;
    response.setHeader('Content-Range', `bytes ${start}-${end}/${size}`);
  }
  response.setHeader('Content-Length', Math.max(0, end - start + 1));
  if (request.method === 'HEAD' || size === 0) {
    response.end();
    return;
  }
  writeBody(start, end);
}

export async function sendFile(request, response, filePath, contentType) {
  const { size } = await stat(filePath);
  sendRanged(request, response, size, contentType, (start, end) => {
    const stream = createReadStream(filePath, { start, end });
    stream.on('error', () => response.destroy());
    stream.pipe(response);
  });
}

export function send(response, status, body = '', contentType = 'text/plain; charset=utf-8', headers = {}) {
  const payload = Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8');
  response.writeHead(status, { 'Content-Type': contentType, 'Content-Length': payload.length, ...headers });
  response.end(response.req?.method === 'HEAD' ? undefined : payload);
}

export function sendJson(response, value) {
  const body = Buffer.isBuffer(value) ? value : JSON.stringify(value);
  send(response, 200, body, 'application/json');
}

/** decodeURIComponent that answers null for malformed escapes instead of throwing. */
export function safeDecode(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

const HOST_PATTERN = /^(?:[A-Za-z0-9.-]{1,253}|\[[0-9A-Fa-f:.]{2,45}\])(?::\d{1,5})?$/;

/** Origin the client used (so picture addresses work under any loopback name), else fallback. */
export function requestOrigin(request, fallback) {
  const host = request.headers.host;
  return typeof host === 'string' && HOST_PATTERN.test(host) ? `http://${host}` : fallback;
}

const PATH_WITH_CREDENTIALS = /^\/(live|movie|series|timeshift)\/[^/]*\/[^/]*\//;

/** The request target with user names and passwords replaced, fit for a log line. */
export function redact(target) {
  return String(target)
    .replace(PATH_WITH_CREDENTIALS, '/$1/***/***/')
    .replace(/([?&](?:username|password)=)[^&]*/gi, '$1***');
}
