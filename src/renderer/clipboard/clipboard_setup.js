// Builds the clipboard panel on the page: the panel on `clip-list`, its controls, the editor
// insertion, and the command that adds the editor's selection to the history.
import { ClipboardPanel } from './clipboard_panel.js';
import { wireClipboardControls } from './clipboard_controls.js';

// Replaces the editor's main selection with `text` and puts the cursor after it. A read-only
// tab (a book) takes nothing.
function insertIntoEditor(view, docs, text) {
  if (docs.activeTab()?.epub) return false;
  const { from, to } = view.state.selection.main;
  view.dispatch({
    changes: { from, to, insert: text },
    selection: { anchor: from + text.length },
    scrollIntoView: true,
    userEvent: 'input.paste',
  });
  view.focus();
  return true;
}

// deps: doc, view, docs, bridge, flash(msg), confirm(msg) -> Promise<bool>, getSettings(),
// persist().
export function createClipboardPanel(deps) {
  const { doc, view, docs, bridge, flash } = deps;
  const panel = new ClipboardPanel(doc.getElementById('clip-list'), doc.getElementById('clip-stats'), {
    insert: (text) => {
      if (insertIntoEditor(view, docs, text)) flash('已插入剪贴内容');
    },
    toast: flash,
    readClipboard: () => bridge.readClipboard(),
    writeClipboard: (text) => bridge.writeClipboard(text),
  });
  wireClipboardControls(doc, { panel, ...deps });
  return panel;
}

// The command "插入选中文本到剪贴板历史".
export function addSelectionToClipboard(view, panel, flash) {
  const { from, to } = view.state.selection.main;
  if (panel.addFromEditor(view.state.sliceDoc(from, to))) flash('已加入剪贴板历史');
  else flash('请先选中文本');
}

// Starts capture at page start, unless the stored settings say it is paused.
export function startClipboardCapture(doc, panel, settings) {
  const paused = settings.clipboardPaused === true;
  doc.getElementById('clip-pause').checked = paused;
  panel.paused = paused;
  panel.render();
  panel.start();
}
