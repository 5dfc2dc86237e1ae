// The status bar's fields and the page title, refreshed from the active tab (its counts follow the
// editor's changes, see app/tab_text.js),
// and the transient status flash.
import { linesLabel, charsLabel, pageTitle, cursorLabel } from './status_text.js';
import { tabCounts } from './app/tab_text.js';

export const FLASH_MS = 1800;

export class StatusBar {
  constructor(doc = document) {
    this.doc = doc;
    this.el = {
      file: doc.getElementById('stat-file'),
      pos: doc.getElementById('stat-pos'),
      lines: doc.getElementById('stat-lines'),
      words: doc.getElementById('stat-words'),
      save: doc.getElementById('stat-save'),
    };
    this.flashTimer = null;
  }

  // Lines, characters, the save state and the page title for `tab` (null: empty and clean).
  updateStats(tab) {
    const { lines, chars } = tabCounts(tab);
    this.el.lines.textContent = linesLabel(lines);
    this.el.words.textContent = charsLabel(chars);
    const dirty = !!(tab && tab.dirty);
    this.el.save.textContent = dirty ? '未保存' : '已保存';
    this.el.save.style.color = dirty ? 'var(--danger)' : '';
    this.doc.title = pageTitle(tab);
  }

  // The 1-based line and column of the main selection's head, in UTF-16 units.
  updateCursorPos(state) {
    const head = state.selection.main.head;
    const line = state.doc.lineAt(head);
    this.el.pos.textContent = cursorLabel(line.number, head - line.from + 1);
  }

  setFile(text) {
    this.el.file.textContent = text;
  }

  // Shows `msg` at once in whatever colour the field has; `restore` runs when it runs out.
  flash(msg, restore) {
    this.el.save.textContent = msg;
    clearTimeout(this.flashTimer);
    this.flashTimer = setTimeout(() => {
      this.flashTimer = null;
      restore();
    }, FLASH_MS);
  }
}
