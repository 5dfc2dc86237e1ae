// The outline list: one row per heading of the active document, indented by level, with the
// heading whose section holds the cursor marked. Owns the element `outline-list`. A book tab's
// table of contents is written into the same items and drawn the same way.
import { escapeHtml } from '../common/html_escape.js';
import { parseOutline, sectionIndex } from './outline_parse.js';

export function outlineMarkup(items) {
  if (!items.length) return '<div class="tree-empty">暂无标题<br>用 # 添加标题后自动生成大纲</div>';
  const min = Math.min(...items.map((it) => it.level));
  return items
    .map((it, i) => {
      const text = escapeHtml(it.text);
      const pad = 8 + (it.level - min) * 12;
      return `<div class="ol-row" data-idx="${i}" data-line="${it.line}" style="padding-left:${pad}px" title="${text}"><span class="ol-lv">H${it.level}</span><span class="ol-txt">${text}</span></div>`;
    })
    .join('');
}

export class OutlineView {
  // onJump(pos, line): called when a row is clicked.
  constructor(listEl, onJump) {
    this.el = listEl;
    this.onJump = onJump;
    this.items = [];
    this.activeIndex = -1;
    listEl.addEventListener('click', (e) => {
      const row = e.target.closest('.ol-row');
      if (!row || !listEl.contains(row)) return;
      const item = this.items[Number(row.dataset.idx)];
      if (item) this.onJump(item.pos, item.line);
    });
  }

  update(text) {
    this.items = parseOutline(text);
    this.render();
  }

  render() {
    this.el.innerHTML = outlineMarkup(this.items);
    this.highlight(this.activeIndex);
  }

  highlight(index) {
    this.activeIndex = index;
    for (const r of this.el.querySelectorAll('.ol-row.active')) r.classList.remove('active');
    const row = this.el.querySelector(`.ol-row[data-idx="${index}"]`);
    if (!row) return;
    row.classList.add('active');
    row.scrollIntoView({ block: 'nearest' });
  }

  syncToLine(line) {
    if (!this.items.length) return;
    const candidate = sectionIndex(this.items, line);
    if (candidate !== this.activeIndex) this.highlight(candidate);
  }
}
