// Wiring of the editing tools into the application: the edit bar, the table operations and
// their keys, and the edit actions of the window-level keyboard map.
import { setTableKeyCommands } from '../editor/editor.js';
import { EditBar } from './editbar.js';
import { TableTools } from './tables/table_tools.js';

// deps: view, layout (setEditBar, editBarOpen), actions (the keyboard map's; `edit` and `table`
// are added, `print` is read when the print button is pressed), panels (gets `editbar`),
// flash(message), schedulePreview(), isReadOnly(), isMac.
export function installEditTools(deps) {
  const { view, layout, actions, panels } = deps;
  const editbar = new EditBar({
    view,
    print: () => actions.print?.(),
    isReadOnly: deps.isReadOnly,
    flash: deps.flash,
    setOpen: (open) => layout.setEditBar(open),
    isOpen: () => layout.editBarOpen(),
  }).bind();
  const tables = new TableTools({
    view,
    flash: deps.flash,
    schedulePreview: deps.schedulePreview,
    isReadOnly: deps.isReadOnly,
    isMac: deps.isMac,
    prompt: (message, value) => window.prompt(message, value),
  }).bind();
  setTableKeyCommands({
    deleteColumns: () => tables.keyCommand('del-cols'),
    deleteRows: () => tables.keyCommand('del-rows'),
    nextCell: (view) => tables.moveCell(view, false),
    previousCell: (view) => tables.moveCell(view, true),
  });
  actions.edit = (id) => editbar.run(id);
  actions.table = (act, n) => tables.runAction(act, n);
  panels.editbar = editbar;
  return { editbar, tables };
}
