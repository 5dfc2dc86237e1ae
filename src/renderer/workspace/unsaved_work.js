// Never losing a word: the recovery journal of unsaved tabs (restored at the next start after a
// crash) and the following of changes made on disk, with the status bar's lasting notice that
// both use.
//
// app/app.js use:
//   const unsaved = installUnsavedWork({ docs, view, bridge, panels, flash: flashStatus, test: window.__test });
//   on every document change: unsaved.noteChange();
//   at start-up: unsaved.restore();   when the user quits without saving: await unsaved.discard();
import { StatusNotice } from './status_notice.js';
import { DiskChanges, diskWatch, openDiskVersion } from './disk_changes.js';
import { RecoveryJournal } from '../recovery/recovery_journal.js';
import { journalStore } from '../recovery/journal_store.js';
import { JournalEncoder } from '../recovery/journal_encoder.js';
import { tabText } from './tab_text.js';
import { failureOriginal } from '../common/status_text.js';


export function restoredMessage(count, changed) {
  const base = `已恢复 ${count} 个上次未保存的文档`;
  return changed > 0 ? `${base}，其中 ${changed} 个的文件在磁盘上已更改（磁盘版本已在旁边打开）` : base;
}

// The status bar's text for a failed journal write. The host's failures already begin with
// "恢复记录失败: "; any other failure gets that prefix here, once.
export function journalFailureText(message) {
  const text = String(message);
  return text.startsWith('恢复记录失败') ? text : `恢复记录失败: ${text}`;
}

export function installUnsavedWork({ docs, view, bridge, panels, flash, test = null, doc = document }) {
  const notice = new StatusNotice(doc.getElementById('statusbar'));
  const encoder = new JournalEncoder();
  const store = journalStore(globalThis.window, encoder);
  const journal = new RecoveryJournal({
    store,
    getTabs: () => docs.tabs,
    // An edited tab's text as the editor's document: no string of the whole note is made.
    textOf: tabText,
    onError: (message) => flash(journalFailureText(message)),
  });
  // A tab saved, closed or newly unsaved is written (or its entry removed) without the pause.
  docs.onTabsChanged(() => journal.schedule(null, true));

  const disk = new DiskChanges({
    docs,
    view,
    fs: diskWatch(),
    readFile: (path) => bridge.readFile(path),
    notice,
    flash,
    refreshDir: (dir) => {
      panels.tree?.refreshDir?.(dir);
      panels.history?.folderChanged?.(dir);
    },
    record: (path, text, reason) => panels.history?.record?.(path, text, reason),
    folders: () => {
      const tree = panels.tree;
      if (!tree?.rootPath) return [];
      return [tree.rootPath, ...(tree.expanded instanceof Set ? tree.expanded : [])];
    },
  });
  disk.attach();

  async function restore() {
    const restored = await journal.restore({
      open: (record, dirty) => docs.newTab(record.text, record.name ?? '未命名', record.path, dirty),
      readDisk: async (path) => {
        try {
          return String(await bridge.readFile(path));
        } catch {
          return null;
        }
      },
    });
    if (restored.length === 0) return restored;
    const changed = restored.filter((r) => r.changed && r.disk !== null);
    for (const { tab, disk: text } of changed) {
      openDiskVersion(docs, tab, text);
      docs.activateTab(tab.id);
    }
    notice.show(restoredMessage(restored.length, changed.length), [{ label: '知道了', run() {} }], 'recovery');
    return restored;
  }

  // The user chose to quit without saving: nothing of this run is to come back.
  async function discard() {
    journal.stop();
    await journal.clear().catch((e) => console.error('journal not cleared', failureOriginal(e)));
  }

  if (test) {
    test.recovery = {
      flush: () => journal.flush(),
      keys: async () => (await store.list()).map((e) => e.key).sort(),
      session: () => journal.session,
      notice: () => notice.text(),
      tabs: () => docs.tabs.map((t) => ({ name: t.name, path: t.path, dirty: t.dirty, doc: t.doc })),
      // How many writes the encoder's worker encoded, and whether it was given up.
      encoder: () => ({ answered: encoder.answered, broken: encoder.broken }),
      // For the benchmark: `n` one-character edits at the end of the active tab, with the journal
      // on or off, answering the mean time per edit; and one flush, answering the longest time the
      // page thread was held up meanwhile and the time until the store has it.
      async typeAtEnd(n, journalOn) {
        if (journalOn) journal.resume();
        else journal.stop();
        const start = performance.now();
        for (let i = 0; i < n; i++) view.dispatch({ changes: { from: view.state.doc.length, insert: '字' } });
        const perEdit = (performance.now() - start) / n;
        journal.resume();
        return perEdit;
      },
      async timeFlush() {
        view.dispatch({ changes: { from: view.state.doc.length, insert: '。' } });
        // A beat passed back and forth between two ports runs whenever the thread is free.
        const beat = new MessageChannel();
        const start = performance.now();
        let last = start;
        let longest = 0;
        let beating = true;
        beat.port1.onmessage = () => {
          const now = performance.now();
          longest = Math.max(longest, now - last);
          last = now;
          if (beating) beat.port2.postMessage(0);
        };
        beat.port2.postMessage(0);
        await journal.flush();
        const onDisk = performance.now() - start;
        beating = false;
        await new Promise((resolve) => setTimeout(resolve, 0));
        beat.port1.close();
        return [longest, onDisk];
      },
    };
  }
  return { noteChange: () => journal.schedule(docs.activeTab()?.id ?? null), restore, discard, journal, disk, notice };
}
