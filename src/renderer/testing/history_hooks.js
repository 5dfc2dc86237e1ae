// The local-history and conflict members of the page's test object: `window.__test.history`.
//
// app/app.js use: installHistoryTestHooks(window.__test, panels.history, { docs });

export function installHistoryTestHooks(target, history, { docs }) {
  if (!target || !history) return;
  const { client, history: panel, merge, deleted, watch } = history;

  // Opens the note when no tab holds it yet, and makes its tab the active one.
  const activate = async (path) => {
    const tab = await docs.openFileByPath(path);
    if (!tab) throw new Error(`cannot open ${path}`);
    return tab;
  };

  target.history = {
    // [{ id, time, bytes, reason }] newest first, as the host keeps them.
    versions: (path) => client.versions(path),
    // Opens "版本历史" for the note; settles once its versions are listed (and the newest shown).
    async show(path) {
      await activate(path);
      await panel.open();
      return panel.versions.map((v) => v.id);
    },
    // What the history panel shows: open, the listed ids, the chosen one, the state line.
    panel: () => ({
      open: panel.isOpen(),
      ids: panel.versions.map((v) => v.id),
      labels: [...document.querySelectorAll('#history-list .history-item')].map((li) => li.textContent),
      selected: panel.selected?.id ?? null,
      state: panel.state && !panel.state.hidden ? panel.state.textContent : '',
      chunks: panel.merge ? panel.merge.chunks.length : 0,
    }),
    // Shows version `index` of the list beside the current text.
    select: (index) => panel.select(Number(index)),
    // "恢复此版本".
    restore: () => panel.restore(),
    // [{ note, copy, kind }] of the open folder (copy null for git's markers).
    conflicts: () => watch.conflicts(),
    // Opens the merge of a note with its copy (null: git's markers in the note).
    merge: (note, copy = null) => history.openMerge({ note, copy }),
    mergeState: () => ({
      open: merge.isOpen(),
      chunks: merge.merge ? merge.merge.chunks.length : 0,
      result: merge.result(),
    }),
    // The arrow of chunk `index`: takes the copy's side into the result.
    takeChunk: (index) => merge.takeChunk(Number(index)),
    // "完成合并".
    finishMerge: () => merge.finish(),
    // The status bar's conflict word ('' when none is shown), after looking again.
    async conflictStatus() {
      await watch.check();
      return watch.statusText();
    },
    // "最近删除的笔记": opens the list; answers its paths.
    async deleted() {
      await deleted.open();
      return deleted.entries.map((e) => e.path);
    },
    restoreDeleted: (index) => deleted.restore(Number(index)),
    deletedState: () => (deleted.state && !deleted.state.hidden ? deleted.state.textContent : ''),
    // A stand-in host for the browser lane: { inHost: true, history(name, args) }.
    useHost: (bridge) => client.setBridge(bridge),
  };
}
