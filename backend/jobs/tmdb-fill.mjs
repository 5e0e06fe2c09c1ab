// The daily TMDB fill: reads stub rows of `tmdb_metadata` that have no data yet, asks TMDB for each
// and writes genres, plot, original language and picture addresses. Run it once a day with the
// database's service connection (see ../README.md). TMDB's answers are outside text: only strings
// of sensible length are kept, picture paths must be plain file names, and an answer that is not
// a JSON object counts as one without data.
import { pathToFileURL } from 'node:url';
import pg from 'pg';

export const DEFAULT_API_URL = 'https://api.themoviedb.org/3';
export const DEFAULT_IMAGE_URL = 'https://image.tmdb.org/t/p';
export const DEFAULT_LIMIT = 500;
export const REQUEST_TIMEOUT_MS = 15_000;
const MAX_ANSWER_CHARS = 1_000_000;
const MAX_PLOT_CHARS = 4000;
const MAX_GENRES = 20;
const MAX_GENRE_CHARS = 64;
const NUMERIC_ID = /^[1-9][0-9]{0,15}$/;
const LANGUAGE = /^[a-z]{2,3}$/;
const PICTURE_PATH = /^\/[A-Za-z0-9_-]+\.(jpg|jpeg|png|webp)$/i;

/** What happened to one row; a `retry` row keeps its stub and is asked again next run. */
export const Outcome = Object.freeze({ filled: 'filled', empty: 'empty', retry: 'retry', stop: 'stop' });

function text(value, maximum) {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  if (trimmed === '') return null;
  return trimmed.length > maximum ? trimmed.slice(0, maximum) : trimmed;
}

/** The table's columns from one TMDB answer (`/tv/{id}` or `/movie/{id}`). */
export function columnsOf(answer, imageUrl = DEFAULT_IMAGE_URL) {
  const genres = Array.isArray(answer.genres)
    ? [
        ...new Set(
          answer.genres
            .map((genre) => (genre && typeof genre === 'object' ? text(genre.name, MAX_GENRE_CHARS) : null))
            .filter((name) => name !== null),
        ),
      ].slice(0, MAX_GENRES)
    : [];
  const language = typeof answer.original_language === 'string' ? answer.original_language.trim().toLowerCase() : '';
  const picture = (path, size) =>
    typeof path === 'string' && PICTURE_PATH.test(path) ? `${imageUrl.replace(/\/+$/, '')}/${size}${path}` : null;
  return {
    genres: genres.length > 0 ? genres : null,
    plot: text(answer.overview, MAX_PLOT_CHARS),
    original_language: LANGUAGE.test(language) ? language : null,
    poster: picture(answer.poster_path, 'w500'),
    backdrop: picture(answer.backdrop_path, 'w1280'),
  };
}

/** Asks TMDB for one title; answers the outcome and, when filled, the columns. */
async function lookUp(row, options) {
  if (!NUMERIC_ID.test(row.tmdb_id)) return { outcome: Outcome.empty }; // TMDB ids are numbers
  const address = new URL(`${options.apiUrl.replace(/\/+$/, '')}/${row.type}/${row.tmdb_id}`);
  address.searchParams.set('api_key', options.apiKey);
  let response;
  let body;
  try {
    response = await options.fetch(address, {
      headers: { Accept: 'application/json' },
      signal: globalThis.AbortSignal.timeout(REQUEST_TIMEOUT_MS),
    });
    body = await response.text();
  } catch {
    return { outcome: Outcome.retry };
  }
  if (response.status === 429) return { outcome: Outcome.stop };
  if (response.status === 404) return { outcome: Outcome.empty };
  if (response.status === 401) throw new Error('TMDB refused the API key');
  if (!response.ok) return { outcome: Outcome.retry };
  let answer = null;
  if (body.length <= MAX_ANSWER_CHARS) {
    try {
      answer = JSON.parse(body);
    } catch {
      answer = null;
    }
  }
  if (!answer || typeof answer !== 'object' || Array.isArray(answer)) return { outcome: Outcome.empty };
  return { outcome: Outcome.filled, columns: columnsOf(answer, options.imageUrl) };
}

/**
 * Fills up to `limit` stub rows, oldest first, one TMDB request at a time. A row TMDB does not
 * know, or answers with nothing usable, is marked fetched with empty columns so it is not asked
 * again every day; a network failure or server error leaves it for the next run; "too many
 * requests" ends the run. Answers the count of each outcome.
 */
export async function fillStubs({
  client,
  apiKey,
  apiUrl = DEFAULT_API_URL,
  imageUrl = DEFAULT_IMAGE_URL,
  limit = DEFAULT_LIMIT,
  fetch = globalThis.fetch,
}) {
  if (typeof apiKey !== 'string' || apiKey === '') throw new Error('TMDB_API_KEY is not set');
  const { rows } = await client.query(
    `select tmdb_id, type from public.tmdb_metadata
      where fetched_at is null order by created_at, tmdb_id limit $1`,
    [limit],
  );
  const counts = { filled: 0, empty: 0, retry: 0, stopped: false };
  for (const row of rows) {
    const { outcome, columns } = await lookUp(row, { apiKey, apiUrl, imageUrl, fetch });
    if (outcome === Outcome.stop) {
      counts.stopped = true;
      break;
    }
    if (outcome === Outcome.retry) {
      counts.retry += 1;
      continue;
    }
    const values = columns ?? { genres: null, plot: null, original_language: null, poster: null, backdrop: null };
    await client.query(
      `update public.tmdb_metadata
          set genres = $3, plot = $4, original_language = $5, poster = $6, backdrop = $7, fetched_at = now()
        where tmdb_id = $1 and type = $2 and fetched_at is null`,
      [row.tmdb_id, row.type, values.genres, values.plot, values.original_language, values.poster, values.backdrop],
    );
    counts[outcome] += 1;
  }
  return counts;
}

/** Settings from the environment: DATABASE_URL, TMDB_API_KEY, TMDB_API_URL, TMDB_IMAGE_URL, TMDB_FILL_LIMIT. */
export function settingsFrom(environment) {
  const limit = Number.parseInt(environment.TMDB_FILL_LIMIT ?? '', 10);
  return {
    databaseUrl: environment.DATABASE_URL ?? '',
    apiKey: environment.TMDB_API_KEY ?? '',
    apiUrl: environment.TMDB_API_URL || DEFAULT_API_URL,
    imageUrl: environment.TMDB_IMAGE_URL || DEFAULT_IMAGE_URL,
    limit: Number.isInteger(limit) && limit > 0 ? limit : DEFAULT_LIMIT,
  };
}

async function main() {
  const settings = settingsFrom(process.env);
  if (settings.databaseUrl === '') throw new Error('DATABASE_URL is not set');
  const client = new pg.Client({ connectionString: settings.databaseUrl });
  await client.connect();
  try {
    const counts = await fillStubs({ client, ...settings });
    console.log(
      `tmdb fill: ${counts.filled} filled, ${counts.empty} without data, ${counts.retry} left for later` +
        (counts.stopped ? ' (stopped: too many requests)' : ''),
    );
  } finally {
    await client.end();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  main().catch((error) => {
    console.error(`tmdb fill failed: ${error instanceof Error ? error.message : String(error)}`);
    process.exitCode = 1;
  });
}
