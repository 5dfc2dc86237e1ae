// The sidebar's clipboard history: polls the clipboard, shows the history or the trash as
// cards, and answers clicks on the cards. The rules of the lists live in ClipboardStore.
import { ClipboardStore } from './clipboard_store.js';
import { cardText, cardTooltip, entrySize, entryTime, statsLine } from './clipboard_text.js';

export const POLL_MS = 1200;

const HISTORY_ACTS = [
  ['copy', '复制', '复制到剪贴板', ''],
  ['insert', '插入', '插入到编辑器', ''],
  ['del', '删除', '移入回收站', 'danger'],
];
const TRASH_ACTS = [
  ['restore', '恢复', '恢复', ''],
  ['purge', '彻底删除', '彻底删除', 'danger'],
];

export class ClipboardPanel {
  // hooks: insert(text), toast(msg), readClipboard() -> {text, secret} | null,
  // writeClipboard(text), onSelection(count) when the selection changes.
  constructor(list, stats, hooks, store = new ClipboardStore()) {
    this.list = list;
    this.statsEl = stats;
    this.hooks = hooks;
    this.store = store;
    this.tab = 'history';
    this.query = '';
    this.timer = null;
    this.paused = false;
    this.selected = new Set();
    // Reads are numbered; an answer older than one already handled is dropped.
    this.readSeq = 0;
    this.handledSeq = 0;
    this.saveFailureShown = false;
    list.addEventListener('click', (e) => this.onClick(e));
    list.addEventListener('contextmenu', (e) => this.onContextMenu(e));
  }

  start() {
    this.stop();
    if (this.paused) return;
    this.timer = setInterval(() => this.poll(), POLL_MS);
    this.poll();
  }

  stop() {
    clearInterval(this.timer);
    this.timer = null;
  }

  // Stops capture. Nothing copied while paused is recorded, also not on resuming.
  async setPaused(paused) {
    this.paused = !!paused;
    if (this.paused) {
      this.stop();
      return;
    }
    const read = await this.read();
    if (read && !this.paused) {
      this.store.baseline(read.value);
      this.handledSeq = read.seq;
    }
    if (!this.paused) this.start();
  }

  async read() {
    const seq = ++this.readSeq;
    try {
      return { seq, value: await this.hooks.readClipboard() };
    } catch {
      return { seq, value: null };
    }
  }

  async poll() {
    if (this.paused) return false;
    const { seq, value } = await this.read();
    if (this.paused || seq < this.handledSeq) return false;
    this.handledSeq = seq;
    const trashBefore = this.store.trash.length;
    const added = this.store.observe(value);
    if (added) this.afterCapture(added, trashBefore);
    return !!added;
  }

  // A capture draws only its own card and takes off the cards that fell out of the history;
  // the rest of the list stays as drawn.
  afterCapture(entry, trashBefore) {
    this.reportSave();
    this.pruneSelection();
    this.statsEl.textContent = statsLine(this.stats());
    if (this.tab === 'trash') {
      if (this.store.trash.length !== trashBefore) this.render();
      return;
    }
    const q = this.query.toLowerCase();
    if (q && !entry.text.toLowerCase().includes(q)) return;
    const doc = this.list.ownerDocument;
    if (!this.list.querySelector('.cb-item')) {
      this.render();
      return;
    }
    this.list.prepend(this.card(doc, entry, Date.now()));
    const kept = new Set(this.store.items.map((e) => e.id));
    let last = this.list.lastElementChild;
    while (last && last.classList.contains('cb-item') && !kept.has(last.dataset.id)) {
      const before = last.previousElementSibling;
      last.remove();
      last = before;
    }
  }

  // A deferred write has happened: its outcome, and the size now stored.
  afterWrite() {
    this.reportSave();
    this.statsEl.textContent = statsLine(this.stats());
  }

  // Renders and reports a store that could not be written.
  afterChange() {
    this.reportSave();
    this.pruneSelection();
    this.render();
  }

  // A store that could not be written is said once, until a write works again.
  reportSave() {
    if (this.store.writePending) return;
    if (!this.store.lastSaveOk && !this.saveFailureShown) {
      this.saveFailureShown = true;
      this.hooks.toast('剪贴板历史保存失败：存储空间不足');
    } else if (this.store.lastSaveOk) {
      this.saveFailureShown = false;
    }
  }

  // Entries that left the shown list leave the selection too.
  pruneSelection() {
    if (this.selected.size === 0) return;
    const shown = new Set((this.tab === 'trash' ? this.store.trash : this.store.items).map((e) => e.id));
    const before = this.selected.size;
    for (const id of this.selected) if (!shown.has(id)) this.selected.delete(id);
    if (this.selected.size !== before) this.hooks.onSelection?.(this.selected.size);
  }

  add(text, source) {
    const trashBefore = this.store.trash.length;
    const entry = this.store.add(String(text), source);
    this.afterCapture(entry, trashBefore);
    return entry;
  }

  addFromEditor(text) {
    const ok = this.store.addFromEditor(text);
    if (ok) this.afterChange();
    return ok;
  }

  remove(id) {
    this.store.remove(id);
    this.afterChange();
  }

  removeMany(ids) {
    const n = this.store.removeMany(ids);
    this.clearSelection();
    this.afterChange();
    return n;
  }

  restore(id) {
    this.store.restore(id);
    this.afterChange();
  }

  purge(id) {
    this.store.purge(id);
    this.afterChange();
  }

  purgeMany(ids) {
    const n = this.store.purgeMany(ids);
    this.clearSelection();
    this.afterChange();
    return n;
  }

  emptyTrash() {
    this.store.emptyTrash();
    this.afterChange();
  }

  clearHistory() {
    this.store.clearHistory();
    this.afterChange();
  }

  setTab(tab) {
    this.tab = tab === 'trash' ? 'trash' : 'history';
    this.clearSelection();
    this.render();
  }

  setQuery(text) {
    this.query = String(text);
    this.render();
  }

  clearSelection() {
    this.selected.clear();
    this.hooks.onSelection?.(0);
  }

  visible() {
    return this.store.visible(this.tab, this.query);
  }

  stats() {
    return this.store.stats();
  }

  entry(id) {
    return this.store.items.find((e) => e.id === id) || this.store.trash.find((e) => e.id === id) || null;
  }

  render() {
    const doc = this.list.ownerDocument;
    this.statsEl.textContent = statsLine(this.stats());
    const entries = this.visible();
    this.list.replaceChildren();
    if (entries.length === 0) {
      const empty = doc.createElement('div');
      empty.className = 'tree-empty';
      if (this.tab === 'trash') empty.textContent = '回收站为空';
      else empty.append('暂无剪贴记录', doc.createElement('br'), '复制文本后自动收集');
      this.list.append(empty);
      return;
    }
    const now = Date.now();
    const cards = entries.map((e) => this.card(doc, e, now));
    this.list.append(...cards);
  }

  card(doc, e, now) {
    const el = (tag, cls, text) => {
      const node = doc.createElement(tag);
      if (cls) node.className = cls;
      if (text != null) node.textContent = text;
      return node;
    };
    const card = el('div', this.selected.has(e.id) ? 'cb-item sel' : 'cb-item');
    card.dataset.id = e.id;
    const head = el('div', 'cb-head');
    head.append(el('span', 'cb-time', entryTime(this.tab === 'trash' ? e.deletedAt : e.time, now)));
    head.append(el('span', 'cb-size', entrySize(e.size)));
    if (e.source === 'editor') head.append(el('span', 'cb-badge', '选中'));
    if (e.truncated) head.append(el('span', 'cb-badge warn', '已截断'));
    const acts = el('span', 'cb-acts');
    for (const [act, label, tip, cls] of this.tab === 'trash' ? TRASH_ACTS : HISTORY_ACTS) {
      const b = el('button', cls ? `cb-act ${cls}` : 'cb-act', label);
      b.type = 'button';
      b.dataset.act = act;
      b.title = tip;
      acts.append(b);
    }
    head.append(acts);
    const text = el('div', 'cb-text', cardText(e.text));
    text.title = cardTooltip(e.text);
    card.append(head, text);
    return card;
  }

  async onClick(event) {
    const card = event.target.closest('.cb-item');
    if (!card || !this.list.contains(card)) return;
    const id = card.dataset.id;
    const button = event.target.closest('.cb-act');
    if (!button) {
      if (this.selected.has(id)) this.selected.delete(id);
      else this.selected.add(id);
      card.classList.toggle('sel', this.selected.has(id));
      this.hooks.onSelection?.(this.selected.size);
      return;
    }
    const entry = this.entry(id);
    if (!entry) return;
    switch (button.dataset.act) {
      case 'copy':
        try {
          await this.hooks.writeClipboard(entry.text);
          this.hooks.toast('已复制到剪贴板');
        } catch {
          this.hooks.toast('复制失败');
        }
        break;
      case 'insert':
        this.hooks.insert(entry.text);
        break;
      case 'del':
        this.remove(id);
        break;
      case 'restore':
        this.restore(id);
        this.hooks.toast('已恢复');
        break;
      case 'purge':
        this.purge(id);
        this.hooks.toast('已彻底删除');
        break;
    }
  }

  onContextMenu(event) {
    const card = event.target.closest('.cb-item');
    if (!card || !this.list.contains(card)) return;
    event.preventDefault();
    if (this.tab === 'history') this.remove(card.dataset.id);
  }
}
