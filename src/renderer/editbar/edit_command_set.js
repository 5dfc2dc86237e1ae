// The edit-bar command set on the editor view: the pure text commands plus history, search and
// the print hook, run by id from the bar's buttons, the keyboard map and the command palette.
import { undo, redo } from '@codemirror/commands';
import { openSearchPanel } from '@codemirror/search';
import { TEXT_COMMANDS, inlineRefusal } from './edit_commands.js';

// hooks: print() opens the print panel; isReadOnly() is true while the active tab can't be
// edited (a book), and then every command does nothing; flash(text) shows why an inline command
// did nothing inside code.
export function createCommands(view, hooks = {}) {
  const others = {
    undo: () => undo(view),
    redo: () => redo(view),
    find: () => openSearchPanel(view),
    print: () => {
      hooks.print?.();
      return true;
    },
  };
  const has = (id) => Object.hasOwn(TEXT_COMMANDS, id) || Object.hasOwn(others, id);

  function run(id) {
    if (!has(id) || hooks.isReadOnly?.()) return false;
    let answer;
    if (Object.hasOwn(others, id)) {
      answer = others[id]();
    } else if (inlineRefusal(view.state, id)) {
      hooks.flash?.(inlineRefusal(view.state, id));
      answer = false;
    } else {
      const spec = TEXT_COMMANDS[id](view.state);
      if (spec) view.dispatch(spec);
      answer = !!spec;
    }
    // The print panel takes the focus for itself.
    if (id !== 'print') view.focus();
    return answer;
  }

  return { run, has, ids: () => [...Object.keys(TEXT_COMMANDS), ...Object.keys(others)] };
}
