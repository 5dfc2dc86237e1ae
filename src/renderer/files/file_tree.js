// The files panel's tree: one notes folder as folders and note files, and the results of a file
// search by name. Owns the element `filetree` and redraws its whole content on every render;
// row events are handled once on that element, so they survive every redraw.
import { LatestRequest } from '../common/latest_request.js';
import { describeHit, folderChain, isInsideRoot, lastSegment, pathSeparator, visibleEntries } from './tree_paths.js';
import { emptyState, folderBlock, noteRow, resultRow, rootRow } from './tree_rows.js';
import { failureOriginal, failureText } from '../common/status_text.js';

export const SEARCH_LIMIT = 300;
export const DRAG_PATH_TYPE = 'text/x-dbe-path';

export class FileTree {
  // deps: listDir(path) -> Promise<DirEntry[]>, searchFiles(root, query, limit) -> Promise,
  // countEl (the result counter, optional).
  constructor(el, onOpen, deps) {
    this.el = el;
    this.onOpen = onOpen;
    this.d = deps;
    this.rootPath = null;
    this.expanded = new Set();
    this.cache = new Map();
    this.activePath = null;
    this.matches = [];
    this.matchIndex = -1;
    this.query = '';
    this.renders = new LatestRequest();
    this.searches = new LatestRequest();
    el.addEventListener('click', (e) => this.onClick(e));
    el.addEventListener('dragstart', (e) => this.onDragStart(e));
    el.addEventListener('dragend', (e) => this.onDragEnd(e));
  }

  // Runs `fn(path)` whenever the notes folder changes.
  onRootChanged(fn) {
    (this.rootWatchers ??= []).push(fn);
  }

  // A new notes folder: every folder starts closed. A search that is showing runs again in it.
  setRoot(path) {
    this.rootPath = path;
    for (const fn of this.rootWatchers ?? []) fn(path);
    this.expanded = new Set();
    this.cache = new Map();
    if (this.query) return this.search(this.query);
    return this.render();
  }

  // The host's listing of a folder, from the cache or asked once. A failed listing is not cached
  // and answers { error } with the host's text.
  async listFolder(path) {
    const cache = this.cache;
    if (cache.has(path)) return { entries: cache.get(path) };
    try {
      const entries = await this.d.listDir(path);
      const list = Array.isArray(entries) ? entries : [];
      // The root may have changed meanwhile; the answer then lands in the old root's cache.
      cache.set(path, list);
      return { entries: list };
    } catch (e) {
      console.error('list_dir failed', path, e);
      return { error: failureText(e), detail: failureOriginal(e) };
    }
  }

  // Re-lists a folder that changed on disk, keeping what is open. A folder not listed yet, or
  // outside the notes folder, needs nothing.
  refreshDir(path) {
    if (!this.cache.has(path)) return Promise.resolve();
    this.cache.delete(path);
    const shown = path === this.rootPath || this.expanded.has(path);
    return shown && !this.query ? this.render() : Promise.resolve();
  }

  async render() {
    const tag = this.renders.next();
    const html = await this.markup();
    if (!this.renders.isLatest(tag)) return false;
    this.el.innerHTML = html;
    this.setActive(this.activePath);
    return true;
  }

  async markup() {
    if (this.rootPath == null) return emptyState.noRoot();
    if (this.query) {
      if (this.matches.length === 0) return emptyState.noMatch(this.query);
      return this.matches
        .map((hit, i) => resultRow({ path: hit.path, ...describeHit(hit, this.rootPath) }, this.query, i === this.matchIndex))
        .join('');
    }
    const root = this.rootPath;
    return rootRow(root, lastSegment(root, pathSeparator(root))) + (await this.listingMarkup(root, 1));
  }

  async listingMarkup(path, depth) {
    const { entries, error, detail } = await this.listFolder(path);
    if (error !== undefined) return emptyState.unreadable(error, detail);
    const { folders, notes } = visibleEntries(entries);
    if (folders.length === 0 && notes.length === 0) return emptyState.emptyFolder();
    const parts = [];
    for (const f of folders) {
      const open = this.expanded.has(f.path);
      parts.push(folderBlock(f, depth, open, open ? await this.listingMarkup(f.path, depth + 1) : ''));
    }
    for (const n of notes) parts.push(noteRow(n, depth));
    return parts.join('');
  }

  onClick(e) {
    const row = e.target.closest('.tree-row');
    if (!row || !this.el.contains(row)) return;
    // The assign button belongs to the folder picker, which listens on the same element.
    if (e.target.closest('.tree-assign')) return;
    if (row.dataset.file === '1') {
      const path = row.dataset.path;
      this.onOpen(path, row.dataset.name ?? lastSegment(path));
      this.setActive(path);
      return;
    }
    const dir = row.dataset.dir;
    if (dir == null || Number(row.dataset.depth) === 0) return;
    if (this.expanded.has(dir)) this.expanded.delete(dir);
    else this.expanded.add(dir);
    this.render();
  }

  onDragStart(e) {
    const row = e.target.closest?.('.tree-row[data-file="1"]');
    if (!row) return;
    const path = row.dataset.path;
    e.dataTransfer.setData(DRAG_PATH_TYPE, path);
    e.dataTransfer.setData('text/plain', path);
    e.dataTransfer.effectAllowed = 'copy';
    window.__dragSrcPath = path;
    row.classList.add('dragging');
  }

  onDragEnd(e) {
    window.__dragSrcPath = null;
    e.target.closest?.('.tree-row')?.classList.remove('dragging');
  }

  // Searches the notes folder by file name; only the answer to the latest query is shown.
  async search(text) {
    const tag = this.searches.next();
    this.query = String(text ?? '').trim();
    if (this.rootPath == null) {
      this.matches = [];
      this.matchIndex = -1;
      return this.render();
    }
    if (!this.query) {
      this.matches = [];
      this.matchIndex = -1;
      this.writeCount('');
      return this.render();
    }
    let found;
    try {
      found = await this.d.searchFiles(this.rootPath, this.query, SEARCH_LIMIT);
    } catch (e) {
      if (this.searches.isLatest(tag)) console.error('search failed', e);
      found = [];
    }
    if (!this.searches.isLatest(tag)) return false;
    this.matches = (Array.isArray(found) ? found : []).slice(0, SEARCH_LIMIT);
    this.matchIndex = this.matches.length ? 0 : -1;
    const drawn = await this.render();
    if (drawn) this.focusMatch();
    return drawn;
  }

  async step(delta) {
    const count = this.matches.length;
    if (count === 0) return;
    this.matchIndex = (((this.matchIndex + delta) % count) + count) % count;
    if (await this.render()) this.focusMatch();
  }

  focusMatch() {
    for (const r of this.el.querySelectorAll('.tree-row.match.current')) r.classList.remove('current');
    const rows = this.el.querySelectorAll('.tree-row.match');
    const row = rows[this.matchIndex];
    if (row) {
      row.classList.add('current');
      row.scrollIntoView({ block: 'center', behavior: 'smooth' });
    }
    this.writeCount(this.matches.length ? `${this.matchIndex + 1}/${this.matches.length}` : '无结果');
  }

  writeCount(text) {
    if (this.d.countEl) this.d.countEl.textContent = text;
  }

  currentMatch() {
    return this.matches[this.matchIndex] ?? null;
  }

  // Opens every folder between the root and the file, then marks the file.
  async revealPath(path) {
    const chain = folderChain(this.rootPath, path);
    if (chain === null) return false;
    for (const dir of chain) this.expanded.add(dir);
    await this.render();
    this.setActive(path);
    return true;
  }

  setActive(path) {
    this.activePath = path ?? null;
    for (const r of this.el.querySelectorAll('.tree-row.active')) r.classList.remove('active');
    if (this.activePath == null) return;
    for (const r of this.el.querySelectorAll('.tree-row[data-path]')) {
      if (r.dataset.path === this.activePath) r.classList.add('active');
    }
  }

  isInside(path) {
    return isInsideRoot(path, this.rootPath);
  }
}
