// What the preview tests share: a page window with the Markdown renderer, what a full render of a
// note gives as an element would hold it, and a small deterministic random source.
import { JSDOM } from 'jsdom';
import { createMarkdownRenderer } from '../../../src/renderer/markdown/markdown.js';

export const { window } = new JSDOM('<!doctype html><html><body></body></html>');
export const render = createMarkdownRenderer(window);

export function fullHtml(text) {
  const holder = window.document.createElement('div');
  holder.innerHTML = render(text);
  return holder.innerHTML;
}

export function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}
