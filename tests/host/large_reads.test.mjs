// Large notes and books cross from the host as bytes through one-time addresses of the page's
// own protocol: the text that arrives is exactly what read_text answers, a book's bytes are the
// file's, and an address serves once, to the page only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import { largeBook } from '../page/epub/epub_books.mjs';

let host;
let dir;
before(async () => {
  host = await startHost();
  dir = host.dirs.tmp;
  await host.session.cmd('POST', '/timeouts', { script: 120000 });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
});

const inPage = (body, args = []) =>
  host.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async () => { ${body} })().then((v) => done({ v }), (e) => done({ e: String(e) }));`,
    args,
  );

// A note of about 2 MB: a byte-order mark, Chinese text, CRLF and LF line ends, characters
// outside the basic plane, and a last line without an end.
function bigNote() {
  const lines = [];
  for (let i = 0; lines.join('').length < 700_000; i++) {
    lines.push(`第${i}行：松窗手账 𠀀 😀 — **Markdown** 文本${i % 2 ? '\r\n' : '\n'}`);
  }
  return '\uFEFF# 大笔记\n' + lines.join('') + '结尾';
}

test('a note above the inline size arrives exactly as read_text answers it, mark included', async () => {
  const text = bigNote();
  const file = path.join(dir, '大笔记.md');
  fs.writeFileSync(file, text, 'utf8');
  assert.ok(fs.statSync(file).size > 1024 * 1024, 'the note is past the inline size');

  const got = await inPage(
    `const [file] = arguments;
     const answer = await window.scrivletHost.invoke('read_text_url', { path: file });
     const viaRoute = await window.__test.readNote(file);
     const viaText = await window.scrivletHost.invoke('read_text', { path: file });
     return { answerKeys: Object.keys(answer).sort(), size: answer.size, same: viaRoute === viaText,
              length: viaRoute.length, first: viaRoute.codePointAt(0),
              head: viaRoute.slice(0, 40), tail: viaRoute.slice(-40) };`,
    [file],
  );
  assert.equal(got.e, undefined, got.e);
  assert.deepEqual(got.v.answerKeys, ['size', 'url']);
  assert.equal(got.v.size, fs.statSync(file).size);
  assert.equal(got.v.same, true, 'the route and read_text answer the same text');
  assert.equal(got.v.first, 0xfeff, 'the byte-order mark stays, as read_text keeps it');
  assert.equal(got.v.length, text.length);
  assert.equal(got.v.head, text.slice(0, 40));
  assert.equal(got.v.tail, text.slice(-40));

  // Opened as a tab, the editor holds the whole text.
  assert.equal(await host.session.execute('return window.__test.openFileByPath(arguments[0])', [file]), true);
  const shown = await host.session.execute(
    'const d = window.__test.getDoc(); return { tail: d.slice(-40) };',
  );
  assert.equal(shown.tail, text.slice(-40));
});

test('a large note that is not UTF-8 fails as read_text fails', async () => {
  const file = path.join(dir, 'legacy.md');
  const bytes = Buffer.alloc(1536 * 1024, 0x61);
  bytes[bytes.length - 3] = 0xe9; // Latin-1 é near the end
  fs.writeFileSync(file, bytes);
  const got = await inPage(
    `const [file] = arguments;
     let viaText = null;
     try { await window.scrivletHost.invoke('read_text', { path: file }); } catch (e) { viaText = e; }
     let viaRoute = null;
     try { await window.__test.readNote(file); } catch (e) { viaRoute = e; }
     return { viaText, viaRoute };`,
    [file],
  );
  assert.equal(got.e, undefined, got.e);
  assert.equal(got.v.viaText, '读取失败: stream did not contain valid UTF-8');
  assert.equal(got.v.viaRoute, got.v.viaText);
});

test('a book arrives byte for byte and opens at its first chapter', async () => {
  const file = path.join(dir, '书.epub');
  fs.writeFileSync(file, await largeBook({ chapters: 6, imageBytes: 2 * 1024 * 1024 }));
  const expected = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
  const digest = await inPage('return window.__test.readBinaryDigest(arguments[0]);', [file]);
  assert.equal(digest.e, undefined, digest.e);
  assert.equal(digest.v, expected);
  const info = await inPage('return window.__test.epub.open(arguments[0]);', [file]);
  assert.equal(info.e, undefined, info.e);
  assert.equal(info.v.chapters, 6);
  assert.equal(info.v.index, 0);
  await host.session.waitFor(
    `return document.querySelector('#preview .epub-pos')?.textContent === '1 / 6';`,
  );
});

test('an address serves once, only names a ticket, and never reaches the page or other files', async () => {
  const file = path.join(dir, 'once.epub');
  fs.writeFileSync(file, 'PK-bytes');
  const got = await inPage(
    `const [file] = arguments;
     const { url } = await window.scrivletHost.invoke('read_file_url', { path: file });
     const first = await fetch(url);
     const body = await first.text();
     const second = await fetch(url);
     const base = url.slice(0, url.lastIndexOf('/') + 1);
     const statusOf = async (u) => (await fetch(u)).status;
     return {
       url, first: first.status, body, type: first.headers.get('content-type'),
       nosniff: first.headers.get('x-content-type-options'), second: second.status,
       unknown: await statusOf(base + '0'.repeat(64)),
       traversal: await statusOf(base + '..%2Findex.html'),
       listing: await statusOf(base),
       // An address is not a page to go to: the page stays where it is.
       stays: await (async () => { location.href = url; await new Promise((r) => setTimeout(r, 300)); return location.href; })(),
     };`,
    [file],
  );
  assert.equal(got.e, undefined, got.e);
  assert.match(got.v.url, /^scrivlet:\/\/localhost\/\.ticket\/[0-9a-f]{64}$/);
  assert.equal(got.v.first, 200);
  assert.equal(got.v.body, 'PK-bytes');
  assert.equal(got.v.type, 'application/octet-stream');
  assert.equal(got.v.nosniff, 'nosniff');
  assert.equal(got.v.second, 410, 'a used address is gone');
  assert.equal(got.v.unknown, 404);
  assert.equal(got.v.traversal, 404);
  assert.equal(got.v.listing, 404);
  assert.equal(got.v.stays, 'scrivlet://localhost/index.html');
});
