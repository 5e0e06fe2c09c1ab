// Small HTTP helpers shared by the auth and REST handlers.

export class HttpError extends Error {
  constructor(status, body) {
    super(body.msg ?? body.message ?? 'error');
    this.status = status;
    this.body = body;
  }
}

/** The request body as parsed JSON; refuses bodies over `limitBytes` and text that is not JSON. */
export async function readJson(request, limitBytes) {
  const chunks = [];
  let size = 0;
  for await (const chunk of request) {
    size += chunk.length;
    if (size > limitBytes) throw new HttpError(413, { code: 'PGRST413', message: 'Request body too large' });
    chunks.push(chunk);
  }
  const text = Buffer.concat(chunks).toString('utf8');
  if (text.trim() === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    throw new HttpError(400, {
      code: 'PGRST102',
      message: 'Empty or invalid json',
      msg: 'Could not parse request body as JSON',
    });
  }
}

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Expose-Headers': 'Content-Range, X-Supabase-Api-Version',
};

export function send(response, status, body, headers = {}) {
  const text = body === undefined ? '' : typeof body === 'string' ? body : JSON.stringify(body);
  response.writeHead(status, {
    ...CORS,
    ...(text === '' ? {} : { 'Content-Type': 'application/json; charset=utf-8' }),
    ...headers,
  });
  response.end(text);
}

/** Answers a CORS preflight: any origin, the methods and headers the clients send. */
export function sendPreflight(request, response) {
  response.writeHead(204, {
    ...CORS,
    'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
    'Access-Control-Allow-Headers':
      request.headers['access-control-request-headers'] ??
      'authorization, apikey, content-type, prefer, accept-profile, content-profile, x-client-info, x-supabase-api-version',
    'Access-Control-Allow-Private-Network': 'true',
    'Access-Control-Max-Age': '600',
  });
  response.end();
}

/** The bearer token of the request, or null. */
export function bearerToken(request) {
  const header = request.headers.authorization ?? '';
  const match = /^Bearer\s+(\S+)$/i.exec(header);
  return match ? match[1] : null;
}
