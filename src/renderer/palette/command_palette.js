// The command palette: a keyboard-driven list of every command, filtered as the user types.
import { escapeHtml } from '../common/html_escape.js';
import { rank, withGroupHeadings, platformHint } from './palette_match.js';

// Keys that finish or move inside an input-method composition never act.
const composing = (e) => e.isComposing || e.keyCode === 229;

export class CommandPalette {
  // els: { panel, input, list }; opts: { isMac, onError(message, error) }
  constructor(els, opts = {}) {
    this.panel = els.panel;
    this.input = els.input;
    this.list = els.list;
    this.isMac = !!opts.isMac;
    this.onError = opts.onError || (() => {});
    this.all = [];
    this.shown = [];
    this.active = 0;
  }

  // Open while the panel shows; whoever hides the panel (Escape anywhere, the backdrop) closes it.
  get open() {
    return !this.panel.hidden;
  }

  set commands(list) {
    this.all = [...list];
  }

  get commands() {
    return [...this.all];
  }

  attach() {
    this.input.addEventListener('input', () => this.refresh());
    this.input.addEventListener('keydown', (e) => this.onKey(e));
    this.list.addEventListener('mousemove', (e) => {
      const row = e.target.closest('.pal-row');
      if (row && Number(row.dataset.idx) !== this.active) this.setActive(Number(row.dataset.idx));
    });
    this.list.addEventListener('click', (e) => {
      const row = e.target.closest('.pal-row');
      if (row) this.execute(Number(row.dataset.idx));
    });
    this.panel.addEventListener('click', (e) => {
      if (e.target === this.panel) this.close();
    });
  }

  onKey(e) {
    if (composing(e)) return;
    const n = this.shown.length;
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      this.close();
    } else if (e.key === 'ArrowDown') {
      e.preventDefault();
      if (n) this.setActive((this.active + 1) % n);
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      if (n) this.setActive((this.active - 1 + n) % n);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      this.execute(this.active);
    }
  }

  show() {
    this.panel.hidden = false;
    this.input.value = '';
    this.refresh();
    requestAnimationFrame(() => this.input.focus());
  }

  close() {
    this.panel.hidden = true;
  }

  toggle() {
    if (this.open) this.close();
    else this.show();
  }

  refresh() {
    this.shown = rank(this.all, this.input.value);
    this.active = 0;
    this.render();
  }

  render() {
    if (!this.shown.length) {
      this.list.innerHTML = '<div class="pal-empty">没有匹配的命令</div>';
      return;
    }
    this.list.innerHTML = withGroupHeadings(this.shown)
      .map((item) => {
        if (item.heading !== undefined) return `<div class="pal-group">${escapeHtml(item.heading)}</div>`;
        const { cmd, idx } = item;
        const hint = platformHint(cmd.hint, this.isMac);
        return (
          `<div class="pal-row${idx === this.active ? ' active' : ''}" data-idx="${idx}">` +
          `<span class="pal-label">${escapeHtml(cmd.label)}</span>` +
          (hint ? `<span class="pal-hint">${escapeHtml(hint)}</span>` : '') +
          '</div>'
        );
      })
      .join('');
    this.scrollActiveIntoView();
  }

  setActive(idx) {
    this.active = idx;
    for (const row of this.list.querySelectorAll('.pal-row')) {
      row.classList.toggle('active', Number(row.dataset.idx) === idx);
    }
    this.scrollActiveIntoView();
  }

  scrollActiveIntoView() {
    this.list.querySelector('.pal-row.active')?.scrollIntoView({ block: 'nearest' });
  }

  // Closes first, then runs; a failure, thrown or as a rejected promise, is reported and
  // goes no further.
  execute(idx) {
    const cmd = this.shown[idx];
    if (!cmd) return false;
    this.close();
    const fail = (err) => {
      console.error('command failed:', cmd.label, err);
      this.onError(cmd.label, err);
    };
    try {
      const out = cmd.run();
      if (out && typeof out.then === 'function') out.then(undefined, fail);
    } catch (err) {
      fail(err);
    }
    return true;
  }

  // Labels of the commands a query shows, as the palette would list them.
  query(q) {
    this.input.value = String(q ?? '');
    this.refresh();
    return this.shown.map((c) => c.label);
  }

  runLabel(label) {
    const idx = this.shown.findIndex((c) => c.label === label);
    if (idx < 0) return false;
    return this.execute(idx);
  }
}
