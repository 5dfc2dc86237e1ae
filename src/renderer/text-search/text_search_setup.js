// Wires the files panel's full-text mode: the host's search_text and its result events, opening
// a result at its match, and the test members that drive it.
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { FullTextSearch } from './text_search_panel.js';

// Selects [from, to) of line `lineNo` (UTF-16 offsets in the line), clamped to the document,
// and centres it once the tab's own scroll restoring has run.
function selectInLine(view, lineNo, from, to) {
  const doc = view.state.doc;
  const line = doc.line(Math.min(Math.max(1, Number(lineNo) || 1), doc.lines));
  const a = Math.min(line.from + Math.max(0, Number(from) || 0), line.to);
  const b = Math.min(line.from + Math.max(0, Number(to) || 0), line.to);
  view.dispatch({ selection: EditorSelection.single(a, Math.max(a, b)) });
  view.focus();
  requestAnimationFrame(() => {
    view.dispatch({ effects: EditorView.scrollIntoView(a, { y: 'center' }) });
  });
}

// deps: bridge, docs, view, tree (FileTree), nameSearch (FileNameSearch), flashStatus,
// testTarget (optional).
export function installFullTextSearch({ bridge, docs, view, tree, nameSearch, flashStatus, testTarget }) {
  const $ = (id) => document.getElementById(id);
  const panel = new FullTextSearch(
    {
      toggle: $('search-fulltext'),
      options: $('fulltext-options'),
      caseBox: $('ft-case'),
      wordBox: $('ft-word'),
      regexBox: $('ft-regex'),
      results: $('fulltext-results'),
      tree: $('filetree'),
      count: $('search-count'),
    },
    {
      searchText: (root, query, options, id) => bridge.searchText(root, query, options, id),
      onTextSearch: (handler) => bridge.onTextSearch(handler),
      rootPath: () => tree.rootPath,
      flashStatus,
      openAt: async (path, line, from, to) => {
        const tab = await docs.openFileByPath(path);
        if (tab && !tab.epub) selectInLine(view, line, from, to);
      },
      onModeChange: (active) => {
        $('search-prev').hidden = active;
        $('search-next').hidden = active;
        // The box now searches the other way: run what it says at once.
        nameSearch.runNow();
      },
    },
  );
  nameSearch.fullText = panel;
  // A new notes folder is searched again at once while the mode is on.
  const setRoot = tree.setRoot.bind(tree);
  tree.setRoot = async (path) => {
    const drawn = await setRoot(path);
    if (panel.active) await nameSearch.runNow();
    return drawn;
  };

  if (testTarget) {
    // Full-text search as a user runs it: mode on, options set, the query typed; answers the
    // state once the search has finished.
    testTarget.fullTextSearch = async (query, options = {}) => {
      if (!panel.active) panel.setActive(true);
      panel.els.caseBox.checked = !!options.case_sensitive;
      panel.els.wordBox.checked = !!options.whole_word;
      panel.els.regexBox.checked = !!options.regex;
      $('tree-search').value = String(query);
      await nameSearch.runNow();
      await panel.drawn();
      return panel.state();
    };
    testTarget.fullTextState = () => panel.state();
    // Shows a notes folder in the files panel, as the folder dialog would.
    testTarget.setNotesFolder = (path) => tree.setRoot(String(path));
    // The editor's selection: 1-based line and column of its head, and its range.
    testTarget.getCursor = () => {
      const sel = view.state.selection.main;
      const line = view.state.doc.lineAt(sel.head);
      return {
        line: line.number,
        column: sel.head - line.from,
        from: sel.from,
        to: sel.to,
        selected: view.state.sliceDoc(sel.from, sel.to),
        path: docs.activeTab()?.path ?? null,
      };
    };
  }
  return panel;
}
