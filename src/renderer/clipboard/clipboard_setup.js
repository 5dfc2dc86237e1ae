// Builds the clipboard panel on the page: the panel on `clip-list`, its controls, the editor
// insertion, and the command that adds the editor's selection to the history.
import { ClipboardPanel } from './clipboard_panel.js';
import { ClipboardStore } from './clipboard_store.js';
import { wireClipboardControls } from './clipboard_controls.js';

// A capture is written this long after it happened at the latest, when the page is idle earlier.
export const WRITE_DELAY_MS = 2000;
const STORE_UNREADABLE = '剪贴板历史无法读取，原内容已备份，现从空白开始';
const STORE_UNREADABLE_KEPT = '剪贴板历史无法读取，原内容保持不动，本次运行的新记录不会保存';

// Runs `write` when the page has a quiet moment, so that serialising the whole history never
// lands between two key presses.
function idleWriter(win) {
  return (write) => {
    if (typeof win.requestIdleCallback === 'function') win.requestIdleCallback(write, { timeout: WRITE_DELAY_MS });
    else win.setTimeout(write, WRITE_DELAY_MS);
  };
}

function localStore(win) {
  try {
    return win.localStorage;
  } catch {
    return null;
  }
}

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
  const win = doc.defaultView;
  const store = new ClipboardStore({
    storage: localStore(win),
    deferWrite: idleWriter(win),
    onWrite: () => panel.afterWrite(),
  });
  // A capture still waiting is written before the page goes away.
  win.addEventListener('pagehide', () => store.flush());
  win.addEventListener('beforeunload', () => store.flush());
  if (store.loadProblem) {
    const message = store.writable ? STORE_UNREADABLE : STORE_UNREADABLE_KEPT;
    console.warn(message);
    // Said once start-up has drawn the status bar, which would otherwise write over it.
    setTimeout(() => flash(message), 0);
  }
  const panel = new ClipboardPanel(doc.getElementById('clip-list'), doc.getElementById('clip-stats'), {
    insert: (text) => {
      if (insertIntoEditor(view, docs, text)) flash('已插入剪贴内容');
    },
    toast: flash,
    readClipboard: () => bridge.readClipboard(),
    writeClipboard: (text) => bridge.writeClipboard(text),
  }, store);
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
