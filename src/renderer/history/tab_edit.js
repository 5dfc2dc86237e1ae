// Changes the history feature makes to the tab's editor: each is one transaction kept apart in
// the undo history, so one undo takes back exactly that change.
import { isolateHistory } from '@codemirror/commands';

// Applies `changes` (a ChangeSet or change spec of the editor's current text) as one undo step.
export function applyAsOneStep(view, changes, userEvent) {
  view.dispatch({ changes, annotations: isolateHistory.of('full'), userEvent });
}

// Replaces the editor's whole text as one undo step; nothing when the text is already that.
export function replaceAsOneStep(view, text, userEvent) {
  if (view.state.doc.toString() === text) return false;
  applyAsOneStep(view, { from: 0, to: view.state.doc.length, insert: text }, userEvent);
  return true;
}
