// Reading a book: container.xml, the package document (title, author, manifest, reading order)
// and the contents (navigation document, else NCX, else file names) into a book record. Markup
// is parsed with the DOMParser passed in (the page's own, or jsdom's in node tests).
import { EpubArchive } from './epub_archive.js';
import { chapterStem, dirOf, fileNameOf, fragmentOf, isChapterFile, resolvePath } from './epub_paths.js';

export const UNTITLED_BOOK = '未命名';
export const BOOK_ERRORS = {
  noContainer: '不是有效的 EPUB：缺少 META-INF/container.xml',
  noPackagePath: 'EPUB 结构异常：找不到 OPF 文件路径',
  noPackage: (path) => `EPUB 结构异常：OPF 不存在（${path}）`,
  noChapters: 'EPUB 中没有找到可读章节',
};

export class EpubError extends Error {}

const XHTML_NS = 'http://www.w3.org/1999/xhtml';

// The path of the package document named by container.xml: the first full-path written with
// double quotes, else the first with single quotes.
export function packagePathFrom(containerXml) {
  const text = String(containerXml);
  const m = /full-path\s*=\s*"([^"]*)"/i.exec(text) || /full-path\s*=\s*'([^']*)'/i.exec(text);
  return m && m[1].trim() ? m[1].trim() : null;
}

const failed = (doc) => !doc?.documentElement || doc.getElementsByTagName('parsererror').length > 0;

// XML as XML; on a parse error (an undeclared entity, a stray "&") as HTML, which reads anything.
export function parseXml(parser, text) {
  const doc = parser.parseFromString(text, 'application/xml');
  return failed(doc) ? parser.parseFromString(text, 'text/html') : doc;
}

// A chapter or navigation document as XHTML, so that `<title/>` or `<script/>` close where they
// stand; as HTML when it is not well-formed or not in the XHTML namespace.
export function parseXhtml(parser, text) {
  const doc = parser.parseFromString(text, 'application/xhtml+xml');
  if (!failed(doc) && doc.documentElement.namespaceURI === XHTML_NS) return doc;
  return parser.parseFromString(text, 'text/html');
}

const elements = (root) => [...root.getElementsByTagName('*')];
const fullName = (el) => el.tagName.toLowerCase();
const localName = (el) => (el.localName || fullName(el).replace(/^.*:/, '')).toLowerCase();
const squash = (text) => String(text ?? '').replace(/\s+/g, ' ').trim();

function firstText(all, full, local) {
  const el = all.find((e) => fullName(e) === full) || all.find((e) => localName(e) === local);
  return el ? el.textContent.trim() : '';
}

// Title, author, manifest (by id) and reading order of a parsed package document.
export function readPackage(doc) {
  const all = elements(doc);
  const manifest = new Map();
  for (const el of all) {
    if (localName(el) !== 'item') continue;
    const id = el.getAttribute('id');
    const href = el.getAttribute('href');
    if (!id || !href) continue;
    manifest.set(id, {
      id,
      href,
      mediaType: el.getAttribute('media-type') || '',
      properties: el.getAttribute('properties') || '',
    });
  }
  const spine = all.filter((el) => localName(el) === 'itemref').map((el) => el.getAttribute('idref') || '');
  return {
    identifier: packageIdentifier(doc, all),
    title: firstText(all, 'dc:title', 'title') || UNTITLED_BOOK,
    author: firstText(all, 'dc:creator', 'creator'),
    manifest,
    spine,
  };
}

// The package's own identifier: the identifier element the package names as unique, else the
// first identifier element; empty when there is none.
export function packageIdentifier(doc, all = elements(doc)) {
  const ids = all.filter((el) => localName(el) === 'identifier');
  const unique = doc.documentElement?.getAttribute('unique-identifier');
  const named = unique ? ids.find((el) => el.getAttribute('id') === unique) : null;
  return squash((named || ids[0])?.textContent);
}

export function isReadable(item) {
  return /html|xml/i.test(item.mediaType) || isChapterFile(item.path);
}

// Contents entries of a navigation document: the links of the first toc nav (else the first nav).
export function navEntries(doc, navPath) {
  const navs = elements(doc).filter((el) => localName(el) === 'nav');
  const toc = navs.find((n) => /toc/i.test(`${n.getAttribute('epub:type') || ''} ${n.getAttribute('type') || ''}`));
  const nav = toc || navs[0];
  if (!nav) return [];
  const dir = dirOf(navPath);
  return elements(nav)
    .filter((el) => localName(el) === 'a' && el.getAttribute('href'))
    .map((a) => ({ label: squash(a.textContent), ref: a.getAttribute('href'), dir, depth: Math.max(0, ancestorsNamed(a, nav, 'li') - 1) }))
    .filter((e) => e.label);
}

// How many `name` elements inside `top` hold `el`: the nesting of a contents entry.
function ancestorsNamed(el, top, name) {
  let n = 0;
  for (let p = el.parentNode; p && p !== top; p = p.parentNode) if (p.nodeType === 1 && localName(p) === name) n++;
  return n;
}

// Contents entries of an NCX: every navPoint, nested ones included, in document order.
export function ncxEntries(doc, ncxPath) {
  const dir = dirOf(ncxPath);
  const out = [];
  for (const point of elements(doc).filter((el) => localName(el) === 'navpoint')) {
    const inside = elements(point);
    const text = inside.find((el) => localName(el) === 'text');
    const content = inside.find((el) => localName(el) === 'content');
    const label = squash(text?.textContent);
    const src = (content?.getAttribute('src') || '').trim();
    if (label && src) out.push({ label, ref: src, dir, depth: ancestorsNamed(point, doc, 'navpoint') });
  }
  return out;
}

// The chapter a contents entry points to: same path, else the same file name, else the first.
export function chapterIndexForHref(chapters, href) {
  const exact = chapters.findIndex((c) => c.path === href);
  if (exact >= 0) return exact;
  const name = fileNameOf(href);
  const named = chapters.findIndex((c) => fileNameOf(c.path) === name);
  return named >= 0 ? named : 0;
}

// The contents row to mark for a chapter: the first entry pointing to it, else the last entry
// pointing before it (the section the chapter belongs to), else none (-1).
export function activeTocIndex(book, chapterIndex) {
  let before = -1;
  for (let i = 0; i < book.toc.length; i++) {
    const at = book.toc[i].chapter;
    if (at === chapterIndex) return i;
    if (at < chapterIndex) before = i;
  }
  return before;
}

async function readOptional(archive, path, parse) {
  if (!path || !archive.has(path)) return null;
  return parse(await archive.text(path));
}

// Reads the archive `bytes` into a book record. Fails with an EpubError carrying the message to
// show, or with the archive library's own error for a file that is not a zip archive.
export async function parseBook(bytes, { parser = new DOMParser(), limits } = {}) {
  const archive = await EpubArchive.open(bytes, limits);
  if (!archive.has('META-INF/container.xml')) throw new EpubError(BOOK_ERRORS.noContainer);
  const opfRef = packagePathFrom(await archive.text('META-INF/container.xml'));
  if (!opfRef) throw new EpubError(BOOK_ERRORS.noPackagePath);
  const opfPath = archive.find('', opfRef);
  if (!opfPath) throw new EpubError(BOOK_ERRORS.noPackage(opfRef));
  const pkg = readPackage(parseXml(parser, await archive.text(opfPath)));
  const packageDir = dirOf(opfPath);
  // An entry's path: the archive entry its href names (as written or decoded), else the
  // resolved href as written.
  const pathOf = (dir, ref) => archive.find(dir, ref) ?? resolvePath(dir, ref);
  for (const item of pkg.manifest.values()) item.path = pathOf(packageDir, item.href);

  const chapters = [];
  for (const id of pkg.spine) {
    const item = pkg.manifest.get(id);
    if (!item || !isReadable(item)) continue;
    chapters.push({ ...item, index: chapters.length });
  }
  if (!chapters.length) throw new EpubError(BOOK_ERRORS.noChapters);

  const items = [...pkg.manifest.values()];
  const navItem = items.find((it) => /nav/i.test(it.properties));
  const ncxItem = items.find((it) => it.mediaType === 'application/x-dtbncx+xml');
  let entries = (await readOptional(archive, navItem?.path, (t) => navEntries(parseXhtml(parser, t), navItem.path))) || [];
  if (!entries.length) {
    entries = (await readOptional(archive, ncxItem?.path, (t) => ncxEntries(parseXml(parser, t), ncxItem.path))) || [];
  }
  let toc = entries.map((e) => ({ label: e.label, href: pathOf(e.dir, e.ref), fragment: fragmentOf(e.ref), depth: e.depth }));
  if (!toc.length) toc = chapters.map((c) => ({ label: chapterStem(c.path), href: c.path, fragment: '', depth: 0 }));
  for (const entry of toc) entry.chapter = chapterIndexForHref(chapters, entry.href);

  return { title: pkg.title, author: pkg.author, identifier: pkg.identifier, chapters, toc, archive, packageDir, packagePath: opfPath };
}
