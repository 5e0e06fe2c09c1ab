// The auth interface (/auth/v1) as the official client uses it: sign-up with user metadata,
// password and refresh-token grants, reading and changing the user, and sign-out. Passwords are
// bcrypt-hashed inside the database (pgcrypto), like the hosted service stores them.
import { randomBytes, randomUUID } from 'node:crypto';
import { HttpError, bearerToken, readJson, send } from './http.mjs';
import { signJwt, verifyJwt } from './jwt.mjs';

const BODY_LIMIT_BYTES = 64 * 1024;
const EMAIL_PATTERN = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;
const BCRYPT_COST = 10;

const authError = (status, code, msg) => new HttpError(status, { code: status, error_code: code, msg });

function userJson(row, identities = true) {
  const iso = (value) => (value ? new Date(value).toISOString() : undefined);
  return {
    id: row.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: row.email,
    email_confirmed_at: iso(row.email_confirmed_at),
    confirmed_at: iso(row.email_confirmed_at),
    phone: '',
    last_sign_in_at: iso(row.last_sign_in_at),
    app_metadata: row.raw_app_meta_data ?? { provider: 'email', providers: ['email'] },
    user_metadata: row.raw_user_meta_data ?? {},
    identities: identities
      ? [
          {
            identity_id: row.id,
            id: row.id,
            user_id: row.id,
            identity_data: { email: row.email, sub: row.id, email_verified: Boolean(row.email_confirmed_at) },
            provider: 'email',
            created_at: iso(row.created_at),
            updated_at: iso(row.updated_at),
            email: row.email,
          },
        ]
      : [],
    created_at: iso(row.created_at),
    updated_at: iso(row.updated_at),
    is_anonymous: false,
  };
}

function checkPassword(password) {
  if (typeof password !== 'string' || password === '')
    throw authError(422, 'validation_failed', 'Password is required');
  if (password.length < 6) {
    const error = authError(422, 'weak_password', 'Password should be at least 6 characters.');
    error.body.weak_password = { reasons: ['length'] };
    throw error;
  }
  if (Buffer.byteLength(password) > 72)
    throw authError(422, 'validation_failed', 'Password cannot be longer than 72 characters');
}

export class AuthService {
  /** `pool` connects as the database owner; options: secret, url, confirmEmail, accessTokenSeconds. */
  constructor(pool, options) {
    this.pool = pool;
    this.options = options;
  }

  /** Checks the API key and routes one request below /auth/v1. */
  async handle(request, response, path, url) {
    this.requireApiKey(request);
    const route = `${request.method} ${path}`;
    switch (route) {
      case 'POST /signup':
        return send(response, 200, await this.signUp(await readJson(request, BODY_LIMIT_BYTES)));
      case 'POST /token': {
        const body = (await readJson(request, BODY_LIMIT_BYTES)) ?? {};
        const grant = url.searchParams.get('grant_type');
        if (grant === 'password') return send(response, 200, await this.passwordGrant(body));
        if (grant === 'refresh_token') return send(response, 200, await this.refreshGrant(body));
        throw authError(400, 'validation_failed', 'unsupported_grant_type');
      }
      case 'GET /user':
        return send(response, 200, userJson(await this.currentUser(request)));
      case 'PUT /user':
        return send(response, 200, await this.updateUser(request, (await readJson(request, BODY_LIMIT_BYTES)) ?? {}));
      case 'POST /logout':
        await this.logout(request, url.searchParams.get('scope') ?? 'global');
        return send(response, 204);
      case 'GET /settings':
        return send(response, 200, {
          external: { email: true },
          disable_signup: false,
          mailer_autoconfirm: !this.options.confirmEmail,
        });
      default:
        throw authError(404, 'not_found', 'Not found');
    }
  }

  requireApiKey(request) {
    const key = request.headers.apikey ?? bearerToken(request);
    try {
      verifyJwt(key, this.options.secret);
    } catch {
      throw new HttpError(401, {
        message: 'Invalid API key',
        hint: 'Double check your Supabase `anon` or `service_role` API key.',
      });
    }
  }

  async signUp(body) {
    if (!body || typeof body !== 'object' || Array.isArray(body))
      throw authError(400, 'validation_failed', 'Invalid body');
    const email = typeof body.email === 'string' ? body.email.trim().toLowerCase() : '';
    if (!EMAIL_PATTERN.test(email) || email.length > 255)
      throw authError(400, 'email_address_invalid', 'Unable to validate email address: invalid format');
    checkPassword(body.password);
    const metadata = body.data ?? {};
    if (typeof metadata !== 'object' || Array.isArray(metadata) || JSON.stringify(metadata).length > 8192)
      throw authError(400, 'validation_failed', 'Invalid user metadata');

    const existing = await this.pool.query('select id from auth.users where lower(email) = $1', [email]);
    if (existing.rowCount > 0) {
      // With confirmation on, the answer must not tell whether the address is registered: a
      // user-shaped answer without identities.
      if (this.options.confirmEmail) {
        const now = new Date().toISOString();
        return userJson(
          { id: randomUUID(), email, raw_user_meta_data: metadata, created_at: now, updated_at: now },
          false,
        );
      }
      throw authError(422, 'user_already_exists', 'User already registered');
    }
    let row;
    try {
      ({
        rows: [row],
      } = await this.pool.query(
        `insert into auth.users (email, encrypted_password, raw_user_meta_data, email_confirmed_at, confirmation_token)
         values ($1, extensions.crypt($2, extensions.gen_salt('bf', ${BCRYPT_COST})), $3,
                 case when $4 then null else now() end, case when $4 then $5 end)
         returning *`,
        [email, body.password, metadata, Boolean(this.options.confirmEmail), randomBytes(16).toString('hex')],
      ));
    } catch (error) {
      if (error.code === '23505' && /users_email_key/.test(error.constraint ?? error.message))
        throw authError(422, 'user_already_exists', 'User already registered');
      // The hosted service answers every database refusal of a new user alike.
      throw authError(500, 'unexpected_failure', 'Database error saving new user');
    }
    if (this.options.confirmEmail) return userJson(row);
    return this.issueSession(row);
  }

  async passwordGrant(body) {
    const email = typeof body.email === 'string' ? body.email.trim().toLowerCase() : '';
    const password = typeof body.password === 'string' ? body.password : '';
    if (!email || !password) throw authError(400, 'validation_failed', 'missing email or phone');
    const invalid = () => authError(400, 'invalid_credentials', 'Invalid login credentials');
    if (Buffer.byteLength(password) > 72) throw invalid();
    const { rows } = await this.pool.query(
      `select *, encrypted_password = extensions.crypt($2, encrypted_password) as password_ok
         from auth.users where lower(email) = $1`,
      [email, password],
    );
    const row = rows[0];
    if (!row || !row.password_ok) throw invalid();
    if (!row.email_confirmed_at) throw authError(400, 'email_not_confirmed', 'Email not confirmed');
    const {
      rows: [signedIn],
    } = await this.pool.query('update auth.users set last_sign_in_at = now() where id = $1 returning *', [row.id]);
    return this.issueSession(signedIn);
  }

  async refreshGrant(body) {
    const token = typeof body.refresh_token === 'string' ? body.refresh_token : '';
    const client = await this.pool.connect();
    try {
      await client.query('begin');
      const { rows } = await client.query('select * from auth.refresh_tokens where token = $1 for update', [token]);
      const record = rows[0];
      if (!record) throw authError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
      if (record.revoked) throw authError(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
      await client.query('update auth.refresh_tokens set revoked = true where token = $1', [token]);
      const user = (await client.query('select * from auth.users where id = $1', [record.user_id])).rows[0];
      const session = await this.issueSession(user, client, record.session_id);
      await client.query('commit');
      return session;
    } catch (error) {
      await client.query('rollback');
      throw error;
    } finally {
      client.release();
    }
  }

  /** A new access token and refresh token (in a new session unless `sessionId` is given). */
  async issueSession(user, client = this.pool, sessionId = null) {
    if (!sessionId) {
      sessionId = (await client.query('insert into auth.sessions (user_id) values ($1) returning id', [user.id]))
        .rows[0].id;
    }
    const refreshToken = randomBytes(18).toString('base64url');
    await client.query('insert into auth.refresh_tokens (token, session_id, user_id) values ($1, $2, $3)', [
      refreshToken,
      sessionId,
      user.id,
    ]);
    const now = Math.floor(Date.now() / 1000);
    const lifetime = this.options.accessTokenSeconds;
    const claims = {
      iss: `${this.options.url}/auth/v1`,
      sub: user.id,
      aud: 'authenticated',
      exp: now + lifetime,
      iat: now,
      email: user.email,
      phone: '',
      app_metadata: user.raw_app_meta_data,
      user_metadata: user.raw_user_meta_data,
      role: 'authenticated',
      aal: 'aal1',
      amr: [{ method: 'password', timestamp: now }],
      session_id: sessionId,
      is_anonymous: false,
    };
    return {
      access_token: signJwt(claims, this.options.secret),
      token_type: 'bearer',
      expires_in: lifetime,
      expires_at: now + lifetime,
      refresh_token: refreshToken,
      user: userJson(user),
    };
  }

  /** The claims of the request's user token; refuses anything else. */
  userClaims(request) {
    let claims;
    try {
      claims = verifyJwt(bearerToken(request), this.options.secret);
    } catch (error) {
      throw authError(403, 'bad_jwt', error.expired ? 'invalid JWT: token is expired' : error.message);
    }
    if (claims.role !== 'authenticated' || typeof claims.sub !== 'string')
      throw authError(403, 'bad_jwt', 'invalid claim: missing sub claim');
    return claims;
  }

  async currentUser(request) {
    const claims = this.userClaims(request);
    const { rows } = await this.pool.query(
      `select u.*, exists (select 1 from auth.sessions s where s.id::text = $2 and s.user_id = u.id) as has_session
         from auth.users u where u.id::text = $1`,
      [claims.sub, String(claims.session_id ?? '')],
    );
    if (!rows[0]) throw authError(403, 'user_not_found', 'User from sub claim in JWT does not exist');
    if (!rows[0].has_session)
      throw authError(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    return rows[0];
  }

  async updateUser(request, body) {
    const user = await this.currentUser(request);
    let row = user;
    if (body.password !== undefined) {
      checkPassword(body.password);
      ({
        rows: [row],
      } = await this.pool.query(
        `update auth.users set encrypted_password = extensions.crypt($2, extensions.gen_salt('bf', ${BCRYPT_COST})),
                updated_at = now() where id = $1 returning *`,
        [user.id, body.password],
      ));
    }
    if (body.data !== undefined) {
      if (!body.data || typeof body.data !== 'object' || Array.isArray(body.data))
        throw authError(400, 'validation_failed', 'Invalid user metadata');
      ({
        rows: [row],
      } = await this.pool.query(
        'update auth.users set raw_user_meta_data = raw_user_meta_data || $2, updated_at = now() where id = $1 returning *',
        [user.id, body.data],
      ));
    }
    return userJson(row);
  }

  async logout(request, scope) {
    const claims = this.userClaims(request);
    const session = String(claims.session_id ?? '');
    if (scope === 'local') {
      await this.pool.query('delete from auth.sessions where id::text = $1', [session]);
    } else if (scope === 'others') {
      await this.pool.query('delete from auth.sessions where user_id::text = $1 and id::text <> $2', [
        claims.sub,
        session,
      ]);
    } else {
      await this.pool.query('delete from auth.sessions where user_id::text = $1', [claims.sub]);
    }
  }
}
