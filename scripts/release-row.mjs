#!/usr/bin/env node
// Prints the version-table row of a built Linux installer as JSON: platform, version (read from
// the installer's header, not by running it), download_url, sha256 and changelog.
//   node scripts/release-row.mjs INSTALLER --url ADDRESS [--changelog FILE] [--mandatory]
import { createHash } from 'node:crypto';
import { createReadStream, openSync, readSync, closeSync, readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    url: { type: 'string' },
    changelog: { type: 'string' },
    mandatory: { type: 'boolean', default: false },
  },
});
const installer = positionals[0];
if (!installer || !values.url) {
  console.error('usage: node scripts/release-row.mjs INSTALLER --url ADDRESS [--changelog FILE] [--mandatory]');
  process.exit(2);
}
if (!/^https?:\/\/\S+$/i.test(values.url)) {
  console.error('release-row: the address must be http(s)');
  process.exit(2);
}

/** The version the header declares; the header is plain text in the first few kilobytes. */
export function installerVersion(file) {
  const descriptor = openSync(file, 'r');
  const head = Buffer.alloc(16_384);
  const length = readSync(descriptor, head, 0, head.length, 0);
  closeSync(descriptor);
  const match = /^TAVIO_INSTALLER_VERSION='([0-9A-Za-z.-]{1,49})'$/m.exec(head.subarray(0, length).toString('latin1'));
  if (!match) throw new Error(`${file} is not a TAVIO installer`);
  return match[1];
}

const sha256 = await new Promise((resolve, reject) => {
  const hash = createHash('sha256');
  createReadStream(installer)
    .on('data', (chunk) => hash.update(chunk))
    .on('end', () => resolve(hash.digest('hex')))
    .on('error', reject);
});
const row = {
  platform: 'linux',
  version: installerVersion(installer),
  download_url: values.url,
  sha256,
  changelog: values.changelog ? readFileSync(values.changelog, 'utf8').trimEnd() : '',
  mandatory: values.mandatory,
};
console.log(JSON.stringify(row, null, 2));
