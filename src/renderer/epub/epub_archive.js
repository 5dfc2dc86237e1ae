// An opened EPUB archive: entries looked up by path (as written, then percent-decoded), read as
// text or as a data address, with every inflated entry capped in size and all of them together
// capped, and the data addresses of resources kept so that turning pages does not inflate the
// same images and style sheets again.
import { candidatePaths, dataUri, mediaTypeOf } from './epub_paths.js';

export const TOO_LARGE = 'EPUB 文件过大或已损坏';

export const DEFAULT_LIMITS = {
  // No single entry of a real book comes close; a zip bomb does at once.
  entryBytes: 64 * 1024 * 1024,
  // All distinct entries inflated over the life of one open book, together.
  totalBytes: 1024 * 1024 * 1024,
  // Data addresses kept for reuse, in characters.
  cacheChars: 96 * 1024 * 1024,
  entries: 20000,
};

export class EpubArchiveError extends Error {}

export class EpubArchive {
  // Opens the archive from bytes. Fails with the archive library's own message for a file that is
  // not a zip archive, and with TOO_LARGE for one whose entries add up beyond the caps.
  static async open(bytes, limits = {}) {
    // The archive reader loads with the first book.
    const { default: JSZip } = await import('jszip');
    const zip = await JSZip.loadAsync(bytes);
    const archive = new EpubArchive(zip, { ...DEFAULT_LIMITS, ...limits });
    if (Object.keys(zip.files).length > archive.limits.entries) throw new EpubArchiveError(TOO_LARGE);
    return archive;
  }

  constructor(zip, limits = DEFAULT_LIMITS) {
    this.zip = zip;
    this.limits = limits;
    this.inflated = 0;
    this.counted = new Set();
    // path -> data address, oldest first (Map keeps insertion order).
    this.uris = new Map();
    this.uriChars = 0;
    this.texts = new Map();
    // The heads of the last entries read only in part.
    this.heads = new Map();
  }

  // The entry's real path for an archive path, or null. Directories are not entries.
  entryPath(path) {
    const file = this.zip.files[path];
    return file && !file.dir ? path : null;
  }

  // The first existing entry among the reference's candidate paths, resolved against `dir`.
  find(dir, ref) {
    for (const path of candidatePaths(dir, ref)) {
      if (this.entryPath(path)) return path;
    }
    return null;
  }

  has(path) {
    return this.entryPath(path) !== null;
  }

  // The entry's bytes, inflated chunk by chunk so that an entry growing past the cap stops at
  // once instead of filling the memory.
  async bytes(path) {
    return (await this.head(path, Infinity)).bytes;
  }

  // The first `keep` bytes of the entry, and whether more followed. The whole entry is still
  // inflated (so that a bomb fails as one, whatever it declares), but only its head is held.
  async head(path, keep) {
    const file = this.zip.files[path];
    if (!file || file.dir) throw new EpubArchiveError(`找不到文件：${path}`);
    const { entryBytes, totalBytes } = this.limits;
    // An entry read before is already in the total.
    const base = this.counted.has(path) ? 0 : this.inflated;
    const declared = file._data?.uncompressedSize;
    if (declared > entryBytes || base + (declared || 0) > totalBytes) throw new EpubArchiveError(TOO_LARGE);
    const cap = Math.min(entryBytes, totalBytes - base);
    const read = (await directBytes(file, cap, keep)) ?? (await streamedBytes(file, cap, keep));
    if (!this.counted.has(path)) {
      this.counted.add(path);
      this.inflated += read.size;
    }
    return { bytes: read.bytes, cut: read.size > read.bytes.length };
  }

  // The start of the entry as UTF-8 text, at most `keepBytes` of it (a character split by the
  // cut is dropped), and whether the entry went on. Chapters are read this way: whatever an
  // entry inflates to, the page only ever parses its head.
  async textHead(path, keepBytes) {
    const kept = this.texts.get(path);
    if (kept !== undefined && kept.length <= keepBytes) return { text: kept, cut: false };
    const head = this.heads.get(path);
    if (head && head.keepBytes === keepBytes) return { text: head.text, cut: true };
    const { bytes, cut } = await this.head(path, keepBytes);
    if (!cut) return { text: this.keepText(path, new TextDecoder('utf-8').decode(bytes)), cut: false };
    const text = new TextDecoder('utf-8').decode(bytes, { stream: true });
    this.heads.set(path, { keepBytes, text });
    if (this.heads.size > 2) this.heads.delete(this.heads.keys().next().value);
    return { text, cut: true };
  }

  // The entry as UTF-8 text (a byte-order mark dropped). The last few texts are kept: the
  // chapter being read is often asked for again (theme change, return from another tab).
  async text(path) {
    const kept = this.texts.get(path);
    if (kept !== undefined) return kept;
    return this.keepText(path, new TextDecoder('utf-8').decode(await this.bytes(path)));
  }

  keepText(path, text) {
    this.texts.set(path, text);
    if (this.texts.size > 8) this.texts.delete(this.texts.keys().next().value);
    return text;
  }

  // The entry as a data address with its media type; kept for later chapters up to the cache
  // budget, the least recently used dropped first.
  async dataUri(path) {
    const kept = this.uris.get(path);
    if (kept !== undefined) {
      this.uris.delete(path);
      this.uris.set(path, kept);
      return kept;
    }
    const uri = dataUri(path, bytesToBase64(await this.bytes(path)));
    this.remember(path, uri);
    return uri;
  }

  remember(path, uri) {
    if (uri.length > this.limits.cacheChars) return;
    this.uris.set(path, uri);
    this.uriChars += uri.length;
    while (this.uriChars > this.limits.cacheChars) {
      const [oldest, value] = this.uris.entries().next().value;
      this.uris.delete(oldest);
      this.uriChars -= value.length;
    }
  }

  mediaType(path) {
    return mediaTypeOf(path);
  }
}

const STORED = '\x00\x00';
const DEFLATED = '\x08\x00';

function concat(chunks, size) {
  if (chunks.length === 1 && chunks[0].length === size) return chunks[0];
  const all = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

// The entry's bytes straight from its compressed data: stored entries as they are, deflated
// ones through the platform's own inflater, in a few large steps. JSZip's streams move 16 KB
// per task, and each task waits its turn behind painting. Answers null when the entry is not
// held in a form this reads (then the archive library's stream does the work). Only the first
// `keep` bytes are held; `size` is the whole entry's.
async function directBytes(file, cap, keep) {
  const data = file._data;
  const content = data?.compressedContent;
  const magic = data?.compression?.magic;
  if (!(content instanceof Uint8Array)) return null;
  if (magic === STORED) {
    if (content.length > cap) throw new EpubArchiveError(TOO_LARGE);
    return { bytes: content.length > keep ? content.subarray(0, keep) : content, size: content.length };
  }
  if (magic !== DEFLATED || typeof DecompressionStream !== 'function') return null;
  const reader = slices(content).pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const held = holder(keep);
  let size = 0;
  let sinceYield = 0;
  for (;;) {
    // The inflater answers through promises, which never let the page paint or take input in
    // between: every few megabytes it waits for a task of its own.
    if (sinceYield >= YIELD_BYTES) {
      sinceYield = 0;
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    let step;
    try {
      step = await reader.read();
    } catch {
      // Damaged data: this entry fails, the rest of the book may still read.
      throw new Error(TOO_LARGE);
    }
    if (step.done) break;
    size += step.value.length;
    sinceYield += step.value.length;
    if (size > cap) {
      // Reading simply stops: the source hands out input only when asked, so nothing more is
      // inflated. (Cancelling instead races the inflater's last output on some platforms.)
      reader.releaseLock();
      throw new EpubArchiveError(TOO_LARGE);
    }
    held.add(step.value);
  }
  return { bytes: held.bytes(), size };
}

// Compressed bytes handed to the inflater at a time: deflate grows data at most about a
// thousandfold, so no single step inflates more than a few megabytes.
const SLICE_BYTES = 4096;
const YIELD_BYTES = 4 * 1024 * 1024;

function slices(content) {
  let at = 0;
  return new ReadableStream(
    {
      pull(controller) {
        if (at >= content.length) {
          controller.close();
          return;
        }
        controller.enqueue(content.slice(at, at + SLICE_BYTES));
        at += SLICE_BYTES;
      },
    },
    { highWaterMark: 0 },
  );
}

// Keeps the first `keep` bytes of the chunks it is given.
function holder(keep) {
  const chunks = [];
  let kept = 0;
  return {
    add(chunk) {
      if (kept >= keep) return;
      const part = kept + chunk.length > keep ? chunk.subarray(0, keep - kept) : chunk;
      chunks.push(part);
      kept += part.length;
    },
    bytes: () => concat(chunks, kept),
  };
}

// The entry through the archive library's stream, stopped as soon as it grows past `cap`.
function streamedBytes(file, cap, keep) {
  return new Promise((resolve, reject) => {
    const held = holder(keep);
    let size = 0;
    let done = false;
    const stream = file.internalStream('uint8array');
    const fail = (err) => {
      if (done) return;
      done = true;
      stream.pause();
      reject(err);
    };
    stream
      .on('data', (chunk) => {
        if (done) return;
        size += chunk.length;
        if (size > cap) fail(new EpubArchiveError(TOO_LARGE));
        else held.add(chunk);
      })
      .on('error', (err) => fail(err instanceof Error ? err : new Error(String(err))))
      .on('end', () => {
        if (done) return;
        done = true;
        resolve({ bytes: held.bytes(), size });
      })
      .resume();
  });
}

// Base64 of bytes, in slices small enough for String.fromCharCode's argument list.
export function bytesToBase64(bytes) {
  let bin = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) {
    bin += String.fromCharCode.apply(null, bytes.subarray(i, i + step));
  }
  return btoa(bin);
}
