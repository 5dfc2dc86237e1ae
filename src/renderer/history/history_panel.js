// "版本历史": the versions the host kept of the active note, by time with their size and what made
// them, and the chosen one beside the tab's current text with the changed chunks marked. The
// arrows between the two copy a chunk of the old version into the current text; "恢复此版本"
// replaces the whole text. Both go to the tab's editor as one undo step each and leave the tab
// unsaved: nothing is written until the user saves.
//
// deps: client (HistoryClient), view (the tab's editor), docs, isDark(), flash(msg), doc.
import { LatestRequest } from '../common/latest_request.js';
import { baseName, failureOriginal } from '../common/status_text.js';
import { buildModalFrame } from './modal_frame.js';
import { createMergePane, isChunkCopy } from './merge_pane.js';
import { UNAVAILABLE } from './history_client.js';
import { formatBytes, formatTime, reasonLabel } from './version_list.js';
import { applyAsOneStep } from './tab_edit.js';

const EMPTY = '这篇笔记还没有保存过的版本';
const UNTITLED = '未保存到磁盘的标签页没有版本历史';
const PICK = '选择左侧的一个版本，与当前文本对照';

export class HistoryPanel {
  constructor(deps) {
    this.d = deps;
    this.doc = deps.doc ?? document;
    this.frame = null;
    this.tab = null;
    this.versions = [];
    this.selected = null; // { id, text }
    this.merge = null;
    this.loads = new LatestRequest();
    this.reads = new LatestRequest();
    deps.docs.onTabsChanged(() => {
      if (this.isOpen() && this.d.docs.activeTab() !== this.tab) this.close();
    });
  }

  isOpen() {
    return !!this.frame && !this.frame.root.hidden;
  }

  build() {
    if (this.frame) return;
    this.frame = buildModalFrame(this.doc, {
      id: 'history-panel',
      title: '版本历史',
      boxClass: 'history-box',
      buttons: [{ key: 'restore', label: '恢复此版本', primary: true }],
      onClose: () => this.close(),
    });
    const { body, buttons } = this.frame;
    body.innerHTML =
      '<div class="history-side"><div id="history-state" class="history-state dim"></div>' +
      '<ul id="history-list" class="history-list" role="listbox" aria-label="版本"></ul></div>' +
      '<div class="history-diff"><div class="history-diff-head"><span id="history-left">所选版本</span><span>当前文本</span></div>' +
      '<div id="history-merge" class="history-merge"></div></div>';
    this.list = body.querySelector('#history-list');
    this.state = body.querySelector('#history-state');
    this.mergeEl = body.querySelector('#history-merge');
    this.leftLabel = body.querySelector('#history-left');
    this.restoreButton = buttons.restore;
    this.restoreButton.addEventListener('click', () => this.restore());
    this.list.addEventListener('click', (e) => {
      const item = e.target.closest('[data-index]');
      if (item) this.select(Number(item.dataset.index));
    });
    this.list.addEventListener('keydown', (e) => {
      if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
      e.preventDefault();
      const at = this.versions.findIndex((v) => v.id === this.selected?.id);
      const next = Math.max(0, Math.min(this.versions.length - 1, at + (e.key === 'ArrowDown' ? 1 : -1)));
      this.select(next).then(() => this.list.querySelector(`[data-index="${next}"]`)?.focus());
    });
  }

  // Opens the panel for the active tab and lists its versions.
  async open() {
    this.build();
    this.close(false);
    const tab = this.d.docs.activeTab();
    this.tab = tab;
    this.frame.root.hidden = false;
    this.frame.sub.textContent = tab ? tab.name : '';
    this.versions = [];
    this.selected = null;
    this.renderList();
    this.restoreButton.disabled = true;
    if (!this.d.client.available) return this.say(UNAVAILABLE);
    if (!tab || !tab.path || tab.epub) return this.say(UNTITLED);
    this.say('正在读取版本…');
    const tag = this.loads.next();
    let versions;
    try {
      versions = await this.d.client.versions(tab.path);
    } catch (e) {
      if (this.loads.isLatest(tag)) this.say(failureOriginal(e));
      return;
    }
    if (!this.loads.isLatest(tag) || this.tab !== tab || !this.isOpen()) return;
    this.versions = versions;
    this.renderList();
    if (!versions.length) return this.say(EMPTY);
    this.say(PICK);
    await this.select(0);
    this.list.querySelector('[data-index="0"]')?.focus();
  }

  say(text) {
    this.state.textContent = text;
    this.state.hidden = !text;
  }

  renderList() {
    const now = Date.now();
    this.list.replaceChildren(
      ...this.versions.map((v, i) => {
        const li = this.doc.createElement('li');
        li.className = 'history-item';
        li.dataset.index = String(i);
        li.dataset.id = String(v.id);
        li.tabIndex = -1;
        li.setAttribute('role', 'option');
        const time = this.doc.createElement('span');
        time.className = 'history-time';
        time.textContent = formatTime(v.time, now);
        time.title = new Date(v.time).toLocaleString();
        const reason = this.doc.createElement('span');
        reason.className = `history-reason reason-${v.reason}`;
        reason.textContent = reasonLabel(v.reason);
        const size = this.doc.createElement('span');
        size.className = 'history-size';
        size.textContent = formatBytes(v.bytes);
        li.append(time, reason, size);
        return li;
      }),
    );
    this.markSelected();
  }

  markSelected() {
    for (const li of this.list.querySelectorAll('.history-item')) {
      const on = li.dataset.id === String(this.selected?.id);
      li.classList.toggle('active', on);
      li.setAttribute('aria-selected', on ? 'true' : 'false');
    }
  }

  // Shows version `index` beside the current text.
  async select(index) {
    const version = this.versions[index];
    if (!version || !this.tab) return;
    const tag = this.reads.next();
    let text;
    try {
      text = await this.d.client.read(this.tab.path, version.id);
    } catch (e) {
      if (this.reads.isLatest(tag)) this.say(failureOriginal(e));
      return;
    }
    if (!this.reads.isLatest(tag) || !this.isOpen()) return;
    this.selected = { id: version.id, text };
    this.say('');
    this.markSelected();
    this.leftLabel.textContent = `${formatTime(version.time)} · ${reasonLabel(version.reason)}`;
    this.restoreButton.disabled = false;
    this.showDiff();
  }

  // The chosen version (left, read-only) and the current text (right). The right side follows
  // the tab's editor: every change made there, by an arrow or by hand, is made to the tab.
  showDiff() {
    this.merge?.destroy();
    const current = this.d.view.state.doc.toString();
    this.merge = createMergePane({
      parent: this.mergeEl,
      a: { text: this.selected.text, editable: false, label: '所选版本' },
      b: { text: current, editable: true, label: '当前文本' },
      revert: 'a-to-b',
      dark: this.d.isDark(),
      onChange: (side, tr) => {
        if (side === 'b') this.follow(tr);
      },
    });
  }

  // A change of the right side, made to the tab's editor too. When the tab's text moved on
  // meanwhile (a reload from disk), the comparison starts again from the tab's text.
  follow(tr) {
    const view = this.d.view;
    if (this.d.docs.activeTab() !== this.tab || !view.state.doc.eq(tr.startState.doc)) {
      this.d.flash('当前文本已在别处更改，对照已重新载入');
      queueMicrotask(() => this.showDiff());
      return;
    }
    if (isChunkCopy(tr) || tr.isUserEvent('history.restore')) applyAsOneStep(view, tr.changes, 'input.history');
    else view.dispatch({ changes: tr.changes, userEvent: 'input' });
  }

  // "恢复此版本": the tab's whole text becomes the chosen version, as one undo step.
  restore() {
    if (!this.selected || !this.merge) return false;
    const b = this.merge.b;
    const text = this.selected.text;
    if (b.state.doc.toString() !== text) {
      b.dispatch({ changes: { from: 0, to: b.state.doc.length, insert: text }, userEvent: 'history.restore' });
    }
    const name = this.tab ? baseName(this.tab.path || this.tab.name) : '';
    this.close();
    this.d.flash(`已恢复「${name}」的所选版本，保存后写入磁盘`);
    return true;
  }

  close(focus = true) {
    if (!this.frame) return;
    this.loads.next();
    this.reads.next();
    this.merge?.destroy();
    this.merge = null;
    const wasOpen = !this.frame.root.hidden;
    this.frame.root.hidden = true;
    if (focus && wasOpen) this.d.view.focus();
  }
}
