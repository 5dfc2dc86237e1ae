// Open documents as tabs: the tab list, the active tab, opening, switching, closing, saving,
// autosave and the quit question. The single editor view always shows the active tab.
import { baseName, failureText, quitMessage } from '../common/status_text.js';
import { keepTabText, setTabText, showTabText } from './tab_text.js';

export const UNTITLED = '未命名';
export const AUTOSAVE_MS = 3000;

// The tab that takes over when the active tab at `index` is removed from `tabs` (already
// without it): its right neighbour, or the new last tab.
export function successorIndex(remaining, index) {
  if (remaining === 0) return -1;
  return Math.min(index, remaining - 1);
}

export class Documents {
  // deps: view, bridge, strip (TabStrip), status (StatusBar), settings() -> record,
  // newState(text, tab) -> EditorState, and hooks: rehighlight(), renderPreviewNow(),
  // markTreeActive(path), flash(msg), confirmClose(msg) -> bool|Promise, alert(msg),
  // onActivate(tab) (optional: book tabs switch the view mode before their render).
  constructor(deps) {
    this.d = deps;
    this.tabs = [];
    this.activeId = null;
    this.nextId = 1;
    this.autosaveTimer = null;
    // Tabs whose close question is open: a second close of the same tab waits for that answer.
    this.closing = new Set();
    this.tabWatchers = [];
    this.saveWatchers = [];
  }

  // Runs `fn(tab)` after each successful write of a tab to its file (a save or an autosave).
  onSaved(fn) {
    this.saveWatchers.push(fn);
  }

  tellSaved(tab) {
    for (const fn of this.saveWatchers) {
      try {
        fn(tab);
      } catch (e) {
        console.error('after-save step failed', e);
      }
    }
  }

  // Runs `fn` after every change to the tab list or to a tab's name, path or saved state.
  onTabsChanged(fn) {
    this.tabWatchers.push(fn);
  }

  activeTab() {
    return this.tabs.find((t) => t.id === this.activeId) || null;
  }

  renderTabs() {
    const active = this.activeTab();
    this.d.strip.render(this.tabs, this.activeId);
    this.d.status.updateStats(active);
    this.d.status.setFile(active ? active.path || active.name : UNTITLED);
    for (const fn of this.tabWatchers) fn();
  }

  // `extra` sets more fields before the first activation (a book tab's `epub` and `epubIndex`).
  newTab(text = '', name = UNTITLED, path = null, dirty = false, extra = null) {
    const tab = { id: this.nextId++, path, name, doc: text, dirty, scroll: 0, epub: null, epubIndex: 0, scrollSnapshot: null };
    // The text the file held when this page last read or wrote it (null when unknown), so that a
    // change on disk can be told from the program's own writes.
    tab.disk = path && !dirty ? text : null;
    if (extra) Object.assign(tab, extra);
    keepTabText(tab);
    this.tabs.push(tab);
    try {
      this.activateTab(tab.id);
    } catch (e) {
      // The editor could not take the text: the tab never existed, and the shown tab stays.
      this.tabs.splice(this.tabs.indexOf(tab), 1);
      throw e;
    }
    return tab;
  }

  // Shows tab `id` in the editor. The editor state is made first: when that fails (a text the
  // editor cannot take), the error is thrown with the active tab, the editor and the strip as
  // they were, so that edits and saves keep going to the tab that is shown.
  activateTab(id) {
    const { view } = this.d;
    const tab = this.tabs.find((t) => t.id === id);
    if (!tab) return;
    const state = this.d.newState(tab.doc, tab);
    const current = this.activeTab();
    if (current) {
      current.scroll = view.scrollDOM.scrollTop;
      // The editor measures lines lazily, so a pixel offset alone can land on other lines when
      // the text is shown again; the snapshot keeps the line at the top and its offset.
      current.scrollSnapshot = typeof view.scrollSnapshot === 'function' ? view.scrollSnapshot() : null;
    }
    view.setState(state);
    this.activeId = id;
    showTabText(tab, view.state.doc);
    this.renderTabs();
    // The tab is shown; what follows only decorates it, and a failure there must not undo that.
    try {
      this.d.rehighlight();
      requestAnimationFrame(() => {
        // The tab may have been left again before the frame came.
        if (this.activeId !== tab.id) return;
        if (tab.scrollSnapshot) view.dispatch({ effects: tab.scrollSnapshot });
        else view.scrollDOM.scrollTop = tab.scroll;
      });
      this.d.onActivate?.(tab);
      this.d.renderPreviewNow();
      this.d.status.updateStats(tab);
      this.d.status.updateCursorPos(view.state);
      if (tab.path) this.d.markTreeActive(tab.path);
      view.focus();
    } catch (e) {
      console.error('tab shown, but not all of its view followed:', e);
    }
  }

  async closeTab(id) {
    const tab = this.tabs.find((t) => t.id === id);
    if (!tab || this.closing.has(tab)) return;
    if (tab.dirty) {
      this.closing.add(tab);
      let ok;
      try {
        ok = await this.d.confirmClose(`「${tab.name}」有未保存的修改，确定关闭吗？`);
      } finally {
        this.closing.delete(tab);
      }
      if (!ok) return;
    }
    const index = this.tabs.indexOf(tab);
    if (index < 0) return; // closed meanwhile
    this.tabs.splice(index, 1);
    if (tab.id !== this.activeId) {
      this.renderTabs();
      return;
    }
    const next = successorIndex(this.tabs.length, index);
    if (next < 0) {
      this.activeId = null;
      this.newTab();
    } else {
      // The closed tab's scroll offset is of no use any more: switch without storing it.
      this.activeId = null;
      this.activateTab(this.tabs[next].id);
    }
  }

  // `quiet`: a file that can't be read is skipped without the alert (reopening a past session).
  async openFileByPath(path, { quiet = false } = {}) {
    const open = this.tabs.find((t) => t.path === path);
    if (open) {
      this.activateTab(open.id);
      return open;
    }
    let text;
    try {
      text = await this.d.bridge.readFile(path);
    } catch (e) {
      if (!quiet) await this.d.alert(`打开失败：${failureText(e)}`);
      return null;
    }
    try {
      return this.openReadNote(path, text);
    } catch (e) {
      await this.d.alert(`打开失败：${failureText(e)}`);
      return null;
    }
  }

  // Shows `text`, just read from the note at `path`, as its tab. Another call may have opened
  // the same path while this one was reading: that tab is shown instead.
  openReadNote(path, text) {
    const raced = this.tabs.find((t) => t.path === path);
    if (raced) {
      this.activateTab(raced.id);
      return raced;
    }
    const tab = this.newTab(String(text), baseName(path), path);
    this.addRecent(path);
    return tab;
  }

  async openFileDialog() {
    let path;
    try {
      path = await this.d.bridge.pickFile();
    } catch (e) {
      await this.d.alert(`打开失败：${failureText(e)}`);
      return;
    }
    if (path) await this.openFileByPath(path);
  }

  // A note opened from disk or saved by the user goes to the desktop's recent files; failing to
  // list it costs the user nothing, so the failure is only logged. Autosaves add nothing: the
  // note was listed when it was opened or first saved.
  addRecent(path) {
    Promise.resolve()
      .then(() => this.d.bridge.addRecent(path))
      .catch((e) => console.error('adding to recent files failed', e));
  }

  newFile() {
    return this.newTab();
  }

  // Saves the active tab; with `saveAs`, or without a path, through the save dialog. A failed
  // write leaves the tab unsaved and says so; a tab edited while its write was under way stays
  // unsaved, because the file holds the older text.
  async saveActive(saveAs = false) {
    const tab = this.activeTab();
    if (!tab || tab.epub) return false;
    const content = tab.doc;
    let path = tab.path;
    try {
      if (!path || saveAs) {
        const proposed = path ? baseName(path) : 'untitled.md';
        path = await this.d.bridge.saveAs(proposed, content);
        if (path == null) return false;
      } else {
        await this.d.bridge.writeFile(path, content);
      }
    } catch (e) {
      this.d.flash(`保存失败：${failureText(e)}`);
      return false;
    }
    tab.path = path;
    tab.name = baseName(path);
    tab.disk = content;
    if (tab.doc === content) tab.dirty = false;
    this.renderTabs();
    this.d.flash('已保存');
    this.addRecent(path);
    this.d.markTreeActive(path);
    if (tab.doc === content) this.tellSaved(tab);
    return true;
  }

  scheduleAutosave() {
    if (!this.d.settings().autosave) return;
    clearTimeout(this.autosaveTimer);
    this.autosaveTimer = setTimeout(() => this.autosaveNow(), AUTOSAVE_MS);
  }

  // Writes the active tab when the autosave timer fires. A failed write leaves the tab unsaved
  // and says so (a later edit schedules a new attempt); an edit made during the write keeps it
  // unsaved, because the file holds the older text.
  async autosaveNow() {
    this.autosaveTimer = null;
    if (!this.d.settings().autosave) return;
    const tab = this.activeTab();
    if (!tab || !tab.dirty || !tab.path || tab.epub) return;
    const content = tab.doc;
    const path = tab.path;
    try {
      await this.d.bridge.writeFile(path, content);
    } catch (e) {
      this.d.flash(`自动保存失败：${failureText(e)}`);
      return;
    }
    if (tab.path === path) tab.disk = content;
    if (tab.doc !== content || tab.path !== path) return;
    tab.dirty = false;
    this.renderTabs();
    this.d.flash('已自动保存');
    this.tellSaved(tab);
  }

  // The text after an edit of the active tab (a string, or the editor's document, which is read
  // lazily): marks the tab dirty and re-renders the strip once.
  noteEdit(text) {
    const tab = this.activeTab();
    if (!tab || tab.epub) return; // a book is never edited
    setTabText(tab, text);
    if (!tab.dirty) {
      tab.dirty = true;
      this.renderTabs();
    }
  }

  dirtyNames() {
    return this.tabs.filter((t) => t.dirty).map((t) => t.name);
  }

  quitQuestion() {
    return quitMessage(this.dirtyNames());
  }
}
