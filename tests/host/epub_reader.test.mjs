// A book in the real host: chosen in the native dialog, read chapter by chapter through the
// contents, the keys and a cross-reference, a hostile chapter that changes nothing outside it,
// and a save that leaves the book's bytes alone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import { answerChooser, recordingOpener, sleep, startDesktop, tempDir, waitForWindow } from './shell_desktop.mjs';
import { richBook } from '../page/epub/epub_books.mjs';

const KEY = { ctrl: '\uE009', alt: '\uE00A', left: '\uE012', right: '\uE014' };

let desk;
let host;
let opener;
let work;
before(async () => {
  desk = await startDesktop();
  work = tempDir('scrivlet-epub-');
  opener = recordingOpener(work);
  host = await startHost({ env: { ...desk.env, ...opener.env } });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
  desk?.stop();
});

const page = (script, args) => host.session.execute(script, args);

async function press(...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = keys.map((value) => ({ type: 'keyUp', value })).reverse();
  await host.session.actions([{ type: 'key', id: 'keyboard', actions: [...down, ...up] }]);
}

async function click(css) {
  await host.session.click(await host.session.findElement(css));
}

const atChapter = (n, timeoutMs = 15000) =>
  host.session.waitFor(
    `const pos = document.querySelector('#preview .epub-pos');
     return pos && pos.textContent === arguments[0] && !document.querySelector('#preview .epub-loading, #preview[aria-busy]') && window.__test.epub.info();`,
    [`${n} / 5`],
    timeoutMs,
  );

test('a book read through the dialog, the contents, the keys and its links, never touching the page', async () => {
  const { session } = host;
  // Typed into the file chooser by xdotool, which types ASCII reliably.
  const file = path.join(work, 'reading list.epub');
  fs.writeFileSync(file, await richBook());
  const bytes = fs.readFileSync(file);
  const pageUrl = await session.url();
  const modeBefore = await page('return document.body.dataset.mode');
  assert.notEqual(modeBefore, 'preview');

  await click('#btn-open-epub');
  await answerChooser(await waitForWindow('打开文件'), file);
  const first = await atChapter(1, 30000);
  assert.deepEqual(
    { title: first.title, author: first.author, chapters: first.chapters, index: first.index, label: first.chapterLabel },
    { title: '测试之书', author: '佚名', chapters: 5, index: 0, label: '封面' },
  );
  const opened = await page(`return {
    tabs: window.__test.getTabs(),
    mode: document.body.dataset.mode,
    book: document.querySelector('#preview .epub-book').textContent,
    prevDisabled: document.querySelector('#preview [data-epub="prev"]').disabled,
    svgCover: window.__test.epub.dataUriImgs(),
    rows: [...document.querySelectorAll('#outline-list .ol-row')].map((r) => [r.querySelector('.ol-lv').textContent, r.querySelector('.ol-txt').textContent, r.classList.contains('active')]),
    count: document.getElementById('outline-count').textContent,
  }`);
  assert.deepEqual(opened.tabs, [{ name: '未命名', dirty: false }, { name: 'reading list.epub', dirty: false }]);
  assert.equal(opened.mode, 'preview');
  assert.equal(opened.book, '测试之书');
  assert.equal(opened.prevDisabled, true);
  assert.equal(opened.svgCover, 1, 'the SVG cover image comes from a data address');
  assert.deepEqual(opened.rows, [
    ['1', '封面', true], ['2', '第一章 开端', false], ['3', '第一节', false],
    ['4', '第二章', false], ['5', '第三章', false], ['6', '恶意', false],
  ]);
  assert.equal(opened.count, '6 个章节');

  // The contents: a click on a row opens its chapter and marks the row.
  await page('window.__test.showSidebarTab("outline")');
  await click('#outline-list .ol-row[data-idx="4"]');
  assert.equal((await atChapter(4)).chapterLabel, '第三章');
  assert.equal(await page('return document.querySelector("#outline-list .ol-row.active").dataset.idx'), '4');

  // The keys: left and right turn pages.
  await press(KEY.left);
  await atChapter(3);
  await press(KEY.left);
  const c1 = await atChapter(2);
  assert.equal(c1.chapterLabel, '第一章 开端');
  assert.equal(await page('return document.querySelector("#outline-list .ol-row.active").dataset.idx'), '1');

  // A cross-reference opens its chapter at the anchor.
  await click('#preview #user-content-xref');
  await atChapter(3);
  assert.ok(
    await session.waitFor(`const pane = document.getElementById('preview-pane');
      const note = document.getElementById('user-content-n1');
      const top = note.getBoundingClientRect().top - pane.getBoundingClientRect().top;
      return pane.scrollTop > 0 && top >= -1 && top < pane.clientHeight;`),
    'the note is in view',
  );
  // Alt+Left returns to where the link was followed.
  await press(KEY.alt, KEY.left);
  assert.equal((await atChapter(2)).chapterLabel, '第一章 开端');
  assert.equal(await page('return window.__test.epub.info().progress'), '第 2 / 5 章');
  assert.equal(await page('return document.querySelector("#tabs .tab.active .tab-progress").textContent'), '第 2 / 5 章');

  // Quick presses: the last one wins, and it is what shows.
  await page('window.__test.epub.goto(0); window.__test.epub.goto(3); window.__test.epub.goto(1);');
  await atChapter(2);
  await sleep(500);
  assert.equal(await page('return document.querySelector("#preview h2").textContent'), '第一章 开端');

  // The hostile chapter: nothing runs, nothing outside the chapter is restyled or replaced.
  await page('window.__test.epub.goto(4)');
  await atChapter(5);
  await sleep(1000);
  const hostile = await page(`
    const css = (el, prop) => getComputedStyle(el).getPropertyValue(prop);
    return {
      ran: window.__ran || [],
      nextDisabled: document.querySelector('#preview [data-epub="next"]').disabled,
      bodyBackground: css(document.body, 'background-color'),
      previewBackground: css(document.querySelector('#preview > .epub-content'), 'background-color'),
      contentPosition: css(document.querySelector('#preview > .epub-content'), 'position'),
      barShown: ['.epub-header', '.epub-nav', '.epub-nav .mini-btn']
        .every((sel) => document.querySelector('#preview > ' + sel.split(' ')[0]) && document.querySelector('#preview ' + sel).getBoundingClientRect().height > 0),
      statusbar: css(document.getElementById('statusbar'), 'display'),
      topbarShown: document.getElementById('topbar').getBoundingClientRect().height > 0,
      editorIsOurs: document.getElementById('editor').contains(document.querySelector('.cm-editor')),
      stray: document.querySelectorAll('base, meta[http-equiv], #preview script, #preview iframe, #preview form').length,
      loud: css(document.querySelector('#preview .loud'), 'color'),
    };`);
  assert.deepEqual(hostile.ran, []);
  assert.equal(hostile.nextDisabled, true);
  assert.equal(hostile.previewBackground, 'rgb(255, 0, 0)', 'the book styles its own area');
  assert.notEqual(hostile.bodyBackground, 'rgb(255, 0, 0)', 'and not the page');
  assert.notEqual(hostile.statusbar, 'none');
  assert.equal(hostile.barShown, true, 'the reader\'s header and bar stay out of the book\'s reach');
  assert.equal(hostile.contentPosition, 'relative', 'the chapter cannot leave its place');
  assert.equal(hostile.topbarShown, true);
  assert.equal(hostile.editorIsOurs, true, 'a chapter id cannot take the place of the editor');
  assert.equal(hostile.stray, 0);
  assert.equal(hostile.loud, 'rgb(1, 2, 3)');

  // Its links: a script address and a file address do nothing, a web address goes to the
  // system browser, a relative link opens the chapter; the page never navigates.
  for (const id of ['js', 'odd']) await click(`#preview #user-content-${id}`);
  await click('#preview #user-content-ext');
  const deadline = Date.now() + 30000;
  while (!opener.opened().includes('https://example.org/book') && Date.now() < deadline) await sleep(100);
  assert.deepEqual(opener.opened(), ['https://example.org/book']);
  await click('#preview #user-content-rel');
  await atChapter(3);
  assert.deepEqual(await page('return [window.__ran || [], location.href]'), [[], pageUrl]);

  // Read-only: no edit reaches the book tab, and saving never writes the book.
  await page('window.__test.setDoc("覆盖")');
  await press(KEY.ctrl, 's');
  await sleep(800);
  assert.deepEqual(await page('return [window.__test.getDoc(), window.__test.getTabs()[1].dirty]'), ['', false]);
  assert.ok(fs.readFileSync(file).equals(bytes), 'the book file is unchanged');

  // Opening it again activates its tab. Leaving for a note while a chapter is still being
  // rendered: the chapter never shows in the note's tab, and the earlier mode comes back.
  await page('window.__test.epub.open(arguments[0])', [file]);
  assert.equal(await page('return window.__test.getTabs().length'), 2);
  await page('window.__test.epub.goto(1); document.getElementById("btn-newtab").click();');
  await session.waitFor('return !window.__test.epub.isEpubTab()');
  await sleep(1500);
  assert.deepEqual(
    await page('return [!!document.querySelector("#preview .epub-header, #preview h2"), document.getElementById("preview").className, document.body.dataset.mode]'),
    [false, 'markdown-body', modeBefore],
  );

  // Closed and opened again, the book comes back at the chapter where it was left.
  await page('window.__test.epub.open(arguments[0])', [file]);
  await atChapter(2);
  await page('document.querySelector("#tabs .tab.active .tab-close").click()');
  await session.waitFor('return window.__test.getTabs().length === 2 && !window.__test.epub.isEpubTab()');
  await page('window.__test.epub.open(arguments[0])', [file]);
  assert.equal((await atChapter(2)).progress, '第 2 / 5 章');
});
