// The edit bar (`editbar`): its buttons run edit commands on the editor, and its collapse
// button, the floating button and the top-bar toggle close, open and flip it.
import { createCommands } from './edit_command_set.js';

export class EditBar {
  // deps: view, print(), isReadOnly(), flash(text), setOpen(open) (writes the body attribute, the floating
  // button, the toggle's state, re-measures the editor and stores the setting), isOpen().
  constructor(deps, doc = document) {
    this.d = deps;
    this.doc = doc;
    this.root = doc.getElementById('editbar');
    this.commands = createCommands(deps.view, { print: deps.print, isReadOnly: deps.isReadOnly, flash: deps.flash });
  }

  bind() {
    // A press on a button must not take the focus: the editor keeps its selection.
    this.root.addEventListener('mousedown', (e) => {
      if (e.target.closest('.eb-btn')) e.preventDefault();
    });
    this.root.addEventListener('click', (e) => {
      const button = e.target.closest('.eb-btn');
      if (button && this.root.contains(button)) this.run(button.dataset.cmd);
    });
    const on = (id, run) => this.doc.getElementById(id)?.addEventListener('click', run);
    on('editbar-collapse', () => this.setOpen(false));
    on('editbar-fab', () => this.setOpen(true));
    on('btn-editbar', () => this.toggle());
    return this;
  }

  run(id) {
    return this.commands.run(id);
  }

  setOpen(open) {
    this.d.setOpen(!!open);
  }

  isOpen() {
    return this.d.isOpen();
  }

  toggle() {
    this.setOpen(!this.isOpen());
  }
}
