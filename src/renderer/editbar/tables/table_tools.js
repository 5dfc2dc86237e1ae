// Table operations on the editor view: the named actions of the table menu and the palette,
// the editor's deletion keys, the new-table questions and the right-click that opens the menu.
import { tableAction, tableAtSelection, newTableInsertion, countAnswer } from './table_ops.js';
import { TableMenu } from './table_menu.js';
import { moveToCell } from './table_layout.js';

export class TableTools {
  // deps: view, flash(message), schedulePreview(), isReadOnly(), prompt(message, default)
  // answering the text or null (may answer a Promise), isMac.
  constructor(deps, doc = document) {
    this.d = deps;
    this.view = deps.view;
    this.menu = new TableMenu({ view: deps.view, isMac: deps.isMac, runAction: (act, n) => this.runAction(act, n) }, doc);
  }

  bind() {
    this.menu.bind();
    // A right-click inside a table opens the table menu instead of the system menu. A click
    // outside the selection first moves the cursor there, as a left click would.
    this.view.dom.addEventListener('contextmenu', (e) => {
      if (this.d.isReadOnly?.()) return;
      const pos = this.view.posAtCoords({ x: e.clientX, y: e.clientY });
      const { from, to } = this.view.state.selection.main;
      if (pos !== null && (pos < from || pos > to)) this.view.dispatch({ selection: { anchor: pos } });
      if (!tableAtSelection(this.view.state)) return;
      e.preventDefault();
      this.menu.openAt(e.clientX, e.clientY);
    });
    return this;
  }

  // Runs a named action with the count `n`. Answers whether the table changed (for new-table:
  // a Promise of it).
  runAction(act, n = 1) {
    if (this.d.isReadOnly?.()) return false;
    if (act === 'new-table') return this.newTable();
    const out = tableAction(this.view.state, act, n);
    if (!out) return false;
    if (out.refused) {
      this.d.flash(out.refused);
      return false;
    }
    this.view.dispatch(out.spec);
    this.view.focus();
    this.d.schedulePreview();
    return true;
  }

  // The editor's key binding: inside a table the deletion runs (or is refused) and the key is
  // handled; outside one it is left to other bindings.
  keyCommand(act) {
    if (this.d.isReadOnly?.() || !tableAtSelection(this.view.state)) return false;
    this.runAction(act, 1);
    return true;
  }

  // Tab (Shift+Tab: `backward`) inside a table: the next (previous) cell, a new row after the
  // last. Outside a table, or while an input method composes, the key is left alone.
  moveCell(view, backward) {
    if (this.d.isReadOnly?.() || view.composing) return false;
    const spec = moveToCell(view.state, backward);
    if (!spec) return false;
    view.dispatch(spec);
    if (spec.changes) this.d.schedulePreview();
    return true;
  }

  async newTable() {
    const columns = countAnswer(await this.d.prompt('列数（1-50）', '3'));
    if (columns === null) return false;
    const rows = countAnswer(await this.d.prompt('数据行数（1-50）', '3'));
    if (rows === null) return false;
    if (this.d.isReadOnly?.()) return false;
    this.view.dispatch(newTableInsertion(this.view.state, columns, rows));
    this.view.focus();
    this.d.schedulePreview();
    return true;
  }
}
