// The test object `window.__test`: thin handles on the page's operations for automated checks,
// and the self-test report.
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { failureText } from '../common/status_text.js';

const REPORT_PROBE_DOC = '# 自检\n\n| A | B |\n| --- | --- |\n| 1 | 2 |\n\n==高亮==\n';
const PROBE_FILE = 'dbe-ipc-probe.txt';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function box(id) {
  const el = document.getElementById(id);
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return { w: Math.round(r.width), h: Math.round(r.height) };
}

export function probePath(reportPath) {
  const cut = Math.max(reportPath.lastIndexOf('\\'), reportPath.lastIndexOf('/'));
  return reportPath.slice(0, cut + 1) + PROBE_FILE;
}

// deps: view, docs, layout, bridge, renderPreviewNow, openSettings, getSettings, setLineNumbers,
// flashStatus. The theme, mode and rendering members come from installRenderTestHooks.
export function installTestApi(target, deps) {
  const { view, docs, layout, bridge } = deps;

  // (The editor's update marks the tab edited and keeps its new text.)
  const setDoc = (text) => {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: String(text) } });
  };

  const jumpTo = (pos) => {
    const at = Math.max(0, Math.min(Number(pos) || 0, view.state.doc.length));
    view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: 'center' }) });
    view.focus();
  };

  async function selfReport(path) {
    const preview = document.getElementById('preview');
    const editbar = document.getElementById('editbar');
    const text = (id) => document.getElementById(id)?.textContent ?? '';
    const report = {
      ok: true,
      title: document.title,
      inHost: bridge.inHost,
      theme: document.body.dataset.theme,
      mode: document.body.dataset.mode,
      layout: {
        topbar: box('topbar'),
        tabbar: box('tabbar'),
        sidebar: box('sidebar'),
        editor: box('editor-pane'),
        preview: box('preview-pane'),
        status: box('statusbar'),
      },
      treeRows: document.querySelectorAll('#filetree .tree-row').length,
      treeNames: [...document.querySelectorAll('#filetree .tree-name')].map((n) => n.textContent.trim()),
      tabs: document.querySelectorAll('#tabs .tab').length,
      previewLen: preview ? preview.innerHTML.length : -1,
      statLines: text('stat-lines'),
      statWords: text('stat-words'),
      cssApplied: getComputedStyle(document.body).backgroundColor,
      editbar: null,
      ua: navigator.userAgent,
    };
    if (editbar) {
      const r = editbar.getBoundingClientRect();
      const buttons = [...editbar.querySelectorAll('.eb-btn')];
      report.editbar = {
        w: Math.round(r.width),
        h: Math.round(r.height),
        rightEdge: Math.round(r.right),
        open: document.body.dataset.editbar === 'open',
        buttons: buttons.length,
        cmds: buttons.map((b) => b.dataset.cmd),
      };
    }
    try {
      const listed = await bridge.listDir(bridge.inHost ? '/' : 'C:\\');
      report.ipcListDir = Array.isArray(listed) ? listed.length : 'not-array';
    } catch (e) {
      report.ipcListDir = `ERR:${failureText(e)}`;
    }
    try {
      const probe = probePath(String(path));
      const written = `probe-${Date.now()}`;
      await bridge.writeFile(probe, written);
      const back = await bridge.readFile(probe);
      report.ipcRoundTrip = String(back).startsWith('probe-') ? 'OK' : 'MISMATCH';
    } catch (e) {
      report.ipcRoundTrip = `ERR:${failureText(e)}`;
    }
    try {
      setDoc(REPORT_PROBE_DOC);
      await sleep(800);
      const count = (sel) => (preview ? preview.querySelectorAll(sel).length : 0);
      report.render = { h1: count('h1'), table: count('table'), mark: count('mark') };
    } catch (e) {
      report.render = `ERR:${failureText(e)}`;
    }
    report.timestamp = new Date().toISOString();
    try {
      await bridge.writeFile(String(path), JSON.stringify(report, null, 2));
    } catch (e) {
      document.title = `SELFTEST_FAIL ${failureText(e)}`;
    }
    return report;
  }

  target.__test = {
    setDoc,
    setText: setDoc,
    getDoc: () => view.state.doc.toString(),
    renderPreviewNow: () => deps.renderPreviewNow(),
    getTabs: () => docs.tabs.map((t) => ({ name: t.name, dirty: t.dirty })),
    openFileByPath: (path) => docs.openFileByPath(path).then((tab) => !!tab),
    // The host's reads as the page makes them: a note's text, a file's bytes as SHA-256 hex.
    readNote: (path) => bridge.readFile(String(path)),
    async readBinaryDigest(path) {
      const digest = await crypto.subtle.digest('SHA-256', await bridge.readBinary(String(path)));
      return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
    },
    openSettings: () => deps.openSettings(),
    setEditBar: (open) => layout.setEditBar(open),
    editBarOpen: () => layout.editBarOpen(),
    showSidebarTab: (name) => {
      const button = document.querySelector(`.sb-tab[data-sbtab="${CSS.escape(String(name))}"]`);
      if (button) button.click();
    },
    jumpTo,
    selectText: (needle) => {
      const at = view.state.doc.toString().indexOf(String(needle));
      if (at < 0 || !needle) return false;
      view.dispatch({ selection: EditorSelection.single(at, at + String(needle).length), scrollIntoView: true });
      view.focus();
      return true;
    },
    cursorToEnd: () => {
      const end = view.state.doc.length;
      view.dispatch({ selection: { anchor: end }, scrollIntoView: true });
      view.focus();
    },
    selfReport,
  };
}
