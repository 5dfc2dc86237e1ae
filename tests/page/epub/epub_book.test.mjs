// Reading books in node (jsdom's parser and DOM): paths, package and contents, chapters as they
// reach the preview, and archives that are broken or inflate without end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { candidatePaths, mediaTypeOf, resolvePath } from '../../../src/renderer/epub/epub_paths.js';
import { BOOK_ERRORS, chapterIndexForHref, packagePathFrom, parseBook } from '../../../src/renderer/epub/epub_book.js';
import { chapterHtml, renderChapter } from '../../../src/renderer/epub/epub_chapter.js';
import { TOO_LARGE } from '../../../src/renderer/epub/epub_archive.js';
import { buildEpub, navDoc, ncxDoc, opf, richBook, richBookFiles, xhtml, zipBomb } from './epub_books.mjs';

const { window } = new JSDOM('<!doctype html><html><body></body></html>');
const parse = (bytes) => parseBook(bytes, { parser: new window.DOMParser() });
const holder = (html) => {
  const div = window.document.createElement('div');
  div.innerHTML = html;
  return div;
};

test('references resolve against the referring file, as written and percent-decoded', () => {
  const cases = [
    ['OEBPS/Text/', '../Images/a.jpg', 'OEBPS/Images/a.jpg'],
    ['OEBPS/Text/', './b.xhtml#sec', 'OEBPS/Text/b.xhtml'],
    ['OEBPS/', 'a//./b/../c.css', 'OEBPS/a/c.css'],
    ['OEBPS/Text/', '../../../x.png', 'x.png'],
    ['OEBPS/Text/', '/root.css', 'root.css'],
    ['', 'HTTPS://example.org/a#b', 'HTTPS://example.org/a#b'],
    ['a/', 'data:image/png;base64,xx', 'data:image/png;base64,xx'],
  ];
  for (const [dir, ref, want] of cases) assert.equal(resolvePath(dir, ref), want, `${dir} + ${ref}`);
  assert.deepEqual(candidatePaths('T/', 'chapter%202.xhtml'), ['T/chapter%202.xhtml', 'T/chapter 2.xhtml']);
  assert.deepEqual(candidatePaths('T/', '%E7%AC%AC.xhtml#x'), ['T/%E7%AC%AC.xhtml', 'T/第.xhtml']);
  assert.deepEqual(candidatePaths('T/', '100%.xhtml'), ['T/100%.xhtml'], 'a malformed escape stays as written');
});

test('media types by extension, audio and video included', () => {
  const cases = { 'a.JPG': 'image/jpeg', 'b.svg': 'image/svg+xml', 'c.mp3': 'audio/mpeg', 'd.m4a': 'audio/mp4',
    'e.mp4': 'video/mp4', 'f.webm': 'video/webm', 'g.ogg': 'audio/ogg', 'h.woff2': 'font/woff2', 'i.css': 'text/css',
    'j.tar.bin': 'application/octet-stream', noext: 'application/octet-stream' };
  for (const [path, want] of Object.entries(cases)) assert.equal(mediaTypeOf(path), want, path);
});

test('the package path is the first full-path, double quotes before single', () => {
  assert.equal(packagePathFrom(`<rootfile FULL-PATH = 'a.opf'/><rootfile full-path="b.opf"/>`), 'b.opf');
  assert.equal(packagePathFrom(`<rootfile full-path='x/c.opf'/>`), 'x/c.opf');
  assert.equal(packagePathFrom(`<rootfile path="c.opf"/>`), null);
});

test('a book: title, author, reading order and the navigation document as contents', async () => {
  const book = await parse(await richBook());
  assert.equal(book.title, '测试之书');
  assert.equal(book.author, '佚名');
  assert.deepEqual(
    book.chapters.map((c) => [c.index, c.path]),
    [[0, 'OEBPS/Text/cover.xhtml'], [1, 'OEBPS/Text/c1.xhtml'], [2, 'OEBPS/Text/chapter 2.xhtml'],
      [3, 'OEBPS/Text/第三章.xhtml'], [4, 'OEBPS/Text/evil.xhtml']],
    'unknown ids and style sheets in the reading order are skipped; encoded names resolve',
  );
  assert.deepEqual(
    book.toc.map((e) => [e.label, e.href, e.chapter]),
    [['封面', 'OEBPS/Text/cover.xhtml', 0], ['第一章 开端', 'OEBPS/Text/c1.xhtml', 1], ['第一节', 'OEBPS/Text/c1.xhtml', 1],
      ['第二章', 'OEBPS/Text/chapter 2.xhtml', 2], ['第三章', 'OEBPS/Text/第三章.xhtml', 3], ['恶意', 'OEBPS/Text/evil.xhtml', 4]],
    'the toc nav, not the landmarks, with nested entries, before the NCX',
  );
});

test('contents fall back from the navigation document to the NCX to the file names', async () => {
  const chapters = { 'OEBPS/a.xhtml': xhtml('<p>a</p>'), 'OEBPS/sub/b.html': '<html><body>b</body></html>' };
  const items = (extra) => [
    { id: 'a', href: 'a.xhtml', type: 'application/xhtml+xml' },
    { id: 'b', href: 'sub/b.html', type: 'text/plain' },
    ...extra,
  ];
  const cases = [
    [
      'empty nav, NCX present',
      { 'OEBPS/nav.xhtml': navDoc([]).replace(/<nav epub:type="landmarks">.*?<\/nav>/, ''),
        'OEBPS/toc.ncx': ncxDoc([{ label: '甲', href: 'a.xhtml', children: [{ label: ' 乙 ', href: 'sub/b.html#x' }] }, { label: '', href: 'a.xhtml' }]) },
      [{ id: 'nav', href: 'nav.xhtml', type: 'application/xhtml+xml', props: 'nav' }, { id: 'ncx', href: 'toc.ncx', type: 'application/x-dtbncx+xml' }],
      [['甲', 'OEBPS/a.xhtml'], ['乙', 'OEBPS/sub/b.html']],
    ],
    [
      'nav and NCX named but missing',
      {},
      [{ id: 'nav', href: 'nav.xhtml', type: 'application/xhtml+xml', props: 'nav' }, { id: 'ncx', href: 'toc.ncx', type: 'application/x-dtbncx+xml' }],
      [['a', 'OEBPS/a.xhtml'], ['b', 'OEBPS/sub/b.html']],
    ],
  ];
  for (const [name, files, extra, want] of cases) {
    const book = await parse(await buildEpub({ ...chapters, ...files, 'OEBPS/content.opf': opf({ items: items(extra), spine: ['a', 'b'] }) }));
    assert.deepEqual(book.toc.map((e) => [e.label, e.href]), want, name);
  }
});

test('broken books fail with their message', async () => {
  const opfWith = (spine) => opf({ items: [{ id: 'css', href: 's.css', type: 'text/css' }], spine });
  const cases = [
    ['no container', buildEpub({ 'OEBPS/content.opf': opfWith([]) }, { container: false }), BOOK_ERRORS.noContainer],
    ['no full-path', buildEpub({ 'META-INF/container.xml': '<container><rootfile path="x"/></container>' }, { container: false }), BOOK_ERRORS.noPackagePath],
    ['missing package', buildEpub({}, { opfPath: 'OPS/book.opf' }), 'EPUB 结构异常：OPF 不存在（OPS/book.opf）'],
    ['nothing readable', buildEpub({ 'OEBPS/content.opf': opfWith(['css']), 'OEBPS/s.css': 'p{}' }), BOOK_ERRORS.noChapters],
    ['package bomb', Promise.resolve(zipBomb({ bombPath: 'OEBPS/content.opf', lie: true })), TOO_LARGE],
  ];
  for (const [name, bytes, message] of cases) {
    await assert.rejects(parse(await bytes), (e) => e.message === message, name);
  }
  await assert.rejects(parse(new TextEncoder().encode('not a zip at all')), /zip/i, 'the archive library says why');
});

test('a chapter entry points to its chapter by path, else by file name, else the first', () => {
  const chapters = [{ path: 'A/x.xhtml' }, { path: 'A/y.xhtml' }, { path: 'B/y.xhtml' }];
  assert.equal(chapterIndexForHref(chapters, 'B/y.xhtml'), 2);
  assert.equal(chapterIndexForHref(chapters, 'C/y.xhtml'), 1);
  assert.equal(chapterIndexForHref(chapters, 'nowhere.xhtml'), 0);
});

test('chapters: media and fonts inlined, sheets scoped, XHTML kept whole, HTML read when needed', async () => {
  const book = await parse(await richBook());
  const cover = holder(await chapterHtml(book, 0, { window }));
  const svgImage = cover.querySelector('svg image');
  assert.match(svgImage.getAttributeNS('http://www.w3.org/1999/xlink', 'href'), /^data:image\/png;base64,/);

  const c1 = holder(await chapterHtml(book, 1, { window }));
  assert.ok(c1.querySelector('h2'), 'an empty <title/> does not swallow the chapter');
  assert.match(c1.querySelector('img').getAttribute('src'), /^data:image\/png;base64,/, 'an unencoded Chinese name resolves');
  assert.match(c1.querySelector('audio').getAttribute('src'), /^data:audio\/mpeg;base64,/);
  const css = c1.querySelector('style').textContent;
  assert.match(css, /@media screen \{\s*\.epub-content p\.note/);
  assert.match(css, /\.epub-content \{ font-family: "epub-Book Serif", serif/);
  assert.match(css, /src: url\("data:font\/woff2;base64,/);
  assert.match(css, /\.cover \{ background: url\("data:image\/png;base64,/, 'images in sheets resolve against the sheet');
  assert.equal(c1.querySelector('a').getAttribute('href'), 'chapter%202.xhtml#n1', 'cross-references stay for the reader');

  const c3 = holder(await chapterHtml(book, 3, { window }));
  assert.equal(c3.querySelector('p').textContent, '不是 XHTML\u00a0的章节');

  assert.equal((await renderChapter(book, 99, { window })).index, 4, 'the index is clamped');
});

test('a hostile chapter keeps its text and loses every way to act on the page', async () => {
  const book = await parse(await richBook());
  const evil = holder(await chapterHtml(book, 4, { window }));
  assert.equal(evil.querySelectorAll('script, iframe, frame, form, meta, base, link, object, embed').length, 0);
  const all = [...evil.querySelectorAll('*')];
  assert.deepEqual(all.filter((el) => [...el.attributes].some((a) => /^on/i.test(a.name))), []);
  assert.equal(all.filter((el) => /^\s*javascript:/i.test(el.getAttribute('href') || '')).length, 0);
  assert.equal(evil.querySelector('[id="editor"]'), null, 'ids cannot shadow the page');
  assert.ok(evil.querySelector('#user-content-editor'));
  const style = evil.querySelectorAll('style');
  assert.equal(style.length, 1);
  for (const rule of style[0].textContent.split('\n').filter(Boolean)) {
    assert.match(rule, /^\.epub-content[ {]/, `every rule is scoped: ${rule}`);
  }
  assert.doesNotMatch(style[0].textContent, /\+ \*/, 'rules on the siblings of the book are gone');
  assert.equal(evil.querySelector('.loud').textContent, '正文');
});

test('turning pages does not inflate the same resources again', async () => {
  const book = await parse(await richBook());
  await renderChapter(book, 1, { window });
  const after = book.archive.inflated;
  await renderChapter(book, 0, { window });
  await renderChapter(book, 1, { window });
  const cover = book.archive.inflated;
  // The cover page reads only its own file; the image and sheets come from the cache.
  assert.equal(cover - after, richBookFiles()['OEBPS/Text/cover.xhtml'].length);
});

test('a zip bomb in a chapter ends in an error, whatever size it declares, with or without the platform inflater', async () => {
  const platform = globalThis.DecompressionStream;
  try {
    for (const inflater of [platform, undefined]) {
      globalThis.DecompressionStream = inflater;
      for (const lie of [false, true]) {
        const book = await parse(zipBomb({ lie }));
        await assert.rejects(renderChapter(book, 0, { window }), (e) => e.message === TOO_LARGE, `declared honestly: ${!lie}, platform inflater: ${!!inflater}`);
      }
      const book = await parse(await richBook());
      assert.match(await chapterHtml(book, 1, { window }), /第一章 开端/, `an ordinary chapter reads, platform inflater: ${!!inflater}`);
    }
  } finally {
    globalThis.DecompressionStream = platform;
  }
});

test('a missing chapter file is named', async () => {
  const bytes = await buildEpub({ 'OEBPS/content.opf': opf({ items: [{ id: 'a', href: 'gone.xhtml', type: 'application/xhtml+xml' }], spine: ['a'] }) });
  const book = await parse(bytes);
  await assert.rejects(renderChapter(book, 0, { window }), { message: '章节文件缺失：OEBPS/gone.xhtml' });
});
