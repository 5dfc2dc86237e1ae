// The tab strip's context menu: a right click on a tab makes it the active one and offers the
// commands that act on the active note. Items: [{ label, run }].
import { isComposingKey } from '../common/ime.js';

const MARGIN = 6;

export class TabMenu {
  constructor(strip, { activate, items }) {
    this.doc = strip.ownerDocument;
    this.items = items;
    this.panel = null;
    strip.addEventListener('contextmenu', (e) => {
      const tab = e.target.closest?.('.tab');
      if (!tab || !strip.contains(tab)) return;
      e.preventDefault();
      activate(Number(tab.dataset.id));
      this.open({ x: e.clientX, y: e.clientY });
    });
    this.doc.addEventListener('mousedown', (e) => {
      if (this.panel && !this.panel.contains(e.target)) this.close();
    });
    this.doc.addEventListener('keydown', (e) => {
      if (this.panel && e.key === 'Escape' && !isComposingKey(e)) this.close();
    });
  }

  open(at) {
    this.close();
    const panel = this.doc.createElement('div');
    panel.className = 'tab-menu';
    panel.setAttribute('role', 'menu');
    for (const [i, item] of this.items.entries()) {
      const b = this.doc.createElement('button');
      b.type = 'button';
      b.className = 'tab-menu-item';
      b.dataset.index = String(i);
      b.setAttribute('role', 'menuitem');
      b.textContent = item.label;
      panel.append(b);
    }
    panel.addEventListener('click', (e) => {
      const b = e.target.closest('.tab-menu-item');
      if (!b) return;
      this.close();
      this.items[Number(b.dataset.index)].run();
    });
    panel.style.position = 'fixed';
    panel.style.visibility = 'hidden';
    this.doc.body.append(panel);
    const win = this.doc.defaultView;
    const left = Math.max(MARGIN, Math.min(at.x, win.innerWidth - MARGIN - panel.offsetWidth));
    const top = Math.max(MARGIN, Math.min(at.y, win.innerHeight - MARGIN - panel.offsetHeight));
    panel.style.left = `${left}px`;
    panel.style.top = `${top}px`;
    panel.style.visibility = '';
    this.panel = panel;
    panel.querySelector('button')?.focus();
  }

  close() {
    this.panel?.remove();
    this.panel = null;
  }
}
