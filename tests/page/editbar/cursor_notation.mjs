// Cursor notation for editor-state tests: "‸" marks the cursor, "«" and "»" a selection (anchor
// at «, head at »). The markers are not characters Markdown uses, so table pipes stay literal.
import { EditorState, EditorSelection } from '@codemirror/state';
import { history } from '@codemirror/commands';

export function stateOf(marked, extensions = [history()]) {
  const doc = marked.replace(/[‸«»]/g, '');
  const strip = (i) => marked.slice(0, i).replace(/[‸«»]/g, '').length;
  const caret = marked.indexOf('‸');
  const open = marked.indexOf('«');
  const selection =
    open >= 0
      ? EditorSelection.single(strip(open), strip(marked.indexOf('»')))
      : EditorSelection.cursor(caret >= 0 ? strip(caret) : 0);
  return EditorState.create({ doc, selection, extensions });
}

export function show(state) {
  const { anchor, head } = state.selection.main;
  const doc = state.doc.toString();
  if (anchor === head) return doc.slice(0, head) + '‸' + doc.slice(head);
  const [a, b] = anchor < head ? [anchor, head] : [head, anchor];
  return doc.slice(0, a) + '«' + doc.slice(a, b) + '»' + doc.slice(b);
}

// Applies a command answering a transaction spec (or null: nothing happens).
export function apply(state, command) {
  const spec = command(state);
  return spec ? state.update(spec).state : state;
}
