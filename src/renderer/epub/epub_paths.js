// Paths inside an EPUB archive: directories, resolving a reference against the file that makes
// it, the candidate entry names of a reference (as written, then percent-decoded), and the media
// type of a file for its data address. No DOM: node tests import this directly.

const EXTERNAL = /^(?:https?|data|blob):/i;
const REMOTE = /^(?:https?|data):/i;
const CHAPTER_EXT = /\.x?html?$/i;

const MEDIA_TYPES = {
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  gif: 'image/gif',
  svg: 'image/svg+xml',
  webp: 'image/webp',
  bmp: 'image/bmp',
  avif: 'image/avif',
  css: 'text/css',
  ttf: 'font/ttf',
  otf: 'font/otf',
  woff: 'font/woff',
  woff2: 'font/woff2',
  mp3: 'audio/mpeg',
  m4a: 'audio/mp4',
  aac: 'audio/aac',
  ogg: 'audio/ogg',
  oga: 'audio/ogg',
  opus: 'audio/ogg',
  wav: 'audio/wav',
  flac: 'audio/flac',
  mp4: 'video/mp4',
  m4v: 'video/mp4',
  webm: 'video/webm',
  ogv: 'video/ogg',
  mov: 'video/quicktime',
};

// Everything up to and including the last "/", or empty.
export function dirOf(path) {
  const cut = String(path).lastIndexOf('/');
  return cut < 0 ? '' : path.slice(0, cut + 1);
}

// The last segment of a path.
export function fileNameOf(path) {
  const s = String(path);
  return s.slice(s.lastIndexOf('/') + 1);
}

export const isExternalRef = (ref) => EXTERNAL.test(String(ref).trim());
// References that never name an archive entry (left as written in chapters and style sheets).
export const isRemoteRef = (ref) => REMOTE.test(String(ref).trim());
export const isChapterFile = (path) => CHAPTER_EXT.test(path);

// The fragment of a reference without its "#", or empty.
export function fragmentOf(ref) {
  const s = String(ref);
  const at = s.indexOf('#');
  return at < 0 ? '' : s.slice(at + 1);
}

// Joins `dir` and `ref` (fragment dropped) into a normalised archive path: empty and
// "." segments vanish, ".." removes the segment before it. External references come back as
// written.
export function resolvePath(dir, ref) {
  const raw = String(ref ?? '').trim();
  if (isExternalRef(raw)) return raw;
  const cut = raw.indexOf('#');
  const bare = cut < 0 ? raw : raw.slice(0, cut);
  // A reference starting with "/" names the archive root.
  const joined = bare.startsWith('/') ? bare : String(dir ?? '') + bare;
  const out = [];
  for (const seg of joined.split('/')) {
    if (seg === '' || seg === '.') continue;
    if (seg === '..') out.pop();
    else out.push(seg);
  }
  return out.join('/');
}

// Percent-decodes a path; a malformed escape leaves the text as written.
export function percentDecode(path) {
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}

// The archive paths a reference may name, in the order to try: as written, then decoded. EPUB
// references are addresses, so "My%20Book.xhtml" names the entry "My Book.xhtml"; books made by
// hand sometimes write names unencoded, so the raw form comes first.
export function candidatePaths(dir, ref) {
  const raw = resolvePath(dir, ref);
  const decoded = percentDecode(raw);
  return decoded === raw ? [raw] : [raw, decoded];
}

export function mediaTypeOf(path) {
  const name = fileNameOf(path);
  const dot = name.lastIndexOf('.');
  const ext = dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
  return MEDIA_TYPES[ext] || 'application/octet-stream';
}

export function dataUri(path, base64) {
  return `data:${mediaTypeOf(path)};base64,${base64}`;
}

// A chapter's file name without its .htm/.html/.xhtm/.xhtml extension.
export function chapterStem(path) {
  return fileNameOf(path).replace(CHAPTER_EXT, '');
}
