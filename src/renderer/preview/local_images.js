// Images beside the notes in the preview and in exports. The sanitiser moves a local image
// address (relative, or an absolute path) from `src` to `data-local-src` (parkLocalImageSource),
// so the web view never asks the page protocol for it. The preview watches its element for such
// images, whatever renders them, and shows each from a blob address made from the file's bytes,
// read through the host. Blob addresses are kept by path and file version (modification time and
// size), so a render after every pause in typing reads nothing again. Exports embed the same
// files as data addresses (embedLocalImages).
//
// app/app.js use:
//   installLocalImages({ element: $('preview'), getNotePath: () => ..., isNote: () => ...,
//     test: window.__test });
import { LOCAL_SRC_ATTR, localImagePath } from '../markdown/local_image_paths.js';

export { parkLocalImageSource } from '../markdown/local_image_paths.js';
import { readImageFile } from '../host/image_host.js';
import { failureText } from '../common/status_text.js';

// Where the resolved path is noted on an image, and the failure a frame shows.
const PATH_ATTR = 'data-local-path';
const ERROR_CLASS = 'media-error';
const ERROR_ATTR = 'data-error';

// How long an answer about a file stands before the next render asks the host again.
export const RECHECK_MS = 1000;
// The decoded images kept as blob addresses, in bytes; the least recently shown go first.
export const CACHE_BUDGET_BYTES = 128 * 1024 * 1024;

export const UNSAVED_TEXT = '笔记尚未保存，无法按相对地址找到图片';

// Standard base64 to bytes.
function bytesOf(b64) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(b64);
  const bin = atob(b64);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes;
}

// Blob addresses by path, at most `budget` bytes of images, least recently used first out.
export class ImageCache {
  constructor({ budget = CACHE_BUDGET_BYTES, createUrl, revokeUrl } = {}) {
    this.budget = budget;
    this.createUrl = createUrl ?? ((blob) => URL.createObjectURL(blob));
    this.revokeUrl = revokeUrl ?? ((url) => URL.revokeObjectURL(url));
    this.entries = new Map(); // path -> {version, url, size, checkedAt} | {error, checkedAt}
    this.total = 0;
  }

  get(path) {
    const entry = this.entries.get(path);
    if (entry) {
      // Most recently used last.
      this.entries.delete(path);
      this.entries.set(path, entry);
    }
    return entry ?? null;
  }

  // Replaces what is known of `path`; answers the new entry.
  put(path, entry) {
    this.drop(path);
    this.entries.set(path, entry);
    this.total += entry.size ?? 0;
    for (const old of this.entries.keys()) {
      if (this.total <= this.budget || old === path) break;
      this.drop(old);
    }
    return entry;
  }

  drop(path) {
    const entry = this.entries.get(path);
    if (!entry) return;
    this.entries.delete(path);
    this.total -= entry.size ?? 0;
    if (entry.url) this.revokeUrl(entry.url);
  }

  // The entry for the answer of a read: a new blob address for new bytes, the same entry for an
  // unchanged file.
  store(path, answer, now) {
    const held = this.entries.get(path);
    if (answer.unchanged) {
      // The copy asked about may have left the cache while the host answered.
      if (!held?.url || held.version !== answer.version) return null;
      held.checkedAt = now;
      return held;
    }
    const bytes = bytesOf(answer.data ?? '');
    const url = this.createUrl(new Blob([bytes], { type: answer.type }));
    return this.put(path, { version: answer.version, url, size: bytes.length, checkedAt: now });
  }
}

function frameOf(img) {
  return img.closest?.('.media-wrap') ?? null;
}

// Shows `img` in its error state: no source, and its frame says why (in Chinese for the common
// failures), with the host's own text as the tooltip.
function showFailure(img, original) {
  const text = failureText(original);
  img.removeAttribute('src');
  img.setAttribute(ERROR_ATTR, text);
  const frame = frameOf(img);
  if (frame) {
    frame.classList.add(ERROR_CLASS);
    frame.setAttribute(ERROR_ATTR, text);
    frame.title = original;
  }
}

function showUrl(img, url) {
  img.removeAttribute(ERROR_ATTR);
  if (img.getAttribute('src') !== url) img.setAttribute('src', url);
  const frame = frameOf(img);
  if (frame) {
    frame.classList.remove(ERROR_CLASS);
    frame.removeAttribute(ERROR_ATTR);
    frame.removeAttribute('title');
  }
}

// The preview's local images: watches `element` and shows every image with a local address.
export class LocalImages {
  constructor(element, { getNotePath, isNote = () => true, readImage = readImageFile, cache = new ImageCache(), now = () => Date.now() }) {
    this.element = element;
    this.getNotePath = getNotePath;
    this.isNote = isNote;
    this.readImage = readImage;
    this.cache = cache;
    this.now = now;
    this.pending = new Map(); // path -> Promise of the read in flight
    this.observer = null;
  }

  start() {
    const Observer = this.element.ownerDocument.defaultView.MutationObserver;
    this.observer = new Observer((records) => {
      for (const record of records) {
        if (record.type === 'attributes') this.showImage(record.target);
        for (const node of record.addedNodes ?? []) this.scan(node);
      }
    });
    // A render that updates images in place (their address, or a source it takes away) is
    // followed as well as one that replaces them.
    this.observer.observe(this.element, { childList: true, subtree: true, attributes: true, attributeFilter: [LOCAL_SRC_ATTR, 'src'] });
    this.scan(this.element);
    return this;
  }

  stop() {
    this.observer?.disconnect();
    this.observer = null;
  }

  // Shows the local images in and under `node`.
  scan(node) {
    if (node.nodeType !== 1) return;
    if (node.nodeName === 'IMG') this.showImage(node);
    for (const img of node.querySelectorAll(`img[${LOCAL_SRC_ATTR}]`)) this.showImage(img);
  }

  showImage(img) {
    if (img.nodeName !== 'IMG' || !img.hasAttribute(LOCAL_SRC_ATTR) || !this.isNote()) return;
    const path = localImagePath(img.getAttribute(LOCAL_SRC_ATTR), this.getNotePath());
    if (!path) {
      img.removeAttribute(PATH_ATTR);
      showFailure(img, UNSAVED_TEXT);
      return;
    }
    img.setAttribute(PATH_ATTR, path);
    // What is known shows at once, in the same frame as the render; the file is asked after.
    const known = this.cache.get(path);
    if (known?.url) showUrl(img, known.url);
    else if (known?.error) showFailure(img, known.error);
    if (!known || this.now() - known.checkedAt >= RECHECK_MS) this.refresh(path);
  }

  // Asks the host for the file (once at a time per path) and shows the answer on every image of
  // that path in the element. Answers a promise that settles when they show it.
  refresh(path) {
    let reading = this.pending.get(path);
    if (reading) return reading;
    const known = this.cache.get(path);
    const read = async (version) => {
      const answer = await this.readImage(path, version);
      return this.cache.store(path, answer, this.now()) ?? (version ? read('') : null);
    };
    reading = read(known?.url ? known.version : '')
      .catch((err) => this.cache.put(path, { error: String(err?.message ?? err), checkedAt: this.now() }))
      .then((entry) => {
        if (!entry) return;
        for (const img of this.imagesOf(path)) {
          if (entry.url) showUrl(img, entry.url);
          else showFailure(img, entry.error);
        }
      })
      .catch((err) => console.error('local image failed:', err))
      .finally(() => this.pending.delete(path));
    this.pending.set(path, reading);
    return reading;
  }

  imagesOf(path) {
    return [...this.element.querySelectorAll(`img[${PATH_ATTR}]`)].filter((img) => img.getAttribute(PATH_ATTR) === path);
  }

  // Settles when every read in flight has been shown (tests wait on it).
  async settled() {
    while (this.pending.size > 0) await Promise.all([...this.pending.values()]);
  }
}

// Embeds the local images of `html` (an export's body) as data addresses, so that the exported
// file stands alone. An image that cannot be read (or a relative one in a note never saved)
// keeps the address the note wrote. deps: notePath, readImage(path, version), win (the DOM window to parse in).
export async function embedLocalImages(html, { notePath, readImage = readImageFile, win = globalThis.window }) {
  const holder = win.document.createElement('div');
  holder.innerHTML = html;
  const images = [...holder.querySelectorAll(`img[${LOCAL_SRC_ATTR}]`)];
  if (images.length === 0) return html;
  const reads = new Map();
  await Promise.all(
    images.map(async (img) => {
      const address = img.getAttribute(LOCAL_SRC_ATTR);
      const path = localImagePath(address, notePath);
      img.removeAttribute(LOCAL_SRC_ATTR);
      // What cannot be embedded keeps the address the note wrote.
      img.setAttribute('src', address);
      if (!path) return;
      if (!reads.has(path)) reads.set(path, Promise.resolve().then(() => readImage(path, '')));
      try {
        const answer = await reads.get(path);
        img.setAttribute('src', `data:${answer.type};base64,${answer.data}`);
      } catch (err) {
        console.error('image not embedded:', path, err);
      }
    }),
  );
  return holder.innerHTML;
}

// The preview's local images, and their test members: `localImagesSettled()`.
export function installLocalImages({ element, getNotePath, isNote, test = null }) {
  const images = new LocalImages(element, { getNotePath, isNote }).start();
  if (test) test.localImagesSettled = () => images.settled();
  return images;
}
