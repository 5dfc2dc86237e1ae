// The tab bar's strip: one element per open tab, rebuilt on every render.
import { escapeHtml } from '../common/html_escape.js';

export class TabStrip {
  constructor(root, { onActivate, onClose }) {
    this.root = root;
    root.addEventListener('click', (event) => {
      const close = event.target.closest('[data-close]');
      if (close && root.contains(close)) {
        event.stopPropagation();
        onClose(Number(close.dataset.close));
        return;
      }
      const tab = event.target.closest('.tab');
      if (tab && root.contains(tab)) onActivate(Number(tab.dataset.id));
    });
  }

  render(tabs, activeId) {
    this.root.innerHTML = tabs
      .map((t) => {
        const cls = ['tab', t.id === activeId ? 'active' : '', t.dirty ? 'dirty' : ''].filter(Boolean).join(' ');
        const tip = escapeHtml(t.path || t.name);
        return (
          `<div class="${cls}" data-id="${t.id}" title="${tip}">` +
          `<span class="tab-label">${escapeHtml(t.name)}</span>` +
          (t.progress ? `<span class="tab-progress">${escapeHtml(t.progress)}</span>` : '') +
          `<button class="tab-close" type="button" data-close="${t.id}">×</button></div>`
        );
      })
      .join('');
    const active = this.root.querySelector('.tab.active');
    if (active && typeof active.scrollIntoView === 'function') active.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }
}
