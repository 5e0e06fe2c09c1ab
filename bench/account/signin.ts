// Signing in by username on the account screen until the provider sign-in screen has painted, in
// the real application against the local backend, next to the same backend calls (username
// lookup and password sign-in through the official client) made from Node alone in the same run.
// Run with: npx vite-node bench/account/signin.ts   (ROUNDS changes the number of sign-ins)
import { createClient } from '@supabase/supabase-js';
import type { Page } from 'puppeteer-core';
import { launchApp } from '../../e2e/support/app';
import { configurationFile, startLocalBackend } from '../../e2e/support/localBackend';

const ROUNDS = Number(process.env.ROUNDS ?? 7);
const USERNAME = 'bench.viewer';
const PASSWORD = 'bench-password';

class NoSocket {}
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

function nodeClient(url: string, key: string) {
  const memory = new Map<string, string>();
  return createClient(url, key, {
    auth: {
      storage: {
        getItem: (name) => memory.get(name) ?? null,
        setItem: (name, value) => void memory.set(name, value),
        removeItem: (name) => void memory.delete(name),
      },
      autoRefreshToken: false,
      detectSessionInUrl: false,
    },
    realtime: { transport: NoSocket as never },
  });
}

async function nodeSignIn(url: string, key: string): Promise<number> {
  const client = nodeClient(url, key);
  const started = performance.now();
  const { data: email } = await client.rpc('get_login_email', { p_username: USERNAME, p_password: PASSWORD });
  const { error } = await client.auth.signInWithPassword({ email: String(email), password: PASSWORD });
  const elapsed = performance.now() - started;
  if (error) throw error;
  return elapsed;
}

async function appSignIn(
  page: Page,
  app: Awaited<ReturnType<typeof launchApp>>,
): Promise<{ totalMs: number; pageMs: number }> {
  await page.evaluate(() => {
    localStorage.clear();
    sessionStorage.clear();
  });
  await page.goto('app://tavio/auth');
  await page.waitForSelector('.account:not([hidden]) #account-identifier');
  await page.$eval('#account-identifier', (field, text) => ((field as HTMLInputElement).value = text), USERNAME);
  await page.$eval('#account-signin-password', (field, text) => ((field as HTMLInputElement).value = text), PASSWORD);
  await page.evaluate(() => {
    sessionStorage.setItem('bench_started', String(performance.timeOrigin + performance.now()));
    document.querySelector<HTMLButtonElement>('#account-signin-submit')!.click();
  });
  const next = await app.page('index', 30_000);
  return next.evaluate(async () => {
    await new Promise<void>((painted) => {
      const check = () =>
        document.querySelector('#signin-server') && performance.getEntriesByName('first-contentful-paint').length > 0
          ? painted()
          : setTimeout(check, 5);
      check();
    });
    const paint = performance.getEntriesByName('first-contentful-paint')[0]!;
    const started = Number(sessionStorage.getItem('bench_started'));
    return { totalMs: performance.timeOrigin + paint.startTime - started, pageMs: paint.startTime };
  });
}

const backend = await startLocalBackend();
const app = await launchApp({ configFile: configurationFile(backend.url, backend.anonKey) });
try {
  const setup = nodeClient(backend.url, backend.anonKey);
  const { error } = await setup.auth.signUp({
    email: 'bench@example.com',
    password: PASSWORD,
    options: { data: { username: USERNAME } },
  });
  if (error) throw error;
  await nodeSignIn(backend.url, backend.anonKey); // warm-up
  const page = await app.page('auth');
  await appSignIn(page, app); // warm-up
  const nodeTimes: number[] = [];
  const appTimes: number[] = [];
  const pageTimes: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    nodeTimes.push(await nodeSignIn(backend.url, backend.anonKey));
    const { totalMs, pageMs } = await appSignIn(await app.page('index'), app);
    appTimes.push(totalMs);
    pageTimes.push(pageMs);
  }
  const nodeMs = median(nodeTimes);
  const appMs = median(appTimes);
  const pageMs = median(pageTimes);
  console.log(
    `sign-in by username to the provider sign-in screen painted: ${appMs.toFixed(0)} ms (median of ${ROUNDS}); the same backend calls from Node ${nodeMs.toFixed(0)} ms; the app adds ${(appMs - nodeMs).toFixed(0)} ms (ratio ${(appMs / nodeMs).toFixed(2)}x; target: adds ≤ 200 ms)`,
  );
  console.log(
    `  of which: click to the provider sign-in page's navigation ${(appMs - pageMs).toFixed(0)} ms, that page's load to first paint ${pageMs.toFixed(0)} ms`,
  );
} finally {
  await app.kill();
  await backend.stop();
}
process.exit(0);
