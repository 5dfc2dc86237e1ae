// Keeps a chapter from reaching the network: after its own resources are inlined, every
// reference that would still load from outside the book is taken out. A remote image becomes a
// button that loads that one image when the reader asks for it; other remote media, SVG images,
// posters and any attribute with a remote url() lose the reference. Links stay: following one is
// the reader's own act, and the reader sends web addresses to the system browser.
import { dropRemoteCssUrls, reachesOut } from './epub_css.js';

export const LOAD_REMOTE_IMAGE = '加载远程图片';

const XLINK_NS = 'http://www.w3.org/1999/xlink';
// Attributes that load what they name (on any element but a link).
const LOADING = new Set(['src', 'srcset', 'poster', 'background', 'data', 'lowsrc', 'dynsrc', 'href', 'xlink:href', 'action', 'formaction', 'ping', 'manifest', 'icon', 'codebase', 'archive', 'longdesc', 'imagesrcset']);
const LINKS = new Set(['a', 'area']);
const URL_IN_VALUE = /url\s*\(|\\/i;

// Remote image placeholders and the address each one loads; kept off the element so that a
// chapter cannot make its own element that loads an address when clicked.
const remoteImages = new WeakMap();

function srcsetReachesOut(value) {
  return String(value)
    .split(',')
    .some((part) => reachesOut(part.trim().split(/\s+/)[0] || ''));
}

function attributeReachesOut(el, attr) {
  const name = attr.name.toLowerCase();
  const value = attr.value;
  if (name === 'style') return false; // rewritten instead
  if (LOADING.has(name) || name.endsWith(':href')) {
    if ((name === 'href' || name.endsWith(':href')) && LINKS.has((el.localName || '').toLowerCase())) return false;
    return /srcset$/.test(name) ? srcsetReachesOut(value) : reachesOut(value);
  }
  // SVG paint and filter references (fill="url(http://…#g)") and anything else with a url().
  return URL_IN_VALUE.test(value) && dropRemoteCssUrls(value) !== value;
}

function placeholderFor(img, doc) {
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = 'epub-remote-image';
  button.textContent = LOAD_REMOTE_IMAGE;
  const alt = img.getAttribute('alt');
  if (alt) button.title = alt;
  remoteImages.set(button, { src: img.getAttribute('src'), alt: alt || '' });
  return button;
}

// Takes every remote reference out of the tree under `root`. Answers how many were taken.
export function stripRemote(root) {
  const doc = root.ownerDocument || root;
  let taken = 0;
  for (const el of [...root.querySelectorAll('*')]) {
    const name = (el.localName || '').toLowerCase();
    if (name === 'img' && el.namespaceURI === 'http://www.w3.org/1999/xhtml' && reachesOut(el.getAttribute('src') || '')) {
      el.replaceWith(placeholderFor(el, doc));
      taken++;
      continue;
    }
    for (const attr of [...el.attributes]) {
      if (attr.name.toLowerCase() === 'style') {
        const safe = dropRemoteCssUrls(attr.value);
        if (safe !== attr.value) {
          el.setAttribute('style', safe);
          taken++;
        }
      } else if (attributeReachesOut(el, attr)) {
        if (attr.namespaceURI === XLINK_NS) el.removeAttributeNS(XLINK_NS, attr.localName);
        else el.removeAttribute(attr.name);
        taken++;
      }
    }
  }
  return taken;
}

// The image a placeholder stands for, put in its place; null when `el` is no placeholder.
export function loadRemoteImage(el) {
  const wanted = remoteImages.get(el);
  if (!wanted) return null;
  const img = el.ownerDocument.createElement('img');
  img.alt = wanted.alt;
  img.src = wanted.src;
  el.replaceWith(img);
  remoteImages.delete(el);
  return img;
}
