// The status bar's fields and the page title, refreshed from the active tab (its counts follow the
// editor's changes, see app/tab_text.js),
// and the transient status flash.
import { linesLabel, charsLabel, pageTitle, cursorLabel, failureDetail } from '../common/status_text.js';
import { tabCounts } from './tab_text.js';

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
    this.saveColor = null; // as last written (null: not yet)
  }

  // Lines, characters, the save state and the page title for `tab` (null: empty and clean).
  // These run at every keystroke: a field is written only when its text changes, since each
  // write costs the next frame a layout and paint of the bar (and a title, the window's).
  updateStats(tab) {
    const { lines, chars } = tabCounts(tab);
    setText(this.el.lines, linesLabel(lines));
    setText(this.el.words, charsLabel(chars));
    const dirty = !!(tab && tab.dirty);
    setText(this.el.save, dirty ? '未保存' : '已保存');
    const color = dirty ? 'var(--danger)' : '';
    if (this.saveColor !== color) {
      this.el.save.style.color = color;
      this.saveColor = color;
    }
    const title = pageTitle(tab);
    if (this.doc.title !== title) this.doc.title = title;
  }

  // The 1-based line and column of the main selection's head, in UTF-16 units.
  updateCursorPos(state) {
    const head = state.selection.main.head;
    const line = state.doc.lineAt(head);
    setText(this.el.pos, cursorLabel(line.number, head - line.from + 1));
  }

  setFile(text) {
    setText(this.el.file, text);
  }

  // Shows `msg` at once in whatever colour the field has; `restore` runs when it runs out. A
  // failure told in Chinese keeps its original text in the field's tooltip.
  flash(msg, restore) {
    this.el.save.textContent = msg;
    const detail = failureDetail(msg);
    if (detail) this.el.save.title = detail;
    else this.el.save.removeAttribute('title');
    clearTimeout(this.flashTimer);
    this.flashTimer = setTimeout(() => {
      this.flashTimer = null;
      restore();
    }, FLASH_MS);
  }
}

function setText(el, text) {
  if (el.textContent !== text) el.textContent = text;
}
