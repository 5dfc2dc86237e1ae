// The table context menu (`table-menu`): rebuilt on every opening from the table at the cursor,
// with count fields for the insertions. It runs actions through `runAction(act, n)`.
import { tableAtSelection } from './table_ops.js';
import { selectedRows, selectedColumns } from './table_model.js';

const composing = (e) => e.isComposing || e.keyCode === 229;

// The entries top to bottom: labels, rules and actions. `count` entries carry a count field.
export function menuEntries({ rows, cols, isMac }) {
  const rowNote = rows > 1 ? `（${rows} 行）` : '';
  const colNote = cols > 1 ? `（${cols} 列）` : '';
  return [
    { label: '插入行' },
    { act: 'row-above-header', text: '表头上方插入行', tag: '智能顺延' },
    { act: 'row-above', text: '在上方插入', count: true },
    { act: 'row-below', text: '在下方插入', count: true },
    { rule: true },
    { label: '插入列' },
    { act: 'col-left', text: '在左侧插入', count: true },
    { act: 'col-right', text: '在右侧插入', count: true },
    { rule: true },
    { label: '删除' },
    { act: 'del-rows', text: `删除选中行${rowNote}` },
    { act: 'del-cols', text: `删除选中列${colNote}`, tag: `${isMac ? 'Cmd' : 'Ctrl'}+Alt+⌫` },
    { rule: true },
    { act: 'align-cols', text: '对齐各列（源码）' },
    { act: 'new-table', text: '新建表格…' },
  ];
}

// Placement inside the window: never closer than 4 px to the top or left, 8 px to the far edges.
export function menuPosition(x, y, menuW, menuH, winW, winH) {
  return {
    left: Math.max(4, Math.min(x, winW - menuW - 8)),
    top: Math.max(4, Math.min(y, winH - menuH - 8)),
  };
}

export class TableMenu {
  // deps: view, runAction(act, n), isMac.
  constructor(deps, doc = document) {
    this.d = deps;
    this.doc = doc;
    this.root = doc.getElementById('table-menu');
  }

  bind() {
    const win = this.doc.defaultView;
    this.doc.addEventListener(
      'mousedown',
      (e) => {
        if (this.isOpen() && !this.root.contains(e.target)) this.close();
      },
      true,
    );
    win.addEventListener(
      'keydown',
      (e) => {
        if (this.isOpen() && e.key === 'Escape' && !composing(e)) this.close();
      },
      true,
    );
    win.addEventListener('blur', () => this.close());
    return this;
  }

  isOpen() {
    return !this.root.hidden;
  }

  close() {
    this.root.hidden = true;
  }

  // Opens at the pointer for the table at the cursor; false (and nothing shown) without one.
  openAt(x, y) {
    const at = tableAtSelection(this.d.view.state);
    if (!at) {
      this.close();
      return false;
    }
    const { table, from, to, head } = at;
    const [r1, r2] = selectedRows(table, from, to, head);
    const [c1, c2] = selectedColumns(table, from, to, head);
    this.build(menuEntries({ rows: r2 - r1 + 1, cols: c2 - c1 + 1, isMac: this.d.isMac }));
    this.root.hidden = false;
    const win = this.doc.defaultView;
    const box = this.root.getBoundingClientRect();
    const { left, top } = menuPosition(x, y, box.width, box.height, win.innerWidth, win.innerHeight);
    this.root.style.left = `${left}px`;
    this.root.style.top = `${top}px`;
    return true;
  }

  build(entries) {
    const el = (tag, cls, text) => {
      const n = this.doc.createElement(tag);
      if (cls) n.className = cls;
      if (text !== undefined) n.textContent = text;
      return n;
    };
    this.root.replaceChildren();
    for (const entry of entries) {
      if (entry.rule) {
        this.root.append(el('div', 'ctx-sep'));
      } else if (entry.label) {
        this.root.append(el('div', 'ctx-label', entry.label));
      } else {
        this.root.append(this.item(entry, el));
      }
    }
  }

  item(entry, el) {
    const row = el('div', 'ctx-item');
    row.dataset.act = entry.act;
    row.append(el('span', 'ctx-text', entry.text));
    let field = null;
    if (entry.count) {
      field = el('input', 'ctx-count');
      Object.assign(field, { type: 'number', min: '1', max: '50', value: '1' });
      field.addEventListener('click', (e) => e.stopPropagation());
      field.addEventListener('mousedown', (e) => e.stopPropagation());
      field.addEventListener('keydown', (e) => {
        if (e.key === 'Escape' && !composing(e)) return; // closes the menu
        e.stopPropagation();
        if (e.key === 'Enter' && !composing(e)) {
          e.preventDefault();
          this.choose(entry.act, Number(field.value) || 1);
        }
      });
      row.append(field);
    }
    if (entry.tag) row.append(el('span', 'ctx-tag', entry.tag));
    row.addEventListener('click', () => this.choose(entry.act, 1));
    return row;
  }

  choose(act, n) {
    this.close();
    this.d.runAction(act, n);
  }
}
