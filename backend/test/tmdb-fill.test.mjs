// The daily TMDB fill against a local stand-in of the TMDB API and the real schema.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, beforeEach, describe, test } from 'node:test';
import pg from 'pg';
import { fillStubs, settingsFrom } from '../jobs/tmdb-fill.mjs';
import { freshDatabase } from '../../tools/local-backend/lib/testDatabase.mjs';

const KEY = 'k&ey=1';
const json = (value) => ({ status: 200, body: JSON.stringify(value) });

/** What the stand-in answers per path. */
const ANSWERS = {
  '/tv/1396': json({
    genres: [{ id: 18, name: 'Drama' }, { id: 80, name: 'Crime' }, { name: 'Drama' }],
    overview: 'A chemistry teacher.',
    original_language: 'en',
    poster_path: '/ggFHVNu6YYI5L9pCfOacjizRGt.jpg',
    backdrop_path: '/tsRy63Mu5cu8etL1X7ZLyf7UP1M.jpg',
  }),
  '/movie/603': json({
    genres: 'Action',
    overview: '<img src=x onerror=alert(1)> Neo wakes up.',
    original_language: 42,
    poster_path: 'javascript:alert(1)',
    backdrop_path: 'https://elsewhere.example/b.jpg',
  }),
  '/tv/2': { status: 200, body: '<html><body>Service page</body></html>' },
  '/tv/3': json([1, 2, 3]),
  '/tv/4': { status: 404, body: '{"status_code":34}' },
  '/tv/5': { status: 503, body: 'busy' },
};

let database;
let client;
let server;
let apiUrl;
const asked = [];

before(async () => {
  database = await freshDatabase();
  client = new pg.Client({ connectionString: database.url });
  await client.connect();
  server = createServer((request, response) => {
    const address = new URL(request.url, 'http://stand-in');
    asked.push(address.pathname);
    const answer =
      address.searchParams.get('api_key') === KEY
        ? (ANSWERS[address.pathname] ?? { status: 404, body: '{}' })
        : { status: 401, body: '{}' };
    response.writeHead(answer.status, { 'Content-Type': 'application/json' });
    response.end(answer.body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  apiUrl = `http://127.0.0.1:${server.address().port}/3`;
  for (const path of Object.keys(ANSWERS)) ANSWERS[`/3${path}`] = ANSWERS[path];
});

after(async () => {
  await client?.end();
  await database?.drop();
  await new Promise((resolve) => server?.close(resolve) ?? resolve());
});

async function stubs(rows) {
  await client.query('truncate public.tmdb_metadata');
  for (const [index, [id, type]] of rows.entries())
    await client.query(
      `insert into public.tmdb_metadata (tmdb_id, type, created_at) values ($1, $2, now() + $3 * interval '1 second')`,
      [id, type, index],
    );
  asked.length = 0;
}

async function row(id, type) {
  const { rows } = await client.query(
    `select genres, plot, original_language, poster, backdrop, fetched_at is not null as fetched
       from public.tmdb_metadata where tmdb_id = $1 and type = $2`,
    [id, type],
  );
  return rows[0];
}

describe('tmdb fill', () => {
  beforeEach(() => stubs([]));

  test('fills stub rows, keeping only usable values of hostile or malformed answers', async () => {
    await stubs([
      ['1396', 'tv'],
      ['603', 'movie'],
      ['2', 'tv'],
      ['3', 'tv'],
      ['4', 'tv'],
      ['5', 'tv'],
      ['../x', 'tv'],
    ]);
    const counts = await fillStubs({ client, apiKey: KEY, apiUrl, imageUrl: 'https://img.example/t/p' });
    assert.deepEqual(counts, { filled: 2, empty: 4, retry: 1, stopped: false });
    assert.ok(!asked.some((path) => path.includes('..') || path.includes('x')), 'an id that is no number is not asked');

    assert.deepEqual(await row('1396', 'tv'), {
      genres: ['Drama', 'Crime'],
      plot: 'A chemistry teacher.',
      original_language: 'en',
      poster: 'https://img.example/t/p/w500/ggFHVNu6YYI5L9pCfOacjizRGt.jpg',
      backdrop: 'https://img.example/t/p/w1280/tsRy63Mu5cu8etL1X7ZLyf7UP1M.jpg',
      fetched: true,
    });
    // Markup stays inert text (pages set it as text); wrong types and foreign addresses are dropped.
    assert.deepEqual(await row('603', 'movie'), {
      genres: null,
      plot: '<img src=x onerror=alert(1)> Neo wakes up.',
      original_language: null,
      poster: null,
      backdrop: null,
      fetched: true,
    });
    const empty = { genres: null, plot: null, original_language: null, poster: null, backdrop: null, fetched: true };
    for (const id of ['2', '3', '4', '../x']) assert.deepEqual(await row(id, 'tv'), empty, id);
    assert.equal((await row('5', 'tv')).fetched, false, 'a server error leaves the stub for the next run');
  });

  test('takes the oldest stubs up to the limit and never touches filled rows', async () => {
    await stubs([
      ['4', 'tv'],
      ['1396', 'tv'],
      ['603', 'movie'],
    ]);
    await client.query(`update public.tmdb_metadata set plot = 'kept', fetched_at = now() where tmdb_id = '4'`);
    const counts = await fillStubs({ client, apiKey: KEY, apiUrl, limit: 1 });
    assert.deepEqual(counts, { filled: 1, empty: 0, retry: 0, stopped: false });
    assert.deepEqual(asked, ['/3/tv/1396']);
    assert.equal((await row('4', 'tv')).plot, 'kept');
    assert.equal((await row('603', 'movie')).fetched, false);
  });

  test('stops at "too many requests" and fails on a refused key', async () => {
    ANSWERS['/3/tv/7'] = { status: 429, body: '{}' };
    await stubs([
      ['7', 'tv'],
      ['1396', 'tv'],
    ]);
    assert.deepEqual(await fillStubs({ client, apiKey: KEY, apiUrl }), {
      filled: 0,
      empty: 0,
      retry: 0,
      stopped: true,
    });
    assert.equal((await row('1396', 'tv')).fetched, false);
    await assert.rejects(fillStubs({ client, apiKey: 'wrong', apiUrl }), /refused the API key/);
    await assert.rejects(fillStubs({ client, apiKey: '', apiUrl }), /TMDB_API_KEY is not set/);
  });

  test('reads its settings from the environment', () => {
    assert.deepEqual(settingsFrom({}), {
      databaseUrl: '',
      apiKey: '',
      apiUrl: 'https://api.themoviedb.org/3',
      imageUrl: 'https://image.tmdb.org/t/p',
      limit: 500,
    });
    const custom = settingsFrom({
      DATABASE_URL: 'postgres://db',
      TMDB_API_KEY: 'key',
      TMDB_API_URL: 'http://127.0.0.1:9/3',
      TMDB_FILL_LIMIT: '-4',
    });
    assert.equal(custom.apiUrl, 'http://127.0.0.1:9/3');
    assert.equal(custom.limit, 500);
  });
});
