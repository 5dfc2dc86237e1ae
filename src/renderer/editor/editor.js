// The single CodeMirror editor of the page: its extension list, the two reconfigurable slots
// (line numbers, syntax highlighting), the Chinese search phrases and the table key hooks.
import { EditorState, Compartment } from '@codemirror/state';
import {
  EditorView,
  keymap,
  lineNumbers,
  highlightActiveLineGutter,
  highlightActiveLine,
  drawSelection,
} from '@codemirror/view';
import { history, defaultKeymap, historyKeymap } from '@codemirror/commands';
import { markdownChunked } from './chunked_markdown.js';
import { inlineClosed } from '../markdown/markdown.js';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { highlightExtension } from '../theme/theme_highlight.js';

export const SEARCH_PHRASES = {
  Find: '查找',
  Replace: '替换',
  next: '下一个',
  previous: '上一个',
  all: '全部',
  'match case': '区分大小写',
  regexp: '正则',
  'by word': '全词',
  replace: '替换',
  'replace all': '全部替换',
  close: '关闭',
  'Go to line': '跳转到行',
  go: '跳转',
  'current match': '当前匹配',
  'on line': '行',
  'replaced match on line $': '已在第 $ 行替换',
  'replaced $ matches': '已替换 $ 处',
};

export const lineNumCompartment = new Compartment();
export const themeCompartment = new Compartment();

// Table deletions bound in the editor's key map. Each answers true when the cursor is inside a
// table (also when the deletion is refused) and false otherwise, so that the key falls through
// to later bindings. The table module installs the real commands with setTableKeyCommands().
const tableKeyCommands = {
  deleteColumns: () => false,
  deleteRows: () => false,
  nextCell: () => false,
  previousCell: () => false,
};

export function setTableKeyCommands(commands) {
  for (const name of Object.keys(tableKeyCommands)) {
    if (commands[name]) tableKeyCommands[name] = commands[name];
  }
}

export function lineNumbersExt(on) {
  return on ? [lineNumbers(), highlightActiveLineGutter()] : [];
}

// A read-only document (a book tab) takes no change at all, typed or dispatched.
export const readOnlyExtension = [
  EditorState.readOnly.of(true),
  EditorView.editable.of(false),
  EditorState.changeFilter.of(() => false),
];

// The extension list in its fixed order. `options` gives the current line-number setting, the
// dark flag of the appearance, the update listener and whether the document is read-only.
export function baseExtensions({ lineNumbers: showNumbers, dark, onUpdate, readOnly = false }) {
  return [
    readOnly ? readOnlyExtension : [],
    lineNumCompartment.of(lineNumbersExt(showNumbers)),
    highlightActiveLine(),
    history(),
    drawSelection(),
    highlightSelectionMatches(),
    // Parsed in chunks, so that a keystroke in a long note (or one long paragraph) does not parse
    // the whole note again.
    markdownChunked({}, { inlineClosed }),
    EditorState.phrases.of(SEARCH_PHRASES),
    themeCompartment.of(highlightExtension(dark)),
    EditorView.lineWrapping,
    keymap.of([
      { key: 'Mod-Alt-Backspace', run: (view) => tableKeyCommands.deleteColumns(view) },
      { key: 'Mod-Alt-Shift-Backspace', run: (view) => tableKeyCommands.deleteRows(view) },
      // Tab and Shift+Tab move between a table's cells; outside a table they do nothing here.
      { key: 'Tab', run: (view) => tableKeyCommands.nextCell(view), shift: (view) => tableKeyCommands.previousCell(view) },
      // Ctrl+I is the italic command of the window-level map, not a widening of the selection.
      ...defaultKeymap.filter((b) => b.key !== 'Mod-i'),
      ...historyKeymap,
      ...searchKeymap,
    ]),
    EditorView.updateListener.of(onUpdate),
  ];
}

// A fresh state with `doc`, built from a fresh extension list; history starts empty and the
// cursor stands at the start.
export function createEditorState(doc, options) {
  return EditorState.create({ doc, extensions: baseExtensions(options) });
}

export function createEditorView(parent, options) {
  return new EditorView({ state: createEditorState('', options), parent });
}

export function setLineNumbersIn(view, on) {
  view.dispatch({ effects: lineNumCompartment.reconfigure(lineNumbersExt(on)) });
}

export function rehighlight(view, dark) {
  view.dispatch({ effects: themeCompartment.reconfigure(highlightExtension(dark)) });
}

// Runs a table key command outside the editor's own key handling (the window-level map uses it
// when the editor does not have the focus).
export function runTableKeyCommand(name, view) {
  return tableKeyCommands[name](view);
}
