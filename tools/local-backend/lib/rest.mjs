// The REST interface (/rest/v1) as the official client uses it: select with filters, ordering and
// limits, insert, upsert, update, delete and remote procedure calls. Every request runs in one
// transaction as the caller's role with the caller's claims, so row-level security decides what
// it sees and changes. Names from the request become quoted identifiers after a strict check and
// every value travels as a query parameter: no request text is ever run as SQL.
import { HttpError, bearerToken, readJson, send } from './http.mjs';
import { verifyJwt } from './jwt.mjs';

const BODY_LIMIT_BYTES = 16 * 1024 * 1024;
const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]{0,62}$/;
const ROLES = new Set(['anon', 'authenticated', 'service_role']);
const OPERATORS = { eq: '=', neq: '<>', gt: '>', gte: '>=', lt: '<', lte: '<=' };
const RESERVED = new Set(['select', 'order', 'limit', 'offset', 'on_conflict', 'columns']);

const badRequest = (message, code = 'PGRST100') => new HttpError(400, { code, details: null, hint: null, message });

function identifier(name) {
  const trimmed = String(name).trim();
  if (!IDENTIFIER.test(trimmed)) throw badRequest(`"${trimmed.slice(0, 64)}" is not a column name this server accepts`);
  return `"${trimmed}"`;
}

function columnList(text) {
  return text
    .split(',')
    .map((name) => name.trim().replace(/^"(.*)"$/, '$1'))
    .filter((name) => name !== '')
    .map(identifier);
}

function selectList(text) {
  if (text === null || text.trim() === '' || text.trim() === '*') return '_t.*';
  return columnList(text)
    .map((column) => `_t.${column}`)
    .join(', ');
}

/** Splits `a,b,"c,d"` into its values (double quotes group, backslash escapes). */
function listValues(text) {
  const values = [];
  let current = '';
  let quoted = false;
  let wasQuoted = false;
  for (let index = 0; index < text.length; index += 1) {
    const char = text[index];
    if (quoted && char === '\\' && index + 1 < text.length) current += text[++index];
    else if (char === '"') {
      quoted = !quoted;
      wasQuoted = true;
    } else if (char === ',' && !quoted) {
      values.push(current);
      current = '';
      wasQuoted = false;
    } else current += char;
  }
  if (current !== '' || wasQuoted || values.length > 0) values.push(current);
  return values;
}

/** One filter `column=[not.]op.value` as SQL on `_t`, with its values added to `params`. */
function filter(column, expression, params) {
  const target = `_t.${identifier(column)}`;
  let rest = expression;
  let negate = false;
  if (rest.startsWith('not.')) {
    negate = true;
    rest = rest.slice(4);
  }
  const dot = rest.indexOf('.');
  if (dot < 0) throw badRequest(`"${expression.slice(0, 64)}" is not a filter this server accepts`);
  const op = rest.slice(0, dot);
  const value = rest.slice(dot + 1);
  let sql;
  if (op in OPERATORS) {
    params.push(value);
    sql = `${target} ${OPERATORS[op]} $${params.length}`;
  } else if (op === 'like' || op === 'ilike') {
    params.push(value.replaceAll('*', '%'));
    sql = `${target}::text ${op === 'like' ? 'like' : 'ilike'} $${params.length}`;
  } else if (op === 'is') {
    const known = { null: 'null', true: 'true', false: 'false', unknown: 'unknown' }[value.toLowerCase()];
    if (!known) throw badRequest(`"${value.slice(0, 64)}" is not a value of "is"`);
    sql = `${target} is ${known}`;
  } else if (op === 'in') {
    if (!value.startsWith('(') || !value.endsWith(')')) throw badRequest('"in" needs a list in parentheses');
    params.push(listValues(value.slice(1, -1)));
    sql = `${target} = any($${params.length})`;
  } else {
    throw badRequest(`"${op.slice(0, 32)}" is not an operator this server accepts`);
  }
  return negate ? `not (${sql})` : sql;
}

function orderList(text) {
  return text
    .split(',')
    .filter((part) => part.trim() !== '')
    .map((part) => {
      const [column, ...modifiers] = part.trim().split('.');
      const words = [`_t.${identifier(column)}`];
      for (const modifier of modifiers) {
        const word = { asc: 'asc', desc: 'desc', nullsfirst: 'nulls first', nullslast: 'nulls last' }[modifier];
        if (!word) throw badRequest(`"${modifier.slice(0, 32)}" is not an ordering`);
        words.push(word);
      }
      return words.join(' ');
    })
    .join(', ');
}

function count(text, name) {
  if (text === null) return null;
  if (!/^\d{1,9}$/.test(text)) throw badRequest(`"${name}" must be a whole number`);
  return Number(text);
}

/** PostgREST's mapping of database errors to HTTP statuses. */
function databaseError(error, role) {
  const code = error.code ?? '';
  let status = 400;
  if (code === '42501') status = role === 'anon' ? 401 : 403;
  else if (code === '23505' || code === '23503') status = 409;
  else if (code === '42P01' || code === '42883') status = 404;
  else if (code === '57014') status = 504;
  else if (!/^(22|23|42|P0)/.test(code)) status = 500;
  return new HttpError(status, {
    code,
    details: error.detail ?? null,
    hint: error.hint ?? null,
    message: error.message,
  });
}

export class RestService {
  /** `pool` connects as the "authenticator" login role; options: secret. */
  constructor(pool, options) {
    this.pool = pool;
    this.options = options;
  }

  claimsOf(request) {
    const token = bearerToken(request) ?? request.headers.apikey;
    if (!token) throw new HttpError(401, { code: 'PGRST302', message: 'Anonymous access is disabled' });
    let claims;
    try {
      claims = verifyJwt(token, this.options.secret);
    } catch (error) {
      const code = error.expired ? 'PGRST303' : 'PGRST301';
      throw new HttpError(401, { code, details: null, hint: null, message: error.message });
    }
    if (!ROLES.has(claims.role)) throw new HttpError(401, { code: 'PGRST301', message: 'JWT role is not allowed' });
    return claims;
  }

  async handle(request, response, path, url) {
    const claims = this.claimsOf(request);
    const segments = path.split('/').filter(Boolean);
    const prefer = String(request.headers.prefer ?? '');
    const wantsObject = String(request.headers.accept ?? '').includes('application/vnd.pgrst.object+json');
    let statement;
    if (segments.length === 2 && segments[0] === 'rpc') {
      if (request.method !== 'POST') throw new HttpError(405, { message: 'Functions are called with POST' });
      const args = (await readJson(request, BODY_LIMIT_BYTES)) ?? {};
      return this.callFunction(response, claims, segments[1], args);
    }
    if (segments.length !== 1) throw new HttpError(404, { code: 'PGRST125', message: 'Invalid path' });
    const table = `"public".${identifier(segments[0])}`;
    const params = [];
    const conditions = [];
    for (const [key, value] of url.searchParams) {
      if (RESERVED.has(key)) continue;
      if (key === 'or' || key === 'and') throw badRequest('"or" and "and" filters are not supported here');
      conditions.push(filter(key, value, params));
    }
    const where = conditions.length ? `where ${conditions.join(' and ')}` : '';
    const columns = selectList(url.searchParams.get('select'));
    const representation = prefer.includes('return=representation');
    let status = 200;

    if (request.method === 'GET' || request.method === 'HEAD') {
      const order = url.searchParams.get('order');
      const limit = count(url.searchParams.get('limit'), 'limit');
      const offset = count(url.searchParams.get('offset'), 'offset');
      statement = `select ${columns} from ${table} _t ${where}${order ? ` order by ${orderList(order)}` : ''}${
        limit !== null ? ` limit ${limit}` : ''
      }${offset !== null ? ` offset ${offset}` : ''}`;
    } else if (request.method === 'POST') {
      status = 201;
      const body = await readJson(request, BODY_LIMIT_BYTES);
      const rows = Array.isArray(body) ? body : [body];
      if (rows.some((row) => !row || typeof row !== 'object' || Array.isArray(row)))
        throw badRequest('Empty or invalid json', 'PGRST102');
      const named = url.searchParams.get('columns');
      const insertColumns = named ? columnList(named) : [...new Set(rows.flatMap(Object.keys))].map(identifier);
      if (rows.length === 0 || insertColumns.length === 0)
        return this.respond(response, 201, representation, wantsObject, '[]', 0);
      params.push(JSON.stringify(rows));
      const source = `select ${insertColumns.join(', ')} from json_populate_recordset(null::${table}, $${params.length}::json)`;
      let conflict = '';
      if (prefer.includes('resolution=')) {
        const target = url.searchParams.get('on_conflict');
        const keys = target ? columnList(target) : await this.primaryKey(segments[0]);
        conflict = prefer.includes('resolution=ignore-duplicates')
          ? ` on conflict (${keys.join(', ')}) do nothing`
          : ` on conflict (${keys.join(', ')}) do update set ${insertColumns.map((c) => `${c} = excluded.${c}`).join(', ')}`;
      }
      statement = `insert into ${table} as _t (${insertColumns.join(', ')}) ${source}${conflict}`;
    } else if (request.method === 'PATCH') {
      const body = await readJson(request, BODY_LIMIT_BYTES);
      if (!body || typeof body !== 'object' || Array.isArray(body))
        throw badRequest('Empty or invalid json', 'PGRST102');
      const setColumns = Object.keys(body).map(identifier);
      if (setColumns.length === 0) return this.respond(response, 200, representation, wantsObject, '[]', 0);
      params.push(JSON.stringify(body));
      statement = `update ${table} as _t set ${setColumns.map((c) => `${c} = _source.${c}`).join(', ')}
        from (select * from json_populate_record(null::${table}, $${params.length}::json)) _source ${where}`;
    } else if (request.method === 'DELETE') {
      statement = `delete from ${table} as _t ${where}`;
    } else {
      throw new HttpError(405, { message: 'Method not allowed' });
    }

    const reading = request.method === 'GET' || request.method === 'HEAD';
    const returnsRows = reading || representation;
    const aggregate = (source) =>
      `select coalesce(json_agg(_row), '[]')::text as body, count(*)::int as n from (${source}) _row`;
    // A changing statement that returns rows must sit in a top-level WITH.
    const sql = reading
      ? aggregate(statement)
      : representation
        ? `with _changed as (${statement} returning _t.*) ${aggregate(`select ${columns} from _changed _t`)}`
        : statement;
    const result = await this.asCaller(claims, sql, params);
    if (!returnsRows)
      return this.respond(response, request.method === 'POST' ? 201 : 204, false, false, '', result.rowCount);
    const { body, n } = result.rows[0];
    return this.respond(response, status, true, wantsObject, body, n, request.method === 'HEAD');
  }

  respond(response, status, withBody, wantsObject, body, rowCount, headOnly = false) {
    const headers = { 'Content-Range': rowCount > 0 ? `0-${rowCount - 1}/*` : '*/0' };
    if (!withBody) return send(response, status === 200 ? 204 : status, undefined, headers);
    if (wantsObject) {
      if (rowCount !== 1)
        return send(response, 406, {
          code: 'PGRST116',
          details: `The result contains ${rowCount} rows`,
          hint: null,
          message: 'JSON object requested, multiple (or no) rows returned',
        });
      body = JSON.stringify(JSON.parse(body)[0]);
    }
    return send(response, status, headOnly ? undefined : body, headers);
  }

  async primaryKey(table) {
    const { rows } = await this.pool.query(
      `select a.attname from pg_index i
         join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)
        where i.indrelid = to_regclass($1) and i.indisprimary order by a.attnum`,
      [`public.${table}`],
    );
    if (rows.length === 0) throw badRequest('on_conflict is needed for this table');
    return rows.map((row) => identifier(row.attname));
  }

  async callFunction(response, claims, name, args) {
    if (!args || typeof args !== 'object' || Array.isArray(args)) throw badRequest('Empty or invalid json', 'PGRST102');
    const fn = `"public".${identifier(name)}`;
    const { rows } = await this.pool.query(
      `select p.prorettype::regtype::text as returns, p.proretset as set_returning
         from pg_proc p join pg_namespace n on n.oid = p.pronamespace
        where n.nspname = 'public' and p.proname = $1 limit 1`,
      [name],
    );
    if (rows.length === 0)
      throw new HttpError(404, {
        code: 'PGRST202',
        details: null,
        hint: null,
        message: `Could not find the function public.${name}`,
      });
    const params = [];
    const named = Object.entries(args).map(([key, value]) => {
      params.push(value === null || typeof value === 'string' ? value : JSON.stringify(value));
      return `${identifier(key)} => $${params.length}`;
    });
    const call = `${fn}(${named.join(', ')})`;
    const { returns, set_returning: setReturning } = rows[0];
    if (returns === 'void') {
      await this.asCaller(claims, `select ${call}`, params);
      return send(response, 204);
    }
    const sql = setReturning
      ? `select coalesce(json_agg(_row), '[]')::text as body from ${call} _row`
      : `select to_json(${call})::text as body`;
    const result = await this.asCaller(claims, sql, params);
    return send(response, 200, result.rows[0].body ?? 'null');
  }

  /** Runs `sql` in one transaction as the caller: its role, its claims, a statement time limit. */
  async asCaller(claims, sql, params) {
    const client = await this.pool.connect();
    try {
      await client.query('begin');
      await client.query(`set local role ${claims.role}`); // one of ROLES, checked in claimsOf
      await client.query(
        "select set_config('request.jwt.claims', $1, true), set_config('statement_timeout', '8s', true)",
        [JSON.stringify(claims)],
      );
      const result = await client.query(sql, params);
      await client.query('commit');
      return result;
    } catch (error) {
      await client.query('rollback').catch(() => undefined);
      if (error instanceof HttpError) throw error;
      throw databaseError(error, claims.role);
    } finally {
      client.release();
    }
  }
}
