// Serves the files of one folder on loopback (GET and HEAD, no listings, no sub-folders), so a
// locally built installer can be published as a release the application downloads.
//   node tools/release-server/server.mjs --dir DIR [--port 0] [--port-file FILE]
import { createReadStream, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';

const SAFE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/;

function requestedName(address) {
  try {
    return decodeURIComponent(new URL(address ?? '/', 'http://local').pathname.slice(1));
  } catch {
    return '';
  }
}

/** Starts the server; answers { url, close }. */
export function startReleaseServer(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer((request, response) => {
    const name = requestedName(request.url);
    const file = SAFE_NAME.test(name) ? join(root, name) : '';
    let size = -1;
    try {
      if (file && statSync(file).isFile()) size = statSync(file).size;
    } catch {
      size = -1;
    }
    if ((request.method !== 'GET' && request.method !== 'HEAD') || size < 0) {
      response.writeHead(request.method === 'GET' || request.method === 'HEAD' ? 404 : 405).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': size });
    if (request.method === 'HEAD') response.end();
    else createReadStream(file).pipe(response);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      const address = server.address();
      done({ url: `http://127.0.0.1:${address.port}`, close: () => new Promise((closed) => server.close(closed)) });
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const { values } = parseArgs({
    options: { dir: { type: 'string' }, port: { type: 'string', default: '0' }, 'port-file': { type: 'string' } },
  });
  if (!values.dir) {
    console.error('usage: node tools/release-server/server.mjs --dir DIR [--port 0] [--port-file FILE]');
    process.exit(2);
  }
  const { url } = await startReleaseServer(values.dir, Number(values.port));
  if (values['port-file']) writeFileSync(values['port-file'], new URL(url).port);
  console.log(`Release files: ${url}/`);
}
