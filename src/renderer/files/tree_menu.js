// The file tree's context menu: a floating list of the row's actions, placed at the pointer and
// kept inside the window. Chosen actions go to `run(action, row)`.
import { ACTIONS, rowActions } from './tree_actions.js';

const MARGIN = 6;

// The menu's top-left corner for a pointer at `at`: below and right of it when that fits, else
// flipped above or to the left, and never past the window's edges.
export function menuPlace(at, size, view) {
  let left = at.x;
  let top = at.y;
  if (left + size.width > view.width - MARGIN) left = at.x - size.width;
  if (top + size.height > view.height - MARGIN) top = at.y - size.height;
  left = Math.max(MARGIN, Math.min(left, view.width - MARGIN - size.width));
  top = Math.max(MARGIN, Math.min(top, view.height - MARGIN - size.height));
  return { top, left };
}

export class TreeMenu {
  constructor(doc, run) {
    this.doc = doc;
    this.run = run;
    this.panel = null;
    doc.addEventListener('mousedown', (e) => {
      if (this.panel && !this.panel.contains(e.target)) this.close();
    });
    doc.defaultView.addEventListener('blur', () => this.close());
    doc.addEventListener('keydown', (e) => {
      if (this.panel && e.key === 'Escape') this.close();
    });
  }

  open(row, at) {
    this.close();
    const doc = this.doc;
    const panel = doc.createElement('div');
    panel.className = 'tree-menu';
    panel.setAttribute('role', 'menu');
    for (const action of rowActions(row.kind)) {
      const item = doc.createElement('button');
      item.type = 'button';
      item.className = `tree-menu-item${action === 'trash' ? ' danger' : ''}`;
      item.dataset.action = action;
      item.setAttribute('role', 'menuitem');
      item.textContent = ACTIONS[action];
      panel.append(item);
    }
    panel.style.position = 'fixed';
    panel.style.visibility = 'hidden';
    panel.addEventListener('click', (e) => {
      const item = e.target.closest('.tree-menu-item');
      if (!item) return;
      this.close();
      this.run(item.dataset.action, row);
    });
    panel.addEventListener('keydown', (e) => {
      const items = [...panel.querySelectorAll('.tree-menu-item')];
      const at = items.indexOf(doc.activeElement);
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        const next = (at + (e.key === 'ArrowDown' ? 1 : -1) + items.length) % items.length;
        items[next].focus();
      }
    });
    doc.body.append(panel);
    const win = doc.defaultView;
    const place = menuPlace(at, { width: panel.offsetWidth, height: panel.offsetHeight }, { width: win.innerWidth, height: win.innerHeight });
    panel.style.left = `${place.left}px`;
    panel.style.top = `${place.top}px`;
    panel.style.visibility = '';
    this.panel = panel;
    panel.querySelector('.tree-menu-item')?.focus();
  }

  close() {
    this.panel?.remove();
    this.panel = null;
  }
}
