// Media frames: images, audio and video in rendered Markdown get a frame with a full-screen
// button, and links to media files become players. `wrapMedia(root)` works on any DOM tree (the
// page's, or jsdom's in node tests); `attachMediaFullscreen(element)` makes the buttons inside a
// shown element work.
//
// app.js does not call these directly: renderMarkdown() wraps media, and the Preview class
// attaches the full-screen handler to the preview element once.

import { parkLocalImageSource } from './local_image_paths.js';

// Media addresses by kind; an optional query string may follow the extension.
export const MEDIA_PATTERNS = {
  image: /\.(png|jpe?g|gif|webp|svg|bmp|avif)(\?.*)?$/i,
  audio: /\.(mp3|wav|ogg|m4a|flac|aac)(\?.*)?$/i,
  video: /\.(mp4|webm|ogv|mov|m4v)(\?.*)?$/i,
};

// Link addresses that may stand for a medium.
const MEDIA_LINK = /^(https?:|file:|asset:|\/)/i;

// The kind of medium a link address points to ('video', 'audio', 'image') or null. Video is
// tested first; an image address only counts when the link holds no image of its own.
export function mediaKindOfLink(href, containsImage = false) {
  if (!href || !MEDIA_LINK.test(href)) return null;
  if (MEDIA_PATTERNS.video.test(href)) return 'video';
  if (MEDIA_PATTERNS.audio.test(href)) return 'audio';
  if (!containsImage && MEDIA_PATTERNS.image.test(href)) return 'image';
  return null;
}

function fullscreenButton(doc) {
  const button = doc.createElement('button');
  button.className = 'media-fs';
  button.type = 'button';
  button.textContent = '全屏';
  return button;
}

function frame(doc) {
  const div = doc.createElement('div');
  div.className = 'media-wrap';
  return div;
}

// Moves `el` into a new frame at its place, followed by a full-screen button.
function frameInPlace(el) {
  const doc = el.ownerDocument;
  const wrap = frame(doc);
  el.parentNode.insertBefore(wrap, el);
  wrap.append(el, fullscreenButton(doc));
  return wrap;
}

// Frames every medium under `root` (an element or fragment), in place.
export function wrapMedia(root) {
  const doc = root.ownerDocument;
  for (const img of root.querySelectorAll('img')) {
    if (!img.closest('.media-wrap')) frameInPlace(img);
  }
  for (const media of root.querySelectorAll('audio, video')) {
    if (!media.closest('.media-wrap')) frameInPlace(media);
    media.setAttribute('controls', '');
  }
  for (const link of root.querySelectorAll('a[href]')) {
    const href = link.getAttribute('href');
    const kind = mediaKindOfLink(href, link.querySelector('img') !== null);
    if (!kind) continue;
    const media = doc.createElement(kind === 'image' ? 'img' : kind);
    media.setAttribute('src', href);
    if (kind === 'image') parkLocalImageSource(media);
    else media.setAttribute('controls', '');
    const wrap = frame(doc);
    wrap.append(media, fullscreenButton(doc));
    link.replaceWith(wrap);
  }
}

// Opens the full-screen view of the medium in `wrap` (a media-wrap frame). Answers the overlay,
// or null when the frame holds no medium.
export function openMediaFullscreen(wrap) {
  const doc = wrap.ownerDocument;
  const medium = wrap.querySelector('video, audio, img');
  if (!medium) return null;
  const kind = medium.tagName.toLowerCase();
  const src = medium.getAttribute('src') || medium.currentSrc || '';
  const copy = doc.createElement(kind);
  copy.setAttribute('src', src);
  if (kind !== 'img') copy.setAttribute('controls', '');

  const overlay = doc.createElement('div');
  overlay.className = 'media-fullscreen';
  overlay.append(copy);

  const close = () => {
    overlay.remove();
    doc.removeEventListener('keydown', onKey, true);
  };
  const onKey = (event) => {
    if (event.key === 'Escape') close();
  };
  overlay.addEventListener('click', close);
  doc.addEventListener('keydown', onKey, true);
  doc.body.append(overlay);

  if (kind === 'video') {
    try {
      copy.currentTime = medium.currentTime || 0;
    } catch {
      // The position cannot be set before the copy has loaded in some engines: start at 0.
    }
    const played = copy.play?.();
    if (played && typeof played.catch === 'function') played.catch(() => {});
  }
  return overlay;
}

// One click handler on `element` for every full-screen button inside it, present or future.
// Answers a function that removes the handler.
export function attachMediaFullscreen(element) {
  const onClick = (event) => {
    const button = event.target.closest?.('.media-fs');
    if (!button || !element.contains(button)) return;
    // The frame may sit inside a link: the button opens the view and never follows the link.
    event.preventDefault();
    event.stopPropagation();
    const wrap = button.closest('.media-wrap');
    if (wrap) openMediaFullscreen(wrap);
  };
  element.addEventListener('click', onClick);
  return () => element.removeEventListener('click', onClick);
}
