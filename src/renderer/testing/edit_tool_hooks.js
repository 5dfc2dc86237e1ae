// The edit-bar and table members of the page's test object `window.__test`.
import { EditorSelection } from '@codemirror/state';
import { tableAtSelection } from '../editbar/tables/table_ops.js';
import { findTableAt } from '../editbar/tables/table_model.js';

const SEPARATOR_LINE = /^[^\n]*\|\s*---/m;

// deps: view, editbar (EditBar), tables (TableTools).
export function installEditToolTestHooks(target, { view, editbar, tables }) {
  const tableHere = () => tableAtSelection(view.state)?.table ?? null;
  // The table at the cursor, else the first table of the document.
  const someTable = () => {
    const here = tableHere();
    if (here) return here;
    const text = view.state.doc.toString();
    const m = SEPARATOR_LINE.exec(text);
    return m ? findTableAt(text, m.index) : null;
  };

  target.openTableMenuAt = (x, y) => tables.menu.openAt(Number(x) || 0, Number(y) || 0);
  target.runTableAction = (act, n) => tables.runAction(String(act), n ?? 1);
  target.getTable = () => {
    const t = tableHere();
    return t ? { rows: t.rows.map((r) => [...r]), cols: t.cols, sepIndex: t.sepIndex } : null;
  };
  target.focusTable = () => {
    const m = SEPARATOR_LINE.exec(view.state.doc.toString());
    if (!m) return false;
    view.dispatch({ selection: { anchor: m.index }, scrollIntoView: true });
    view.focus();
    return true;
  };
  target.selectTableRows = (r1, r2) => {
    const t = someTable();
    if (!t) return false;
    const last = t.rows.length - 1;
    const clamp = (r) => Math.max(0, Math.min(last, Math.trunc(Number(r)) || 0));
    const [a, b] = [clamp(r1), clamp(r2 ?? r1)].sort((x, y) => x - y);
    view.dispatch({ selection: EditorSelection.single(t.lineStarts[a], t.lineEnds[b]), scrollIntoView: true });
    view.focus();
    return true;
  };
  target.editCmd = (cmd) => editbar.run(String(cmd));
  target.setEditBar = (open) => editbar.setOpen(open);
  target.editBarOpen = () => editbar.isOpen();
  return target;
}
