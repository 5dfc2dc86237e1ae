// The outline panel as the application uses it: the outline list, rebuilt 250 ms after the
// preview renders (never while a book is the active tab), following the cursor, and jumping the
// editor to a heading.
import { EditorView } from '@codemirror/view';
import { OutlineView } from './outline_view.js';

export const OUTLINE_DELAY_MS = 250;
// A note longer than this is read for its outline only while the outline shows (or when its
// headings are asked for): reading it at every pause would hold up typing in the editor.
export const HIDDEN_OUTLINE_CHARS = 64 * 1024;

// Puts the cursor at `pos` (clamped to the document), focuses the editor and centres that line.
export function jumpEditorTo(view, pos) {
  const at = Math.max(0, Math.min(Number(pos) || 0, view.state.doc.length));
  view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: 'center' }) });
  view.focus();
}

export class OutlinePanel extends OutlineView {
  // deps: view (the editor), activeTab() -> tab or null, countEl.
  constructor(listEl, deps) {
    super(listEl, (pos) => jumpEditorTo(deps.view, pos));
    this.deps = deps;
    this.timer = null;
    this.stale = false; // a long note changed while the outline was hidden
  }

  // Whether the outline's page of the sidebar is the one shown.
  isShown() {
    return !this.el.closest('[hidden]');
  }

  // The headings of the active note, read again first if they may be out of date.
  currentItems() {
    if (this.stale) this.updateNow();
    return this.items;
  }

  cursorLine() {
    const { state } = this.deps.view;
    return state.doc.lineAt(state.selection.main.head).number - 1;
  }

  // Re-reads the active document at once and rewrites the count.
  updateNow() {
    this.stale = false;
    const tab = this.deps.activeTab();
    if (tab?.epub) return;
    this.update(tab ? this.deps.view.state.doc.toString() : '');
    if (this.deps.countEl) this.deps.countEl.textContent = `${this.items.length} 个标题`;
  }

  // After every preview render, and when the outline tab is chosen: rebuilds once things settle.
  // A book tab's contents are drawn here by the reader, so nothing is rebuilt while one is active.
  refresh() {
    clearTimeout(this.timer);
    if (!this.isShown() && this.deps.view.state.doc.length > HIDDEN_OUTLINE_CHARS) {
      this.timer = null;
      this.stale = true;
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.deps.activeTab()?.epub) return;
      this.updateNow();
      this.syncToLine(this.cursorLine());
    }, OUTLINE_DELAY_MS);
  }

  rebuild() {
    this.refresh();
  }

  setActiveLine(line) {
    if (this.deps.activeTab()?.epub) return;
    this.syncToLine(line);
  }
}
