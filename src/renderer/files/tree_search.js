// The files panel's search box: searches the tree by file name a moment after typing stops,
// steps through the results with Enter / Shift+Enter and the two arrow buttons, and unfolds the
// tree to the current result after a forward step. Owns the box and its buttons only.
import { isComposingKey } from '../common/ime.js';

export const SEARCH_DELAY_MS = 220;

export class FileNameSearch {
  // els: { input, prev, next }; tree: FileTree.
  constructor(els, tree) {
    this.els = els;
    this.tree = tree;
    this.timer = null;
    // The full-text mode, when installed: while it is on, the box searches note contents.
    this.fullText = null;
    // Letters still being composed by an input method are not a query yet.
    els.input.addEventListener('input', (e) => {
      if (!e.isComposing) this.schedule();
    });
    els.input.addEventListener('compositionend', () => this.schedule());
    els.input.addEventListener('keydown', (e) => this.onKey(e));
    els.prev.addEventListener('click', () => this.stepBack());
    els.next.addEventListener('click', () => this.stepForward());
  }

  schedule() {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.runNow(), SEARCH_DELAY_MS);
  }

  runNow() {
    clearTimeout(this.timer);
    this.timer = null;
    if (this.fullText?.active) return this.fullText.search(this.els.input.value);
    return this.tree.search(this.els.input.value);
  }

  // A search still waiting for its delay runs first, so a step acts on what the box says.
  async settle() {
    if (this.timer !== null) await this.runNow();
  }

  async stepForward() {
    if (this.fullText?.active) return this.runNow();
    const pending = this.timer !== null;
    await this.settle();
    // A search that just ran already shows its first result.
    if (!pending) await this.tree.step(1);
    const hit = this.tree.currentMatch();
    if (hit) await this.tree.revealPath(hit.path);
  }

  async stepBack() {
    if (this.fullText?.active) return this.runNow();
    await this.settle();
    await this.tree.step(-1);
  }

  clear() {
    this.els.input.value = '';
    return this.runNow();
  }

  onKey(e) {
    if (isComposingKey(e)) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      if (e.shiftKey) this.stepBack();
      else this.stepForward();
    } else if (e.key === 'Escape') {
      this.clear();
    }
  }
}
