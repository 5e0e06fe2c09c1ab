#!/usr/bin/env node
// Local stand-in for an IPTV provider, for running the app and its tests
// without a real account. See README.md beside this file.

import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';
import { startDemoProvider } from './lib/provider.mjs';

export { startDemoProvider };

const USAGE = `Usage: node tools/demo-provider/server.mjs --port 8765 [options]
  --port N            port on 127.0.0.1 (0 picks a free one)
  --user NAME         account user name (default demo)
  --pass PASSWORD     account password (default demo)
  --tz ZONE           server time zone, e.g. Europe/Stockholm (default)
  --live N            live channels (default 60)
  --vod N             films (default 60)
  --series N          shows (default 24)
  --seed TEXT         catalogue seed (default 1)
  --media-dir DIR     fixture cache (default $XDG_CACHE_HOME/tavio-demo)
  --ffmpeg PATH       ffmpeg program (default ffmpeg)
  --true-timestamps   send true epoch seconds in guide listings
  --cors              send CORS headers (default: none, like most providers)
  --delay-ms N        answer every request after N ms
  --verbose           log each request (credentials redacted)`;

function integerOption(values, name) {
  if (values[name] === undefined) return undefined;
  const text = values[name];
  if (!/^\d+$/.test(text)) throw new RangeError(`--${name} needs a whole number, got "${text}"`);
  return Number(text);
}

async function main() {
  const { values } = parseArgs({
    options: {
      port: { type: 'string' },
      user: { type: 'string' },
      pass: { type: 'string' },
      tz: { type: 'string' },
      live: { type: 'string' },
      vod: { type: 'string' },
      series: { type: 'string' },
      seed: { type: 'string' },
      'media-dir': { type: 'string' },
      ffmpeg: { type: 'string' },
      'true-timestamps': { type: 'boolean' },
      cors: { type: 'boolean' },
      'delay-ms': { type: 'string' },
      verbose: { type: 'boolean' },
      help: { type: 'boolean' },
    },
  });
  if (values.help) {
    console.log(USAGE);
    return;
  }
  const port = integerOption(values, 'port');
  if (port === undefined || port > 65535) throw new RangeError('--port is required (0 to 65535)');
  const provider = await startDemoProvider({
    port,
    user: values.user,
    pass: values.pass,
    tz: values.tz,
    live: integerOption(values, 'live'),
    vod: integerOption(values, 'vod'),
    series: integerOption(values, 'series'),
    seed: values.seed,
    mediaDirectory: values['media-dir'],
    ffmpeg: values.ffmpeg,
    timestampShift: values['true-timestamps'] ? 'none' : 'zone',
    cors: values.cors,
    delayMs: integerOption(values, 'delay-ms'),
    verbose: values.verbose,
    log: (line) => console.error(line),
  });
  console.log(`Demo provider: ${provider.url}  user: ${provider.user}  password: ${provider.pass}`);
  const stop = () => provider.close().then(() => process.exit(0));
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  main().catch((error) => {
    console.error(`demo provider: ${error.message}`);
    console.error(USAGE);
    process.exit(2);
  });
}
