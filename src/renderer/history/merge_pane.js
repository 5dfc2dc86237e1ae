// Two texts side by side with their changed chunks marked (CodeMirror's merge view), shared by the
// version history and the conflict merge. Each side is an editor of its own; `onChange(side, tr)`
// hears every transaction that changed a side's text.
import { EditorState } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';
import { history, historyKeymap, defaultKeymap } from '@codemirror/commands';
import { MergeView } from '@codemirror/merge';

// Long stretches of equal lines fold away, so a large note shows its changes at once.
const COLLAPSE = { margin: 3, minSize: 8 };

const PHRASES = {
  'Revert this chunk': '采用此段',
  '$ unchanged lines': '$ 行未改动',
};

function sideExtensions({ editable, dark, label, onChange }) {
  return [
    EditorView.lineWrapping,
    EditorState.phrases.of(PHRASES),
    EditorView.theme({}, { dark }),
    EditorView.contentAttributes.of({ 'aria-label': label }),
    editable ? [history(), keymap.of([...historyKeymap, ...defaultKeymap])] : [EditorState.readOnly.of(true), EditorView.editable.of(false)],
    EditorView.updateListener.of((update) => {
      if (!update.docChanged) return;
      for (const tr of update.transactions) if (tr.docChanged) onChange(tr);
    }),
  ];
}

// parent: element to fill; a, b: { text, editable, label }; revert: "a-to-b" | "b-to-a" (the
// arrows between the sides copy a chunk that way); dark: the page's appearance.
export function createMergePane({ parent, a, b, revert, dark, onChange = () => {} }) {
  parent.replaceChildren();
  return new MergeView({
    parent,
    a: { doc: a.text, extensions: sideExtensions({ ...a, dark, onChange: (tr) => onChange('a', tr) }) },
    b: { doc: b.text, extensions: sideExtensions({ ...b, dark, onChange: (tr) => onChange('b', tr) }) },
    revertControls: revert,
    highlightChanges: true,
    gutter: true,
    collapseUnchanged: COLLAPSE,
  });
}

// Whether a transaction came from the merge view's arrows.
export const isChunkCopy = (tr) => tr.isUserEvent('revert');
