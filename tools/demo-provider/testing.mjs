// Shared test plumbing: an in-process provider on a free port and small
// request helpers that always percent-encode credentials, as clients must.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { startDemoProvider } from './server.mjs';

export const runFile = promisify(execFile);

export async function startProvider(options = {}) {
  const provider = await startDemoProvider({ port: 0, ...options });
  const user = encodeURIComponent(provider.user);
  const pass = encodeURIComponent(provider.pass);
  return {
    ...provider,
    api(action, extra = '') {
      const actionPart = action === null ? '' : `&action=${action}`;
      return fetch(`${provider.url}/player_api.php?username=${user}&password=${pass}${actionPart}${extra}`);
    },
    async apiJson(action, extra) {
      return (await this.api(action, extra)).json();
    },
    streamUrl(kind, file) {
      return `${provider.url}/${kind}/${user}/${pass}/${file}`;
    },
    query: `username=${user}&password=${pass}`,
    control: (query) => fetch(`${provider.url}/__control?${query}`, { method: 'POST' }),
  };
}

/** Streams of a media address by type, as ffprobe reports them. */
export async function probeStreams(address) {
  const { stdout } = await runFile('ffprobe', [
    '-v',
    'error',
    '-show_entries',
    'stream=codec_type,codec_name:stream_tags=language:chapter_tags=title',
    '-of',
    'json',
    address,
  ]);
  return JSON.parse(stdout);
}
