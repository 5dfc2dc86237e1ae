// Local history and sync conflicts wired to the page: the version history panel, the recently
// deleted notes, the conflict merge, the status bar's conflict word, the tree's conflict marks,
// the tab menu, the history budget and the host's report of a failed history write.
//
// app/app.js use (after the sidebar panels exist):
//   panels.history = installHistory({ bridge, docs, view, panels, actions, getSettings, isDark,
//     flash: flashStatus, notice: () => unsaved?.notice });
import { baseName, failureOriginal } from '../common/status_text.js';
import { HistoryClient } from './history_client.js';
import { HistoryPanel } from './history_panel.js';
import { MergePanel } from './merge_panel.js';
import { DeletedPanel } from './deleted_panel.js';
import { ConflictWatch } from './conflict_watch.js';
import { TabMenu } from './tab_menu.js';
import { parseConflictName } from './conflict_names.js';
import { splitConflictMarkers } from './conflict_markers.js';

export function installHistory({ bridge, docs, view, panels, actions, getSettings, isDark, flash, notice, doc = document }) {
  const client = new HistoryClient(bridge);
  const tree = () => panels.tree;
  const relist = (folder) => tree()?.relist?.(folder) ?? Promise.resolve();

  const history = new HistoryPanel({ client, view, docs, isDark, flash, doc });
  const deleted = new DeletedPanel({
    client,
    root: () => tree()?.rootPath ?? null,
    relist,
    open: (path) => docs.openFileByPath(path),
    flash,
    doc,
  });
  let watch = null;
  const merge = new MergePanel({ view, docs, isDark, flash, doc, onMerged: (job) => watch?.merged(job) });

  // Opens the merge of `note` (opened in a tab if needed) with its copy, or with the other side
  // of its git markers when `copy` is null. Answers whether the merge view opened.
  async function openMerge({ note, copy = null }) {
    const tab = await docs.openFileByPath(note);
    if (!tab || docs.activeTab() !== tab) return false;
    if (copy) {
      let theirs;
      try {
        theirs = String(await bridge.readFile(copy));
      } catch (e) {
        flash(`读取冲突副本失败：${failureOriginal(e)}`);
        return false;
      }
      const kind = parseConflictName(baseName(copy))?.kind ?? 'syncthing';
      merge.open({ tab, ours: tab.doc, theirs, copy, kind });
      return true;
    }
    const sides = splitConflictMarkers(tab.doc);
    if (!sides) {
      flash('此笔记中没有完整的 Git 冲突标记');
      return false;
    }
    merge.open({ tab, ours: sides.ours, theirs: sides.theirs, copy: null, kind: 'git' });
    return true;
  }

  watch = new ConflictWatch({
    listDir: (folder) => bridge.listDir(folder),
    searchFiles: (root, query, limit) => bridge.searchFiles(root, query, limit),
    trashEntry: (path) => bridge.trashEntry(path),
    docs,
    root: () => tree()?.rootPath ?? null,
    relist,
    openMerge,
    flash,
    doc,
  });

  // The tree marks notes that have conflict copies, and the copies.
  if (tree()) {
    tree().d.noteMark = (entry, folderNotes) => watch.noteMark(entry, folderNotes);
    tree().paint?.(true);
  }

  new TabMenu(doc.getElementById('tabs'), {
    activate: (id) => docs.activateTab(id),
    items: [{ label: '版本历史', run: () => history.open() }],
  });

  // A failed history write is told once; saves go on regardless.
  let toldFailure = false;
  bridge.onHistoryFailed?.((payload) => {
    if (toldFailure) return;
    toldFailure = true;
    const message = String(payload?.message ?? payload ?? '版本历史失败');
    console.error(message);
    const board = notice?.();
    if (board) board.show(message, [{ label: '知道了', run() {} }], 'history-failed');
    else flash(message);
  });

  function sendBudget() {
    if (!client.available) return Promise.resolve(null);
    const s = getSettings();
    return client.setBudget(s.historyDays, s.historyMegabytes).catch((e) => {
      console.error('history budget not set', failureOriginal(e));
      return null;
    });
  }
  sendBudget();

  Object.assign(actions, {
    showHistory: () => history.open(),
    showDeletedNotes: () => deleted.open(),
    mergeConflict: () => {
      if (watch.found) return watch.mergeActive();
      flash('当前笔记没有同步冲突');
      return null;
    },
  });

  return {
    client,
    history,
    deleted,
    merge,
    watch,
    openMerge,
    sendBudget,
    // A version of a note as the page last knew it from disk, before an outside change or
    // deletion. Failures are logged; nothing waits for them.
    record(path, content, reason) {
      if (!client.available || typeof path !== 'string' || typeof content !== 'string') return;
      client.record(path, content, reason).catch((e) => console.error('history record failed', failureOriginal(e)));
    },
    folderChanged: (folder) => watch.folderChanged(folder),
  };
}
