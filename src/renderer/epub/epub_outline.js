// The book's contents in the outline list: one row per entry, the current chapter's row marked.
// Rows are drawn here; the item list and the marking go through the outline panel when the page
// has one (items, highlight), else through the small stand-in below that keeps the same shape.
import { escapeHtml } from '../common/html_escape.js';

// Items in the outline's own shape: level = nesting from 1, text = label, line and position =
// the entry's index.
export const tocItems = (toc) => toc.map((e, i) => ({ level: (e.depth || 0) + 1, text: e.label, line: i, pos: i }));

// Nesting deeper than this is drawn at this depth, so that a hostile contents list cannot push
// its rows out of the panel.
const MAX_INDENT_DEPTH = 6;

export function tocRowsHtml(toc) {
  return toc
    .map((e, i) => {
      const label = escapeHtml(e.label);
      const depth = Math.min(e.depth || 0, MAX_INDENT_DEPTH);
      return `<div class="ol-row" data-idx="${i}" data-line="${i}" data-depth="${depth}" style="padding-left:${8 + depth * 14}px" title="${label}"><span class="ol-lv">${i + 1}</span><span class="ol-txt">${label}</span></div>`;
    })
    .join('');
}

// Stand-in for the outline panel: the item list, the active index and the marking of one row.
export class ListOutline {
  constructor(list) {
    this.list = list;
    this.items = [];
    this.activeIndex = -1;
  }

  highlight(index) {
    this.activeIndex = index;
    let active = null;
    for (const row of this.list.querySelectorAll('.ol-row')) {
      const on = Number(row.dataset.idx) === index;
      row.classList.toggle('active', on);
      if (on) active = row;
    }
    active?.scrollIntoView?.({ block: 'nearest' });
  }

  clear() {
    this.items = [];
    this.activeIndex = -1;
    this.list.innerHTML = '';
  }
}

// Draws `toc` into the outline list and marks row `active`.
export function showContents({ list, count, outline, toc, active }) {
  list.innerHTML = tocRowsHtml(toc);
  outline.items = tocItems(toc);
  if (count) count.textContent = `${toc.length} 个章节`;
  outline.highlight(active);
}
