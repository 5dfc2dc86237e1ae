// Addresses of images that live beside the notes, as pure functions: which image addresses name
// a file on disk, the file they name for a given note, and the other way round, the link a note
// writes for a file (pasted screenshots, dropped pictures).
//
// Paths are absolute "/" paths as the host gives them. A note without a path (never saved) has
// no folder, so relative addresses in it name nothing.

// The attribute an image's local address is kept in instead of `src`, so that the web view
// never asks the page protocol for it; the preview reads the file through the host instead.
export const LOCAL_SRC_ATTR = 'data-local-src';

// File names the editor takes for images (pasted, dropped): by extension, any letter case.
const IMAGE_NAME = /\.(png|jpe?g|gif|webp|svg|bmp|avif)$/i;

// An address with a scheme ("https:", "data:", "blob:", "file:", a drive letter "C:").
const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:/i;

export const isImageFileName = (name) => IMAGE_NAME.test(String(name ?? ''));

// Whether an image address names a file on disk: a relative address ("img/a.png",
// "../b.jpg") or an absolute path ("/home/me/c.png"); not a network, data or blob address, not
// a protocol-relative "//host/..." and not a bare "#fragment" or "?query".
export function isLocalImageAddress(src) {
  const s = String(src ?? '').trim();
  if (s === '' || HAS_SCHEME.test(s)) return false;
  if (s.startsWith('//') || s.startsWith('#') || s.startsWith('?')) return false;
  return true;
}

// DOMPurify hook (afterSanitizeAttributes): parks a local image address where the web view does
// not load it. Also used on images made from links to image files.
export function parkLocalImageSource(node) {
  if (node?.nodeName !== 'IMG' || !node.hasAttribute('src')) return;
  const src = node.getAttribute('src');
  if (!isLocalImageAddress(src)) return;
  node.setAttribute(LOCAL_SRC_ATTR, src);
  node.removeAttribute('src');
  // Other sizes of the same picture would be asked of the page protocol too.
  node.removeAttribute('srcset');
}

// The folder of a file path ("/a/b/c.md" -> "/a/b"; "/c.md" -> "/").
export function folderOf(path) {
  const p = String(path ?? '');
  const slash = p.lastIndexOf('/');
  if (slash < 0) return '';
  return slash === 0 ? '/' : p.slice(0, slash);
}

// `folder` and `name` joined by one "/".
export function joinPath(folder, name) {
  return folder.endsWith('/') ? folder + name : `${folder}/${name}`;
}

export function baseNameOf(path) {
  const p = String(path ?? '');
  return p.slice(p.lastIndexOf('/') + 1);
}

function decodePiece(piece) {
  try {
    return decodeURIComponent(piece);
  } catch {
    // A stray "%" is a "%" in the file's name.
    return piece;
  }
}

// "/" followed by the pieces of `pieces` with "." and empty pieces dropped and ".." taking off
// the piece before it (never above the root).
function normalise(pieces) {
  const out = [];
  for (const piece of pieces) {
    if (piece === '' || piece === '.') continue;
    if (piece === '..') out.pop();
    else out.push(piece);
  }
  return '/' + out.join('/');
}

// The absolute path an image address names for the note at `notePath`, or null when it names
// no file: not a local address, or a relative one in a note that has no folder. The query and
// fragment are dropped and percent-escapes decoded (the Markdown parser escapes spaces and
// non-ASCII letters), per path piece so that an escaped "/" cannot make a new piece.
export function localImagePath(src, notePath) {
  if (!isLocalImageAddress(src)) return null;
  const address = String(src).trim().replace(/[?#].*$/s, '');
  if (address === '') return null;
  const pieces = address.split('/').map(decodePiece);
  if (pieces.some((piece) => piece.includes('\0') || piece.includes('/'))) return null;
  if (address.startsWith('/')) return normalise(pieces);
  const folder = notePath ? folderOf(notePath) : '';
  if (!folder.startsWith('/')) return null;
  return normalise([...folder.split('/'), ...pieces]);
}

// Characters a link path escapes: those that would end or change a Markdown link address, those
// the address rules above read specially, and white space.
const LINK_ESCAPE = /[%\s()<>[\]#?\\]/gu;

// `path` as a Markdown link address: "/"-separated, special characters percent-escaped, other
// letters (Chinese, say) as they are.
export function linkAddress(path) {
  return String(path).replace(LINK_ESCAPE, (ch) =>
    Array.from(new TextEncoder().encode(ch), (b) => '%' + b.toString(16).toUpperCase().padStart(2, '0')).join(''),
  );
}

// The path of `target` relative to the folder `folder` when it lies inside it (at any depth),
// else null.
export function pathInside(folder, target) {
  const base = folder.endsWith('/') ? folder : folder + '/';
  const t = String(target ?? '');
  return t.startsWith(base) && t.length > base.length ? t.slice(base.length) : null;
}

const pad = (n, width = 2) => String(n).padStart(width, '0');

// The file name of an image pasted at `date` (local time): "20261215-130405.png".
export function pastedImageName(date) {
  const d = date instanceof Date ? date : new Date(date);
  const day = `${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}`;
  const time = `${pad(d.getHours())}${pad(d.getMinutes())}${pad(d.getSeconds())}`;
  return `${day}-${time}.png`;
}

// The Markdown that shows an image: `![](address)`.
export const imageMarkdown = (address) => `![](${address})`;
