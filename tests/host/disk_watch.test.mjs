// The shell's watch of open notes in the real host: a note opened through a symbolic link
// follows rewrites of the file the link names, and a watch of more files than the shell takes
// watches what fits and names the rest instead of failing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';

let host;
before(async () => {
  host = await startHost();
  await host.session.waitFor('return !!(window.__test && window.__test.recovery)');
});
after(async () => {
  await host?.close();
});

const page = (script, args) => host.session.execute(script, args);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('a note opened through a link reloads when the file the link names is rewritten', async () => {
  const root = fs.mkdtempSync(path.join(host.dirs.tmp, 'link-'));
  fs.mkdirSync(path.join(root, 'notes'));
  fs.mkdirSync(path.join(root, 'elsewhere'));
  const real = path.join(root, 'elsewhere', 'real.md');
  const link = path.join(root, 'notes', 'link.md');
  fs.writeFileSync(real, 'first\n');
  fs.symlinkSync('../elsewhere/real.md', link);
  assert.equal(await host.session.openNote(link), true);

  // Another program rewrites the target. Until the watch is in place a rewrite goes unheard, so
  // it is repeated until the tab shows it.
  const deadline = Date.now() + 30000;
  let doc;
  do {
    fs.writeFileSync(`${real}.tmp`, 'rewritten elsewhere\n');
    fs.renameSync(`${real}.tmp`, real);
    await sleep(500);
    doc = await page('return window.__test.getDoc()');
  } while (doc !== 'rewritten elsewhere\n' && Date.now() < deadline);
  assert.equal(doc, 'rewritten elsewhere\n');
  assert.equal(fs.lstatSync(link).isSymbolicLink(), true);

  // The link is pointed at another file: that file is followed from now on.
  const other = path.join(root, 'elsewhere', 'other.md');
  fs.writeFileSync(other, 'other\n');
  fs.symlinkSync('../elsewhere/other.md', `${link}.new`);
  fs.renameSync(`${link}.new`, link);
  await host.session.waitFor('return window.__test.getDoc() === "other\\n"', [], 30000);
  const again = Date.now() + 30000;
  do {
    fs.writeFileSync(other, 'other, rewritten\n');
    await sleep(500);
    doc = await page('return window.__test.getDoc()');
  } while (doc !== 'other, rewritten\n' && Date.now() < again);
  assert.equal(doc, 'other, rewritten\n');
});

test('a watch of more files than the shell takes watches what fits and names the rest', async () => {
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'many-'));
  const files = Array.from({ length: 600 }, (_, i) => path.join(dir, `n${i}.md`));
  const answer = await host.session.shell('fs.watch', files, [dir]);
  assert.equal(answer.ok, true, JSON.stringify(answer.value));
  assert.deepEqual(answer.value.unwatched, files.slice(512));
});
