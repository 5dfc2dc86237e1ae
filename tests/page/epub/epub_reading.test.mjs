// Reading a book safely and where it was left: chapters cut to what the page can lay out, no
// reference that leaves the book, the identity a reading position is kept under, and contents
// nested as the book nests them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { parseBook } from '../../../src/renderer/epub/epub_book.js';
import { renderChapter } from '../../../src/renderer/epub/epub_chapter.js';
import { capTree, cutLineText } from '../../../src/renderer/epub/epub_limits.js';
import { dropRemoteCssUrls, reachesOut } from '../../../src/renderer/epub/epub_css.js';
import { loadRemoteImage } from '../../../src/renderer/epub/epub_remote.js';
import { tocRowsHtml } from '../../../src/renderer/epub/epub_outline.js';
import { chapterPlainText, findHits } from '../../../src/renderer/epub/epub_search.js';
import {
  POSITIONS_BACKUP_KEY, POSITIONS_KEY, PositionStore, bookKey, contentHash, normalisePositions,
} from '../../../src/renderer/epub/epub_position.js';
import { buildEpub, longChapterBook, navDoc, ncxDoc, opf, trackingBookFiles, xhtml } from './epub_books.mjs';

const { window } = new JSDOM('<!doctype html><html><body></body></html>');
const parse = (bytes) => parseBook(bytes, { parser: new window.DOMParser() });
const tree = (html) => {
  const div = window.document.createElement('div');
  div.innerHTML = html;
  return div;
};

test('a chapter is cut to its characters, elements and depth, keeping its start', () => {
  const limits = { chars: 10, elements: 4, depth: 3 };
  const cases = [
    ['under every limit', '<p>一二三</p><p>四 五</p>', '<p>一二三</p><p>四 五</p>', { shown: 5, cut: false }],
    ['characters: cut inside a text, white space not counted', '<p>一二三四五</p><div><p>六 七八九十十一</p><p>后</p></div><p>后</p>',
      '<p>一二三四五</p><div><p>六 七八九十</p></div>', { shown: 10, cut: true }],
    ['elements', '<p>一</p><p>二</p><p>三</p><p>四</p><p>五</p>', '<p>一</p><p>二</p><p>三</p><p>四</p>', { shown: 4, cut: true }],
    ['depth', '<div>一<div>二<div>三<div>四</div>后</div></div></div><p>后</p>', '<div>一<div>二<div>三</div></div></div>', { shown: 3, cut: true }],
  ];
  for (const [name, html, want, result] of cases) {
    const root = tree(html);
    assert.deepEqual(capTree(root, limits), result, name);
    assert.equal(root.innerHTML, want, name);
  }
  assert.equal(cutLineText(200000), '本章过长，只显示前 200000 字');
});

test('a chapter that inflates far shows its start and says where it was cut', async () => {
  const book = await parse(await longChapterBook({ bytes: 3 * 1024 * 1024 }));
  const small = { sourceBytes: 2 * 1024 * 1024, chars: 1000, elements: 20000, depth: 200 };
  const cut = await renderChapter(book, 1, { window, limits: small });
  assert.deepEqual(cut.cut, { shown: 1000 });
  assert.equal(cut.fragment.querySelector('h2').textContent, '长章');
  const head = await renderChapter(book, 1, { window, limits: { ...small, sourceBytes: 4096, chars: 1e9 } });
  assert.ok(head.cut && head.cut.shown > 0 && head.cut.shown < 4096, 'only the head of the file is parsed');
  assert.equal((await renderChapter(book, 0, { window, limits: small })).cut, null);
});

test('no reference in a chapter or its style sheets leaves the book', async () => {
  const base = 'http://127.0.0.1:9/t';
  const book = await parse(await buildEpub(trackingBookFiles(base)));
  const { fragment, css } = await renderChapter(book, 0, { window });
  const holder = window.document.createElement('div');
  holder.append(fragment);
  const leaks = [];
  for (const el of holder.querySelectorAll('*')) {
    for (const a of el.attributes) {
      if (a.value.includes('127.0.0.1') && !(el.localName === 'a' && a.name === 'href')) leaks.push(`${el.localName} ${a.name}`);
    }
  }
  assert.deepEqual(leaks, []);
  assert.doesNotMatch(css, /127\.0\.0\.1/);
  assert.match(holder.querySelector('img[src^="data:"]').getAttribute('src'), /^data:image\/png/, 'the book\'s own image stays');
  const placeholders = holder.querySelectorAll('button.epub-remote-image');
  assert.deepEqual([...placeholders].map((b) => b.textContent), ['加载远程图片', '加载远程图片']);
  const img = loadRemoteImage(placeholders[0]);
  assert.equal(img.getAttribute('src'), `${base}/img`, 'a click loads that one image');
  assert.equal(img.alt, '像素');
  const fake = window.document.createElement('button');
  assert.equal(loadRemoteImage(fake), null, 'a look-alike made by the book loads nothing');
});

test('remote addresses in style text, in every spelling, lose their target', () => {
  const cases = [
    ['url(http://x.org/a.png)', 'none'],
    ['url( "HTTPS://x.org/a" )', 'none'],
    ["url('//x.org/a')", 'none'],
    ['url(h\\74tp://x.org/a)', 'none'],
    ['u\\72l(http://x.org/a) repeat', 'none repeat'],
    ['image-set("http://x.org/a" 1x)', 'image-set("" 1x)'],
    ['url("data:image/png;base64,AA")', 'url("data:image/png;base64,AA")'],
    ['url(img/a.png) no-repeat', 'url(img/a.png) no-repeat'],
  ];
  for (const [text, want] of cases) assert.equal(dropRemoteCssUrls(text), want, text);
  const refs = { 'http://a': true, ' \thtt\np://a': true, 'ftp://a': true, '\\\\a/b': true, 'data:x': false, 'a/b.png': false, '#x': false };
  for (const [ref, want] of Object.entries(refs)) assert.equal(reachesOut(ref), want, JSON.stringify(ref));
});

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k) => (data.has(k) ? data.get(k) : null), setItem: (k, v) => data.set(k, String(v)), data };
}

test('a reading position is kept under the book\'s identifier, else its bytes', async () => {
  const hash = await contentHash(new TextEncoder().encode('abc'));
  assert.equal(hash, 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
  const cases = [
    ['identifier with the title', { identifier: 'urn:uuid:1', title: '书' }, 'id:urn:uuid:1\n书'],
    ['no identifier: the bytes', { identifier: '  ', title: '书' }, `sha256:${hash}`],
  ];
  for (const [name, book, want] of cases) assert.equal(bookKey(book, hash), want, name);

  const opfWith = (meta) =>
    opf({ items: [{ id: 'c', href: 'c.xhtml', type: 'application/xhtml+xml' }], spine: ['c'] }).replace(/<dc:identifier id="id">x<\/dc:identifier>/, meta);
  const ids = [
    ['the unique one', '<dc:identifier id="other">isbn</dc:identifier><dc:identifier id="id"> urn:uuid:7 </dc:identifier>', 'urn:uuid:7'],
    ['else the first', '<dc:identifier>isbn:1</dc:identifier>', 'isbn:1'],
    ['none', '', ''],
  ];
  for (const [name, meta, want] of ids) {
    const book = await parse(await buildEpub({ 'OEBPS/c.xhtml': xhtml('<p>c</p>'), 'OEBPS/content.opf': opfWith(meta) }));
    assert.equal(book.identifier, want, name);
  }

  assert.deepEqual(
    normalisePositions({ a: { chapter: 3, ratio: 0.5, at: 2 }, b: { chapter: -1 }, c: { chapter: 1.5 }, d: 'x', e: { chapter: 2, ratio: 9, at: 1 } }),
    { a: { chapter: 3, ratio: 0.5, at: 2 }, e: { chapter: 2, ratio: 1, at: 1 } },
  );
  const storage = memoryStorage();
  const store = PositionStore.load(storage);
  store.put('k', { chapter: 11, ratio: 0.25 });
  assert.deepEqual(PositionStore.load(storage).get('k'), { chapter: 11, ratio: 0.25 }, 'kept across loads');
  const broken = memoryStorage({ [POSITIONS_KEY]: '{not json' });
  assert.equal(PositionStore.load(broken).get('k'), null);
  assert.equal(broken.data.get(POSITIONS_BACKUP_KEY), '{not json', 'an unreadable record is backed up, not lost');
});

test('contents keep the nesting of the navigation document and of the NCX', async () => {
  const tree = [
    { label: '第一部', href: 'a.xhtml', children: [{ label: '第一章', href: 'a.xhtml#1', children: [{ label: '第一节', href: 'b.xhtml' }] }] },
    { label: '第二部', href: 'b.xhtml' },
  ];
  const want = [['第一部', 0], ['第一章', 1], ['第一节', 2], ['第二部', 0]];
  const chapters = { 'OEBPS/a.xhtml': xhtml('<p>a</p>'), 'OEBPS/b.xhtml': xhtml('<p>b</p>') };
  const items = [{ id: 'a', href: 'a.xhtml', type: 'application/xhtml+xml' }, { id: 'b', href: 'b.xhtml', type: 'application/xhtml+xml' }];
  const sources = [
    ['navigation document', { 'OEBPS/nav.xhtml': navDoc(tree) }, { id: 'nav', href: 'nav.xhtml', type: 'application/xhtml+xml', props: 'nav' }],
    ['NCX', { 'OEBPS/toc.ncx': ncxDoc(tree) }, { id: 'ncx', href: 'toc.ncx', type: 'application/x-dtbncx+xml' }],
  ];
  for (const [name, files, item] of sources) {
    const book = await parse(await buildEpub({ ...chapters, ...files, 'OEBPS/content.opf': opf({ items: [...items, item], spine: ['a', 'b'] }) }));
    assert.deepEqual(book.toc.map((e) => [e.label, e.depth]), want, name);
    const rows = tree.length && [...new JSDOM(tocRowsHtml(book.toc)).window.document.querySelectorAll('.ol-row')];
    assert.deepEqual(rows.map((r) => r.dataset.depth), ['0', '1', '2', '0'], name);
  }
});

test('book search reads a chapter as its reader sees it and lists each hit with its context', () => {
  const markup = xhtml('<h2>第一章</h2><!-- 注释 树 --><style>p { color: red }</style><p>林中有树，树下&amp;有人。</p><script>树()</script><p>TREE tree</p>', '<title>树</title>');
  const text = chapterPlainText(markup);
  assert.equal(text, '第一章 林中有树，树下&有人。 TREE tree');
  assert.deepEqual(
    findHits(text, '树', { context: 2 }).map((h) => [h.n, h.before, h.match, h.after]),
    [[0, '…中有', '树', '，树…'], [1, '…树，', '树', '下&…']],
  );
  assert.deepEqual(findHits(text, 'Tree', { context: 1 }).map((h) => h.match), ['TREE', 'tree'], 'any letter case');
  assert.equal(findHits(text, '树', { max: 1 }).length, 1);
  assert.deepEqual(findHits(text, '  '), []);
});
