// Changes made on disk to the open notes and the open folder. The shell watches the paths named
// here and reports each changed one; the page reads the file and compares it with the text the
// tab last read or wrote (`tab.disk`), so the program's own saves never count as a change.
//   - a clean tab reloads its file, keeping the cursor and the scroll position;
//   - a tab with unsaved edits keeps them, and the status bar offers the disk version;
//   - a deleted file marks its tab unsaved;
//   - a changed folder is listed again in the file tree.
//
// app/app.js use:
//   const disk = new DiskChanges({ docs, view, fs: diskWatch(), readFile: bridge.readFile,
//     notice, flash: flashStatus, refreshDir: (dir) => panels.tree?.refreshDir?.(dir),
//     folders: () => [...] });
//   disk.attach();
import { showTabText } from './tab_text.js';

export const SYNC_MS = 200;
export const RESYNC_MS = 2000;

// The folder holding `path` ("/" for a file at the root), or null for a bare name.
export function parentDir(path) {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return null;
  return cut === 0 ? path.slice(0, 1) : path.slice(0, cut);
}

// What a change on disk means for one tab. `diskText` is the file's text now, null when the file
// is gone. Answers 'none', 'deleted', 'same' (the file now holds what the tab shows), 'reload'
// (clean tab) or 'offer' (unsaved edits: offer the disk version).
export function diskChangeAction(tab, diskText) {
  if (diskText === null) return tab.dirty && tab.disk === null ? 'none' : 'deleted';
  if (diskText === tab.disk) return 'none';
  if (diskText === tab.doc) return 'same';
  if (!tab.dirty) return 'reload';
  return tab.offered === diskText ? 'none' : 'offer';
}

// The smallest single replacement that turns `from` into `to`: { from, to, insert }, or null
// when they are equal. Keeping the change small keeps the cursor and the view where they are.
export function minimalChange(from, to) {
  if (from === to) return null;
  let start = 0;
  const max = Math.min(from.length, to.length);
  while (start < max && from.charCodeAt(start) === to.charCodeAt(start)) start++;
  let endFrom = from.length;
  let endTo = to.length;
  while (endFrom > start && endTo > start && from.charCodeAt(endFrom - 1) === to.charCodeAt(endTo - 1)) {
    endFrom--;
    endTo--;
  }
  // Never split a surrogate pair.
  const isLow = (s, i) => i > 0 && i < s.length && (s.charCodeAt(i) & 0xfc00) === 0xdc00;
  if (isLow(from, start) || isLow(to, start)) start--;
  if (isLow(from, endFrom) || isLow(to, endTo)) {
    endFrom++;
    endTo++;
  }
  return { from: start, to: endFrom, insert: to.slice(start, endTo) };
}

// The status bar's word on notes whose changes on disk are not followed (the shell watches a
// limited number of files), or null when there are none. Names the first few.
export function unwatchedMessage(paths, shown = 3) {
  if (!paths.length) return null;
  const names = paths.slice(0, shown).map((p) => p.slice(Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\')) + 1));
  const more = paths.length > shown ? ` 等 ${paths.length} 个笔记` : '';
  return `无法跟踪磁盘上的更改：${names.join('、')}${more}`;
}

// A tab next to `tab` holding the file's text as it is on disk, for comparing side by side; it
// has no path, so saving it asks where.
export function openDiskVersion(docs, tab, text) {
  return docs.newTab(text, `${tab.name}（磁盘版本）`, null, false);
}

// The shell's watch service, or one that watches nothing (an ordinary browser).
export function diskWatch(win = globalThis.window) {
  const fs = win?.scrivletShell?.fs;
  if (!fs) return { watch: async () => {}, onChange: async () => () => {} };
  return { watch: (files, folders) => fs.watch(files, folders), onChange: (handler) => fs.onChange(handler) };
}

export class DiskChanges {
  // record(path, text, reason): keeps the text the page last knew from disk in the note's local
  // history before an outside change ("external") or deletion ("deleted"); optional.
  constructor({ docs, view, fs, readFile, notice, flash, refreshDir = () => {}, folders = () => [], record = () => {} }) {
    this.record = record;
    this.docs = docs;
    this.view = view;
    this.fs = fs;
    this.readFile = readFile;
    this.notice = notice;
    this.flash = flash;
    this.refreshDir = refreshDir;
    this.folders = folders;
    this.watched = '';
    this.syncTimer = null;
    this.reads = new Map(); // path -> generation of the latest read
    this.toldUnwatched = new Set(); // notes the user was told are not watched
  }

  attach() {
    this.fs.onChange((event) => this.onChange(event?.payload ?? event));
    this.docs.onTabsChanged(() => this.scheduleSync());
    // Folders opened or expanded in the file tree come into the watch within a moment.
    this.resync = setInterval(() => this.sync(), RESYNC_MS);
    this.scheduleSync();
  }

  scheduleSync() {
    clearTimeout(this.syncTimer);
    this.syncTimer = setTimeout(() => this.sync(), SYNC_MS);
  }

  // Watches exactly the open notes' files, their folders and the file tree's folders.
  sync() {
    const files = [...new Set(this.docs.tabs.filter((t) => t.path && !t.epub).map((t) => t.path))].sort();
    const folders = new Set(files.map(parentDir).filter(Boolean));
    for (const dir of this.folders()) if (typeof dir === 'string' && dir) folders.add(dir);
    const wanted = [files, [...folders].sort()];
    const key = JSON.stringify(wanted);
    if (key === this.watched) return;
    this.watched = key;
    Promise.resolve(this.fs.watch(...wanted))
      .then((answer) => this.tellUnwatched(files, answer?.unwatched))
      .catch((e) => {
        this.watched = '';
        console.error('watching the open notes failed', e);
      });
  }

  // Says once which open notes the shell does not watch; asking again would not change that.
  tellUnwatched(files, unwatched) {
    if (!Array.isArray(unwatched)) return;
    const notes = new Set(files);
    const news = unwatched.filter((p) => notes.has(p) && !this.toldUnwatched.has(p));
    for (const p of news) this.toldUnwatched.add(p);
    const message = unwatchedMessage(news);
    if (message) this.flash(message);
  }

  async onChange(change) {
    if (!change || typeof change.path !== 'string') return;
    if (change.kind === 'folder') {
      this.refreshDir(change.path);
      return;
    }
    const path = change.path;
    if (!this.docs.tabs.some((t) => t.path === path && !t.epub)) return;
    const generation = (this.reads.get(path) ?? 0) + 1;
    this.reads.set(path, generation);
    let text = null;
    if (change.exists !== false) {
      try {
        text = String(await this.readFile(path));
      } catch {
        // Present but unreadable (a save of another program under way, permissions): a later
        // change will tell.
        if (change.exists === true) return;
      }
    }
    if (this.reads.get(path) !== generation) return; // a newer change is being read
    for (const tab of this.docs.tabs.filter((t) => t.path === path && !t.epub)) this.apply(tab, text);
  }

  apply(tab, text) {
    const action = diskChangeAction(tab, text);
    this.keepKnownText(tab, action);
    switch (action) {
      case 'deleted':
        tab.disk = null;
        tab.dirty = true;
        this.docs.renderTabs();
        this.notice.show(`「${tab.name}」已在磁盘上删除，标签页中的内容尚未保存`, [{ label: '知道了', run() {} }], tab);
        break;
      case 'same':
        tab.disk = text;
        tab.offered = null;
        if (tab.dirty) {
          tab.dirty = false;
          this.docs.renderTabs();
        }
        this.notice.clear(tab);
        break;
      case 'reload':
        this.reload(tab, text);
        this.flash(`已从磁盘重新载入「${tab.name}」`);
        break;
      case 'offer':
        tab.offered = text;
        this.notice.show(
          `「${tab.name}」在磁盘上已更改，你的修改尚未保存`,
          [
            { label: '查看磁盘版本', run: () => openDiskVersion(this.docs, tab, text) },
            { label: '忽略', run() {} },
          ],
          tab,
        );
        break;
      default:
        break;
    }
  }

  // The text the page last knew from disk goes into the note's history before it is lost there:
  // changed from outside (whether the tab reloads or keeps unsaved edits), or gone. A failure
  // there never holds this up.
  keepKnownText(tab, action) {
    if (typeof tab.disk !== 'string' || !tab.path) return;
    const reason = action === 'deleted' ? 'deleted' : action === 'reload' || action === 'offer' ? 'external' : null;
    if (!reason) return;
    try {
      this.record(tab.path, tab.disk, reason);
    } catch (e) {
      console.error('keeping the earlier version failed', e);
    }
  }

  // Replaces a clean tab's text by the file's. The active tab changes through the editor with the
  // smallest replacement, so the cursor and the scroll position stay with the text around them.
  reload(tab, text) {
    tab.disk = text;
    tab.offered = null;
    if (this.docs.activeId === tab.id) {
      const change = minimalChange(this.view.state.doc.toString(), text);
      if (change) this.view.dispatch({ changes: change });
    }
    // The editor's update marked the tab as edited; it holds the file's text.
    tab.doc = text;
    if (this.docs.activeId === tab.id) showTabText(tab, this.view.state.doc);
    tab.dirty = false;
    this.docs.renderTabs();
  }
}
