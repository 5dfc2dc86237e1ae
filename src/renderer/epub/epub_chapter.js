// One chapter made ready for the preview: parsed as XHTML (HTML only when that fails), sanitised
// with DOMPurify, its images, audio and video taken from the archive as data addresses, and its
// style sheets (linked and inline) scoped to the reading area with their fonts and images inlined.
//
//   const { fragment, css } = await renderChapter(book, index, { window });
//   area.replaceChildren(styleElementWith(css), fragment);
import DOMPurify from 'dompurify';
import { parseXhtml } from './epub_book.js';
import { dirOf, isRemoteRef } from './epub_paths.js';
import { EpubArchiveError, TOO_LARGE } from './epub_archive.js';
import { cssUrlRefs, dropRemoteCssUrls, replaceCssUrls, scopeCss, EPUB_SCOPE } from './epub_css.js';
import { CHAPTER_LIMITS, capTree } from './epub_limits.js';
import { stripRemote } from './epub_remote.js';

export const chapterMissing = (path) => `章节文件缺失：${path}`;

const XLINK_NS = 'http://www.w3.org/1999/xlink';

// Nothing of the book may run, submit, navigate or restyle the page: scripts, frames, forms,
// refreshes and base addresses go, and style sheets are taken out beforehand to be scoped.
// Ids and names get the "user-content-" prefix so that a chapter can never shadow the page's
// own elements.
export const CHAPTER_SANITIZE = {
  RETURN_DOM_FRAGMENT: true,
  SANITIZE_NAMED_PROPS: true,
  ADD_TAGS: ['audio', 'video', 'source', 'track'],
  ADD_ATTR: ['controls', 'poster'],
  ADD_DATA_URI_TAGS: ['img', 'audio', 'video', 'source', 'image', 'track'],
  FORBID_TAGS: ['script', 'style', 'link', 'meta', 'base', 'form', 'iframe', 'frame', 'frameset', 'object', 'embed', 'noscript', 'template'],
  FORBID_ATTR: ['action', 'formaction', 'ping', 'srcset'],
};

export const ID_PREFIX = 'user-content-';

const purifiers = new WeakMap();
function purifierFor(win) {
  let p = purifiers.get(win);
  if (!p) {
    p = DOMPurify(win);
    purifiers.set(win, p);
  }
  return p;
}

// A missing or broken resource is skipped; an archive that inflates past its caps is not.
const isTooLarge = (e) => e instanceof EpubArchiveError && e.message === TOO_LARGE;

const localName = (el) => (el.localName || '').toLowerCase();

// Data addresses for the references `refs` (resolved against `dir`), read in parallel; a missing
// or unreadable file has no entry and its reference stays as written.
async function dataUrisFor(archive, dir, refs) {
  const out = new Map();
  const wanted = [...new Set(refs)].filter((ref) => ref && !isRemoteRef(ref));
  await Promise.all(
    wanted.map(async (ref) => {
      const path = archive.find(dir, ref);
      if (!path) return;
      try {
        out.set(ref, await archive.dataUri(path));
      } catch (e) {
        if (isTooLarge(e)) throw e;
      }
    }),
  );
  return out;
}

// A style sheet's text with its url() targets inlined (against `dir`), its remote ones dropped,
// and scoped.
async function scopedSheet(archive, text, dir) {
  const uris = await dataUrisFor(archive, dir, cssUrlRefs(text));
  return scopeCss(dropRemoteCssUrls(replaceCssUrls(text, (ref) => uris.get(ref) ?? null)), EPUB_SCOPE);
}

// The chapter's sheets in document order (head, then body): linked sheets from the archive and
// inline style elements, each scoped.
async function chapterSheets(archive, doc, chapterDir) {
  const sources = elements(doc).filter((el) => {
    const name = localName(el);
    if (name === 'style') return true;
    if (name !== 'link') return false;
    return /(^|\s)stylesheet(\s|$)/i.test(el.getAttribute('rel') || '') || !!el.getAttribute('href');
  });
  const sheets = await Promise.all(
    sources.map(async (el) => {
      if (localName(el) === 'style') return scopedSheet(archive, el.textContent || '', chapterDir);
      const href = (el.getAttribute('href') || '').trim();
      if (!href || isRemoteRef(href)) return '';
      const path = archive.find(chapterDir, href);
      if (!path) return '';
      try {
        return scopedSheet(archive, await archive.text(path), dirOf(path));
      } catch (e) {
        if (isTooLarge(e)) throw e;
        return '';
      }
    }),
  );
  return sheets.filter((s) => s.trim()).join('\n');
}

function elements(root) {
  return [...root.getElementsByTagName('*')];
}

// The reference an element takes media from, with the function that puts the data address back.
function mediaSlot(el) {
  const name = localName(el);
  if (name === 'image') {
    const attr = el.hasAttributeNS(XLINK_NS, 'href') ? 'xlink' : el.hasAttribute('href') ? 'href' : null;
    if (!attr) return null;
    const ref = attr === 'xlink' ? el.getAttributeNS(XLINK_NS, 'href') : el.getAttribute('href');
    const put = (uri) => (attr === 'xlink' ? el.setAttributeNS(XLINK_NS, 'xlink:href', uri) : el.setAttribute('href', uri));
    return { ref, put };
  }
  if (['img', 'audio', 'video', 'source', 'track'].includes(name) && el.getAttribute('src')) {
    return { ref: el.getAttribute('src'), put: (uri) => el.setAttribute('src', uri) };
  }
  return null;
}

async function inlineMedia(archive, root, chapterDir) {
  const slots = [];
  for (const el of root.querySelectorAll('img, audio, video, source, track, image')) {
    const slot = mediaSlot(el);
    if (slot && slot.ref && !isRemoteRef(slot.ref)) slots.push(slot);
  }
  for (const el of root.querySelectorAll('video[poster]')) {
    const ref = el.getAttribute('poster');
    if (ref && !isRemoteRef(ref)) slots.push({ ref, put: (uri) => el.setAttribute('poster', uri) });
  }
  const uris = await dataUrisFor(archive, chapterDir, slots.map((s) => s.ref));
  for (const slot of slots) {
    const uri = uris.get(slot.ref);
    if (uri) slot.put(uri);
  }
}

// A task of its own for each step of a long chapter, so that the page answers in between.
const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

// Text characters and elements sanitised in one step.
const GROUP_CHARS = 16000;
const GROUP_ELEMENTS = 1200;

const elementCount = (node) => (node.nodeType === 1 ? 1 + node.getElementsByTagName('*').length : 0);

// The nodes, sanitised and stripped of remote references a group at a time (a task each), into
// one fragment of `win`'s document. Each group moves into an HTML document of the page's own
// kind, where the sanitiser works.
async function sanitizeInGroups(win, nodes) {
  const out = win.document.createDocumentFragment();
  let i = 0;
  while (i < nodes.length) {
    const holder = win.document.implementation.createHTMLDocument('').body;
    let chars = 0;
    let els = 0;
    do {
      const node = nodes[i++];
      chars += node.textContent.length;
      els += elementCount(node);
      holder.appendChild(holder.ownerDocument.importNode(node, true));
    } while (i < nodes.length && chars < GROUP_CHARS && els < GROUP_ELEMENTS);
    const clean = purifierFor(win).sanitize(holder, CHAPTER_SANITIZE);
    // Remote references go while the nodes still belong to a document without a window: the
    // page's own document starts loading an image the moment one enters it, connected or not.
    stripRemote(clean);
    out.appendChild(clean);
    if (i < nodes.length) await pause();
  }
  return out;
}

// Renders chapter `index` (clamped) of `book` on the DOM window `win`. Answers the chapter, the
// sanitised content as a fragment of `win`'s document, the scoped style text, and `cut`: null,
// or { shown } when only the chapter's start (`shown` characters) is in the fragment.
export async function renderChapter(book, index, { window: win = globalThis.window, limits = CHAPTER_LIMITS } = {}) {
  const i = Math.max(0, Math.min(Number(index) || 0, book.chapters.length - 1));
  const chapter = book.chapters[i];
  const { archive } = book;
  if (!archive.has(chapter.path)) throw new Error(chapterMissing(chapter.path));
  const head = await archive.textHead(chapter.path, limits.sourceBytes);
  await pause();
  const parser = new win.DOMParser();
  // A cut file is no longer well-formed: it is read as HTML at once.
  const doc = head.cut ? parser.parseFromString(head.text, 'text/html') : parseXhtml(parser, head.text);
  await pause();
  const dir = dirOf(chapter.path);
  const css = await chapterSheets(archive, doc, dir);
  await pause();
  const source = doc.body || doc.getElementsByTagName('body')[0] || doc.documentElement;
  const capped = capTree(source, limits);
  await pause();
  const fragment = await sanitizeInGroups(win, [...source.childNodes]);
  await inlineMedia(archive, fragment, dir);
  const cut = capped.cut || head.cut ? { shown: capped.shown } : null;
  return { chapter, index: i, fragment, css, cut };
}

// The chapter as HTML text: the scoped style element, then the content.
export async function chapterHtml(book, index, { window: win = globalThis.window } = {}) {
  const { fragment, css } = await renderChapter(book, index, { window: win });
  const box = win.document.createElement('div');
  if (css) {
    const style = win.document.createElement('style');
    style.textContent = css;
    box.appendChild(style);
  }
  box.appendChild(fragment);
  return box.innerHTML;
}
