// "合并冲突": a note beside its conflict copy (or, for a note holding git's conflict markers, our
// side beside theirs). The left side is the result: it starts as the note, each arrow takes the
// copy's chunk into it, and it can be edited by hand. "完成合并" puts the result into the tab as
// one undo step (the tab becomes unsaved); nothing on disk changes here, the copy least of all.
//
// deps: view (the tab's editor), docs, isDark(), flash(msg), onMerged({ tab, copy, kind }), doc.
import { baseName } from '../common/status_text.js';
import { buildModalFrame } from './modal_frame.js';
import { createMergePane } from './merge_pane.js';
import { replaceAsOneStep } from './tab_edit.js';

export const KIND_LABELS = Object.freeze({
  syncthing: 'Syncthing 冲突副本',
  nextcloud: 'Nextcloud 冲突副本',
  dropbox: 'Dropbox 冲突副本',
  git: 'Git 冲突（对方的版本）',
});

export class MergePanel {
  constructor(deps) {
    this.d = deps;
    this.doc = deps.doc ?? document;
    this.frame = null;
    this.merge = null;
    this.job = null; // { tab, copy, kind }
    deps.docs.onTabsChanged(() => {
      if (this.isOpen() && this.d.docs.activeTab() !== this.job?.tab) this.close();
    });
  }

  isOpen() {
    return !!this.frame && !this.frame.root.hidden;
  }

  build() {
    if (this.frame) return;
    this.frame = buildModalFrame(this.doc, {
      id: 'merge-panel',
      title: '合并冲突',
      boxClass: 'history-box merge-box',
      buttons: [
        { key: 'cancel', label: '取消' },
        { key: 'finish', label: '完成合并', primary: true },
      ],
      onClose: () => this.close(),
    });
    const { body, buttons } = this.frame;
    body.innerHTML =
      '<div class="history-diff merge-diff"><div class="history-diff-head"><span>合并结果（当前笔记）</span><span id="merge-right">冲突副本</span></div>' +
      '<div id="merge-view" class="history-merge"></div>' +
      '<div class="merge-hint dim">点击中间的箭头采用右侧的一段；左侧也可以直接编辑，Ctrl+Z 撤销。</div></div>';
    this.mergeEl = body.querySelector('#merge-view');
    this.rightLabel = body.querySelector('#merge-right');
    buttons.cancel.addEventListener('click', () => this.close());
    buttons.finish.addEventListener('click', () => this.finish());
  }

  // Opens the merge of the active tab (`ours`, its text) with `theirs`: the copy's text, or the
  // other side of git's markers. `copy` is the copy's path (null for git markers).
  open({ tab, ours, theirs, copy, kind }) {
    this.build();
    this.close(false);
    this.job = { tab, copy, kind };
    this.frame.root.hidden = false;
    this.frame.sub.textContent = copy ? `${tab.name} ⟷ ${baseName(copy)}` : tab.name;
    this.rightLabel.textContent = KIND_LABELS[kind] ?? '冲突副本';
    this.merge = createMergePane({
      parent: this.mergeEl,
      a: { text: ours, editable: true, label: '合并结果' },
      b: { text: theirs, editable: false, label: KIND_LABELS[kind] ?? '冲突副本' },
      revert: 'b-to-a',
      dark: this.d.isDark(),
    });
    this.merge.a.focus();
  }

  // The result so far (for tests and the finish).
  result() {
    return this.merge ? this.merge.a.state.doc.toString() : null;
  }

  // Takes the copy's version of chunk `index` into the result, as the arrow does.
  takeChunk(index) {
    const chunk = this.merge?.chunks[index];
    if (!chunk) return false;
    const { a, b } = this.merge;
    let insert = b.state.sliceDoc(chunk.fromB, Math.max(chunk.fromB, chunk.toB - 1));
    if (chunk.fromB !== chunk.toB && chunk.toA <= a.state.doc.length) insert += b.state.lineBreak;
    a.dispatch({ changes: { from: chunk.fromA, to: Math.min(a.state.doc.length, chunk.toA), insert }, userEvent: 'revert' });
    return true;
  }

  // "完成合并": the result replaces the tab's text as one undo step.
  finish() {
    const job = this.job;
    if (!job || !this.merge) return false;
    if (this.d.docs.activeTab() !== job.tab) {
      this.close();
      return false;
    }
    const text = this.result();
    replaceAsOneStep(this.d.view, text, 'input.merge');
    this.close();
    this.d.onMerged?.(job);
    this.d.flash(job.copy ? '已合并，保存笔记后冲突副本将移到回收站' : '已合并，保存后写入磁盘');
    return true;
  }

  close(focus = true) {
    if (!this.frame) return;
    this.merge?.destroy();
    this.merge = null;
    const wasOpen = !this.frame.root.hidden;
    this.frame.root.hidden = true;
    if (focus && wasOpen) this.d.view.focus();
  }
}
