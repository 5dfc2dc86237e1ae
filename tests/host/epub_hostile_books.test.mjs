// Books made to hurt the reader, in the real host: a small file whose chapter inflates to tens of
// megabytes of text, and a book full of references to a server that counts every request.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import { longChapterBook, trackingBook } from '../page/epub/epub_books.mjs';

let host;
before(async () => {
  host = await startHost();
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
});

const page = (script, args) => host.session.execute(script, args);
const chapterShown = (heading, timeoutMs = 60000) =>
  host.session.waitFor(
    `const h = document.querySelector('#preview .epub-content h2');
     return !!h && h.textContent === arguments[0] && !document.querySelector('#preview .epub-loading, #preview[aria-busy]');`,
    [heading],
    timeoutMs,
  );

test('a chapter that inflates to 60 MB shows its start and the cut line, and the page keeps answering', async (t) => {
  const file = path.join(host.dirs.tmp, 'long.epub');
  fs.writeFileSync(file, await longChapterBook({ bytes: 60 * 1024 * 1024 }));
  assert.ok(fs.statSync(file).size < 1024 * 1024, 'the file itself is small');
  await page('window.__test.epub.open(arguments[0])', [file]);
  await chapterShown('序');
  // The longest stretch the page goes without running a timer, while the long chapter loads.
  await page(`window.__gaps = { last: performance.now(), worst: 0 };
    window.__gapTimer = setInterval(() => { const now = performance.now(); window.__gaps.worst = Math.max(window.__gaps.worst, now - window.__gaps.last); window.__gaps.last = now; }, 10);
    window.__test.epub.goto(1);`);
  // The page answers while the chapter is read and put in.
  assert.equal(await page('return 1 + 1'), 2);
  await host.session.waitFor(`return document.querySelector('#preview > .epub-cut')?.textContent === '本章过长，只显示前 120000 字'`, [], 120000);
  await chapterShown('长章');
  const shown = await page(`clearInterval(window.__gapTimer);
    return { worst: Math.round(window.__gaps.worst), text: document.querySelector('#preview > .epub-content').textContent.replace(/\\s/g, '').length,
      barAfterCut: document.querySelector('#preview > .epub-cut').nextElementSibling.className }`);
  t.diagnostic(`longest pause while loading: ${shown.worst} ms`);
  assert.ok(shown.text >= 120000 && shown.text < 120100, `about 120000 characters are laid out (${shown.text})`);
  assert.equal(shown.barAfterCut, 'epub-nav');
  // And the next click is answered: "新建" opens a tab.
  const tabs = await page('return window.__test.getTabs().length');
  await host.session.click(await host.session.findElement('#btn-new'));
  await host.session.waitFor('return window.__test.getTabs().length === arguments[0]', [tabs + 1]);
});

test('a book never reaches the network; a remote image loads only when asked, and notes keep theirs', async () => {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const base = `http://127.0.0.1:${server.address().port}/t`;
    const file = path.join(host.dirs.tmp, 'tracking.epub');
    fs.writeFileSync(file, await trackingBook(base));
    await page('window.__test.epub.open(arguments[0])', [file]);
    await chapterShown('追踪');
    const placeholders = await page('return [...document.querySelectorAll("#preview .epub-remote-image")].map((b) => b.textContent)');
    assert.deepEqual(placeholders, ['加载远程图片', '加载远程图片']);
    // Asked for, one image loads; by the time its request arrives, any other would have too.
    await host.session.click(await host.session.findElement('#preview .epub-remote-image'));
    const deadline = Date.now() + 15000;
    while (!requests.includes('/t/img') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual([...new Set(requests)], ['/t/img']);
    // A note's remote image still loads as it always has.
    await host.session.click(await host.session.findElement('#btn-new'));
    await page('window.__test.setDoc(arguments[0])', [`![远程](${base}/note)`]);
    while (!requests.includes('/t/note') && Date.now() < deadline + 15000) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual([...new Set(requests)], ['/t/img', '/t/note']);
  } finally {
    server.close();
  }
});
