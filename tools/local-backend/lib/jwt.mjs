// HS256 JSON Web Tokens, signed and checked with the backend's secret.
import { createHmac, timingSafeEqual } from 'node:crypto';

const encode = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
const HEADER = encode({ alg: 'HS256', typ: 'JWT' });

export function signJwt(claims, secret) {
  const body = `${HEADER}.${encode(claims)}`;
  return `${body}.${createHmac('sha256', secret).update(body).digest('base64url')}`;
}

/** The claims of a token signed with `secret` that has not expired; throws with a reason otherwise. */
export function verifyJwt(token, secret, nowSeconds = Math.floor(Date.now() / 1000)) {
  if (typeof token !== 'string' || token.length > 8192) throw new Error('invalid JWT: malformed');
  const parts = token.split('.');
  if (parts.length !== 3) throw new Error('invalid JWT: malformed');
  let header;
  let claims;
  try {
    header = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
    claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
  } catch {
    throw new Error('invalid JWT: malformed');
  }
  if (!header || header.alg !== 'HS256') throw new Error('invalid JWT: unexpected signing method');
  const expected = createHmac('sha256', secret).update(`${parts[0]}.${parts[1]}`).digest();
  const given = Buffer.from(parts[2], 'base64url');
  if (given.length !== expected.length || !timingSafeEqual(given, expected))
    throw new Error('invalid JWT: signature is invalid');
  if (!claims || typeof claims !== 'object' || Array.isArray(claims)) throw new Error('invalid JWT: malformed');
  if (typeof claims.exp !== 'number' || claims.exp <= nowSeconds) {
    const error = new Error('JWT expired');
    error.expired = true;
    throw error;
  }
  return claims;
}
