// The clipboard members of the page's test object: `window.__test.clip`.

// Entries are addressed by their index in the shown list.
export function installClipboardTestHooks(target, panel, doc = document) {
  // Pausing goes through the panel's switch, as a user would, so the setting is kept too.
  const setPaused = (paused) => {
    const box = doc.getElementById('clip-pause');
    if (!box) return panel.setPaused(paused);
    box.checked = paused;
    box.dispatchEvent(new doc.defaultView.Event('change'));
    return undefined;
  };
  const idAt = (i) => panel.visible()[i]?.id;
  const byIndex = (run) => (i) => {
    const id = idAt(i);
    if (id == null) return false;
    run(id);
    return true;
  };
  target.clip = {
    add: (text) => panel.add(String(text), 'test'),
    addMany: (texts) => {
      panel.store.addMany(texts.map(String), 'test');
      panel.afterChange();
    },
    list: () => panel.visible().map((e) => ({ id: e.id, text: e.text.slice(0, 40) })),
    stats: () => panel.stats(),
    // Writes a capture that is waiting for a quiet moment.
    flush: () => panel.store.flush(),
    remove: byIndex((id) => panel.remove(id)),
    removeMany: (indexes) => panel.removeMany(indexes.map(idAt).filter((id) => id != null)),
    restore: byIndex((id) => panel.restore(id)),
    purge: byIndex((id) => panel.purge(id)),
    emptyTrash: () => panel.emptyTrash(),
    clearHistory: () => {
      panel.clearHistory();
      panel.emptyTrash();
    },
    setTab: (tab) => panel.setTab(tab),
    render: () => panel.render(),
    pause: () => setPaused(true),
    resume: () => setPaused(false),
    // Polling runs (after a resume: once the clipboard as it was has been taken as the start).
    capturing: () => panel.timer !== null,
    // How many reads of the clipboard have been answered and handled so far.
    handledReads: () => panel.handledSeq,
  };
}
