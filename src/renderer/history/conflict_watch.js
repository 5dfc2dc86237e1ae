// Sync conflicts around the open notes: the status bar's word when the active note has a
// conflict copy beside it or holds git's conflict markers, with the button "合并冲突"; the tree's
// marks on notes with copies and on the copies; and, once a merge with a copy is finished and the
// note saved, the copy moved to the trash (the host keeps its text in the history). A copy is
// never changed or removed without that.
//
// deps: listDir(folder), searchFiles(root, query, limit), trashEntry(path), readFile(path),
// docs, root() -> the open folder, relist(folder), openMerge(job), flash(msg), doc.
import { LatestRequest } from '../common/latest_request.js';
import { conflictMarks, conflictPairs, isSyncToolPath, markTip, parseConflictName } from './conflict_names.js';
import { hasConflictMarkers } from './conflict_markers.js';
import { baseName, failureOriginal } from '../common/status_text.js';

// Words in the copies' names that find them in a search of the whole folder by name.
const COPY_QUERIES = ['.sync-conflict-', 'conflicted copy'];
const SEARCH_LIMIT = 2000;

const folderOf = (path) => {
  const cut = path.lastIndexOf('/');
  return cut <= 0 ? '/' : path.slice(0, cut);
};

export class ConflictWatch {
  constructor(deps) {
    this.d = deps;
    this.doc = deps.doc ?? document;
    this.checks = new LatestRequest();
    this.found = null; // { tab, copies: [{ copy, kind }], git }
    this.pending = new Map(); // tab -> { copy, text } awaiting the note's save
    this.markCache = new WeakMap(); // a folder's note listing -> its marks
    this.activeTab = null;
    this.el = this.buildStatus();
    deps.docs.onTabsChanged(() => this.onTabs());
    deps.docs.onSaved?.((tab) => this.onSaved(tab));
  }

  buildStatus() {
    const bar = this.doc.getElementById('statusbar');
    const el = this.doc.createElement('span');
    el.id = 'status-conflict';
    el.className = 'stat-conflict';
    el.hidden = true;
    const text = this.doc.createElement('span');
    text.className = 'stat-conflict-text';
    const button = this.doc.createElement('button');
    button.type = 'button';
    button.id = 'btn-merge-conflict';
    button.textContent = '合并冲突';
    button.addEventListener('click', () => this.mergeActive());
    el.append(text, button);
    const anchor = this.doc.getElementById('stat-save');
    if (anchor?.parentNode === bar) anchor.before(el);
    else bar?.append(el);
    this.textEl = text;
    return el;
  }

  onTabs() {
    const tab = this.d.docs.activeTab();
    for (const t of [...this.pending.keys()]) if (!this.d.docs.tabs.includes(t)) this.pending.delete(t);
    // Another note, or the same note read or written again (git's markers come and go on disk).
    if (tab !== this.activeTab || tab?.disk !== this.activeDisk) {
      this.activeTab = tab;
      this.activeDisk = tab?.disk;
      this.check();
    }
  }

  // A folder changed on disk: the active note's folder may have gained or lost a copy.
  folderChanged(folder) {
    const tab = this.d.docs.activeTab();
    if (tab?.path && folderOf(tab.path) === folder) this.check();
  }

  // The copies beside the active note and its markers, shown in the status bar.
  async check() {
    const tag = this.checks.next();
    const tab = this.d.docs.activeTab();
    if (!tab || !tab.path || tab.epub || isSyncToolPath(tab.path)) return this.show(null);
    let copies = [];
    try {
      copies = await this.copiesOf(tab.path);
    } catch (e) {
      console.error('listing the note folder for conflict copies failed', failureOriginal(e));
    }
    if (!this.checks.isLatest(tag)) return;
    const git = hasConflictMarkers(tab.doc);
    this.show(copies.length || git ? { tab, copies, git } : null);
  }

  // The conflict copies of the note at `path` in its folder: [{ copy, kind }].
  async copiesOf(path) {
    const folder = folderOf(path);
    const name = baseName(path);
    const listing = await this.d.listDir(folder);
    const copies = [];
    for (const entry of Array.isArray(listing) ? listing : []) {
      if (!entry || entry.is_dir) continue;
      const parsed = parseConflictName(entry.name);
      if (parsed && parsed.original === name) copies.push({ copy: entry.path, kind: parsed.kind });
    }
    return copies;
  }

  show(found) {
    this.found = found;
    if (!found) {
      this.el.hidden = true;
      return;
    }
    const first = found.copies[0];
    this.textEl.textContent = first
      ? `此笔记有同步冲突副本：${baseName(first.copy)}${found.copies.length > 1 ? ` 等 ${found.copies.length} 个` : ''}`
      : '此笔记含有 Git 冲突标记';
    this.el.title = found.copies.map((c) => c.copy).join('\n');
    this.el.hidden = false;
  }

  statusText() {
    return this.el.hidden ? '' : this.textEl.textContent;
  }

  mergeActive() {
    const found = this.found;
    if (!found || found.tab !== this.d.docs.activeTab()) return;
    const first = found.copies[0];
    return this.d.openMerge(first ? { note: found.tab.path, copy: first.copy, kind: first.kind } : { note: found.tab.path, copy: null, kind: 'git' });
  }

  // The merge finished: once the note is saved with the merged text, the copy goes to the trash.
  merged({ tab, copy }) {
    if (copy) this.pending.set(tab, { copy });
    this.check();
  }

  async onSaved(tab) {
    const job = this.pending.get(tab);
    if (!job) return;
    this.pending.delete(tab);
    try {
      await this.d.trashEntry(job.copy);
    } catch (e) {
      this.d.flash(`冲突副本未能移到回收站：${failureOriginal(e)}`);
      return;
    }
    this.d.flash(`已将冲突副本「${baseName(job.copy)}」移到回收站`);
    try {
      await this.d.relist(folderOf(job.copy));
    } catch (e) {
      console.error('listing the folder again failed', e);
    }
    this.check();
  }

  // The tree's mark for a note row, from the notes of its folder as the tree lists them.
  noteMark(entry, folderNotes) {
    if (!entry || !Array.isArray(folderNotes)) return null;
    let marks = this.markCache.get(folderNotes);
    if (!marks) {
      marks = conflictMarks(folderNotes.map((e) => e.name));
      this.markCache.set(folderNotes, marks);
    }
    const mark = marks.get(entry.name);
    if (!mark) return null;
    return { role: mark.role, tip: markTip(mark) };
  }

  // Every conflict in the open folder: the copies found by name, and the open notes holding git's
  // markers: [{ note, copy, kind }] (copy null for git).
  async conflicts() {
    const root = this.d.root();
    const out = [];
    if (root) {
      const paths = new Set();
      for (const query of COPY_QUERIES) {
        const hits = await this.d.searchFiles(root, query, SEARCH_LIMIT);
        for (const hit of Array.isArray(hits) ? hits : []) if (hit?.path) paths.add(hit.path);
      }
      out.push(...conflictPairs([...paths].sort()));
    }
    for (const tab of this.d.docs.tabs) {
      if (tab.path && !tab.epub && hasConflictMarkers(tab.doc)) out.push({ note: tab.path, copy: null, kind: 'git' });
    }
    return out;
  }
}
