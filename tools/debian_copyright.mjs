// Writes the Debian package's copyright file (machine-readable format 1.0): the program itself
// and one paragraph per npm package bundled into its page, with each licence named the Debian
// way and its text given once (or pointed to in /usr/share/common-licenses).
//
// usage: node tools/debian_copyright.mjs BUNDLED_PACKAGES_JSON > copyright
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const licenceFolder = path.join(path.dirname(fileURLToPath(import.meta.url)), '../packaging/licences');

// SPDX names as the bundled packages give them -> Debian's short names.
const DEBIAN_NAMES = {
  MIT: 'Expat',
  ISC: 'ISC',
  'BSD-3-Clause': 'BSD-3-clause',
  'BSD-2-Clause': 'BSD-2-clause',
  'Apache-2.0': 'Apache-2.0',
  'MPL-2.0': 'MPL-2.0',
  'GPL-3.0-or-later': 'GPL-3+',
  'EPL-2.0': 'EPL-2.0',
};

// Licences whose text Debian systems carry.
const COMMON = { 'Apache-2.0': 'Apache-2.0', 'MPL-2.0': 'MPL-2.0', 'GPL-3+': 'GPL-3' };
const ONLINE = { 'EPL-2.0': 'https://www.eclipse.org/legal/epl-2.0/' };

// "(MIT OR GPL-3.0-or-later)" -> "Expat or GPL-3+"; the names used are collected in `used`.
export function debianLicence(spdx, used) {
  const names = String(spdx)
    .replace(/[()]/g, '')
    .split(/\s+OR\s+/i)
    .map((n) => n.trim());
  const mapped = names.map((n) => DEBIAN_NAMES[n]);
  if (mapped.some((n) => !n)) throw new Error(`unknown licence "${spdx}"`);
  for (const n of mapped) used.add(n);
  return mapped.join(' or ');
}

const indent = (text) =>
  text
    .trimEnd()
    .split('\n')
    .map((line) => (line.trim() === '' ? ' .' : ` ${line}`))
    .join('\n');

export function copyrightText(packages) {
  const used = new Set();
  const out = [
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/',
    'Upstream-Name: scrivlet',
    'Upstream-Contact: scrivlet <hello@scrivlet.app>',
    'Source: https://scrivlet.app/',
    '',
    'Files: *',
    `Copyright: ${new Date().getUTCFullYear()} scrivlet`,
    'License: other',
    ' Scrivlet (松窗手账) is distributed by its authors; no licence beyond the',
    ' permission to use this package has been published. All rights reserved.',
  ];
  for (const p of packages) {
    out.push(
      '',
      `Files: node_modules/${p.name}/*`,
      `Copyright: Copyright (c) the authors of ${p.name} ${p.version}`,
      `License: ${debianLicence(p.license, used)}`,
    );
  }
  for (const name of [...used].sort()) {
    out.push('', `License: ${name}`);
    if (COMMON[name]) {
      out.push(` On Debian systems the full text of this licence is in /usr/share/common-licenses/${COMMON[name]}.`);
    } else if (ONLINE[name]) {
      out.push(` The full text of this licence is at ${ONLINE[name]}.`);
    } else {
      out.push(indent(fs.readFileSync(path.join(licenceFolder, name), 'utf8')));
    }
  }
  return out.join('\n') + '\n';
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [list] = process.argv.slice(2);
  if (!list) {
    console.error('usage: node tools/debian_copyright.mjs BUNDLED_PACKAGES_JSON');
    process.exit(2);
  }
  process.stdout.write(copyrightText(JSON.parse(fs.readFileSync(list, 'utf8'))));
}
