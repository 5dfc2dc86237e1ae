// The files panel's tree: one notes folder as folders and note files, and the results of a file
// search by name. Owns the element `filetree`. A render lays every shown row out flat; only the
// rows near the view are drawn, again as the view scrolls, so a folder of thousands of notes
// opens and scrolls at the cost of a screenful. Row events are handled once on that element, so
// they survive every redraw.
import { LatestRequest } from '../common/latest_request.js';
import { isComposingKey } from '../common/ime.js';
import { keyMove, movedPath, parentOf } from './tree_actions.js';
import { describeHit, folderChain, isInsideRoot, lastSegment, pathSeparator, visibleEntries } from './tree_paths.js';
import { centredScrollTop, flattenTree, missingListings, revealScrollTop, rowOffsets, visibleRange } from './tree_layout.js';
import { canDropInto, dropFolderOf } from './tree_drop.js';
import { emptyState, folderBlock, noteRow, resultRow, rootRow } from './tree_rows.js';
import { failureOriginal, failureText } from '../common/status_text.js';

export const SEARCH_LIMIT = 300;
export const DRAG_PATH_TYPE = 'text/x-dbe-path';
// A folder dragged inside the tree: only the tree takes it, never the editor or a virtual folder.
export const DRAG_FOLDER_TYPE = 'text/x-scrivlet-tree-folder';
// The view height assumed while the panel is hidden and has none.
const FALLBACK_VIEW_HEIGHT = 1000;

export class FileTree {
  // deps: listDir(path) -> Promise<DirEntry[]>, searchFiles(root, query, limit) -> Promise,
  // countEl (the result counter, optional), onMenu(row, {x, y}) for a row's context menu and
  // onAction(action, row) for F2 and Delete, onDropMove(path, folder) for an entry dropped on
  // another folder, noteMark(entry, folderNotes) -> { role, tip } | null for a note's conflict
  // mark (all optional).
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
    // What the tree shows of each listed folder, kept beside the cache of host answers.
    this.shown = new Map();
    // The flat rows of the last render (null while an empty state shows), their top edges, and
    // the range of them drawn now.
    this.rows = null;
    this.tops = null;
    this.drawn = null;
    this.emptyHtml = '';
    this.moreMatches = false;
    this.revealTarget = null;
    // The keyboard's cursor: the path of the row it is on.
    this.cursor = null;
    el.tabIndex = 0;
    el.addEventListener('click', (e) => this.onClick(e));
    el.addEventListener('keydown', (e) => this.onKey(e));
    el.addEventListener('contextmenu', (e) => this.onContextMenu(e));
    el.addEventListener('scroll', () => this.paint(), { passive: true });
    if (typeof ResizeObserver === 'function') new ResizeObserver(() => this.paint()).observe(el);
    el.addEventListener('dragstart', (e) => this.onDragStart(e));
    el.addEventListener('dragend', (e) => this.onDragEnd(e));
    el.addEventListener('dragover', (e) => this.onDragOver(e));
    el.addEventListener('dragleave', (e) => this.onDragLeave(e));
    el.addEventListener('drop', (e) => this.onDrop(e));
    // The entry being dragged inside the tree: { path, isDir }, or null.
    this.drag = null;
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
    this.shown = new Map();
    if (this.query) return this.search(this.query);
    return this.render();
  }

  // The host's listing of a folder, from the cache or asked once. A failed listing is not cached
  // and answers { error } with the host's text.
  async listFolder(path) {
    const cache = this.cache;
    const shown = this.shown;
    if (cache.has(path)) return { entries: cache.get(path) };
    try {
      const entries = await this.d.listDir(path);
      const list = Array.isArray(entries) ? entries : [];
      // The root may have changed meanwhile; the answer then lands in the old root's cache.
      cache.set(path, list);
      shown.set(path, visibleEntries(list));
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
    this.shown.delete(path);
    const shown = path === this.rootPath || this.expanded.has(path);
    return shown && !this.query ? this.render() : Promise.resolve();
  }

  // Lists whatever the tree view needs and not yet listed, lays the rows out flat and draws the
  // ones in view. Answers false when a newer render overtook this one.
  async render() {
    const tag = this.renders.next();
    const layout = await this.layout();
    if (!this.renders.isLatest(tag)) return false;
    this.rows = layout.rows ?? null;
    this.emptyHtml = layout.html ?? '';
    this.tops = this.rows ? rowOffsets(this.rows) : null;
    this.drawn = null;
    this.paint(true);
    return true;
  }

  async layout() {
    if (this.rootPath == null) return { html: emptyState.noRoot() };
    if (this.query) {
      if (this.matches.length === 0) return { html: emptyState.noMatch(this.query) };
      const rows = this.matches.map((hit, i) => ({ kind: 'match', path: hit.path, hit, index: i }));
      if (this.moreMatches) rows.push({ kind: 'more' });
      return { rows };
    }
    const root = this.rootPath;
    const shown = this.shown;
    const errors = new Map();
    // The host's own text of each failed listing, shown as its row's tooltip.
    this.errorDetails = new Map();
    const listing = (path) => (errors.has(path) ? { error: errors.get(path) } : shown.get(path));
    for (;;) {
      const missing = missingListings(root, this.expanded, listing);
      if (missing.length === 0) break;
      await Promise.all(
        missing.map(async (path) => {
          const { error, detail } = await this.listFolder(path);
          if (error !== undefined) {
            errors.set(path, error);
            this.errorDetails.set(error, detail);
          }
        }),
      );
      if (this.rootPath !== root) return { rows: [] };
    }
    return { rows: flattenTree(root, lastSegment(root, pathSeparator(root)), this.expanded, listing) };
  }

  // Draws the rows near the view. A scroll inside the rows already drawn costs nothing; `force`
  // draws again after the rows changed.
  paint(force = false) {
    if (!this.rows) {
      this.el.innerHTML = this.emptyHtml;
      this.drawn = null;
      return;
    }
    const height = this.el.clientHeight || FALLBACK_VIEW_HEIGHT;
    const scrollTop = this.el.scrollTop || 0;
    if (!force && this.drawn) {
      const need = visibleRange(this.tops, scrollTop, height, 0);
      if (need.first >= this.drawn.first && need.last <= this.drawn.last) return;
    }
    const { first, last } = visibleRange(this.tops, scrollTop, height);
    const total = this.tops[this.rows.length];
    const parts = [];
    for (let i = first; i < last; i++) parts.push(this.rowMarkup(this.rows[i]));
    this.el.innerHTML = `<div class="tree-canvas" style="height:${total}px"><div class="tree-window" style="transform:translateY(${this.tops[first]}px)">${parts.join('')}</div></div>`;
    this.drawn = { first, last };
    this.markActive();
    this.markCursor();
    if (this.revealTarget && !this.query) {
      const at = this.rows.findIndex((r) => r.path === this.revealTarget);
      this.revealTarget = null;
      if (at >= 0) this.scrollToRow(at, false);
    }
  }

  rowMarkup(row) {
    switch (row.kind) {
      case 'root':
        return rootRow(row.path, row.name);
      case 'folder':
        return folderBlock(row.entry, row.depth, row.open);
      case 'note':
        return noteRow(row.entry, row.depth, this.d.noteMark?.(row.entry, this.shown.get(parentOf(row.entry.path))?.notes) ?? null);
      case 'empty':
        return emptyState.emptyFolder(row.depth);
      case 'error':
        return emptyState.unreadable(row.text, row.depth, this.errorDetails?.get(row.text) ?? row.text);
      case 'match':
        return resultRow({ path: row.hit.path, ...describeHit(row.hit, this.rootPath) }, this.query, row.index === this.matchIndex);
      case 'more':
        return emptyState.moreMatches(this.matches.length);
      default:
        return '';
    }
  }

  // Brings row `index` into the view: centred and smoothly for a search result, otherwise just
  // far enough.
  scrollToRow(index, centre) {
    const height = this.el.clientHeight || 0;
    if (!this.tops || height === 0 || typeof this.el.scrollTo !== 'function') return;
    const top = centre
      ? centredScrollTop(this.tops, index, height)
      : revealScrollTop(this.tops, index, this.el.scrollTop, height);
    if (top === null) return;
    this.el.scrollTo({ top, behavior: centre ? 'smooth' : 'auto' });
    this.paint();
  }

  onClick(e) {
    const row = e.target.closest('.tree-row');
    if (!row || !this.el.contains(row)) return;
    // The assign button belongs to the folder picker, which listens on the same element.
    if (e.target.closest('.tree-assign')) return;
    this.setCursor(row.dataset.path ?? row.dataset.dir ?? null);
    if (row.dataset.file === '1') {
      const path = row.dataset.path;
      this.onOpen(path, row.dataset.name ?? lastSegment(path));
      this.setActive(path);
      return;
    }
    const dir = row.dataset.dir;
    if (dir == null || Number(row.dataset.depth) === 0) return;
    this.toggle(dir);
  }

  // The flat row that a drawn element stands for, with its index.
  rowOfElement(el) {
    const key = el.dataset.path ?? el.dataset.dir;
    if (key == null || !this.rows) return null;
    const index = this.indexOf(key);
    return index < 0 ? null : { row: this.rows[index], index };
  }

  indexOf(path) {
    if (!this.rows || path == null) return -1;
    const first = this.drawn?.first ?? 0;
    const last = this.drawn?.last ?? 0;
    for (let i = first; i < last; i++) if (this.rows[i].path === path) return i;
    return this.rows.findIndex((r) => r.path === path);
  }

  onContextMenu(e) {
    const el = e.target.closest?.('.tree-row');
    if (!el || !this.el.contains(el) || !this.d.onMenu) return;
    const found = this.rowOfElement(el);
    if (!found || el.dataset.file === '0') return;
    e.preventDefault();
    this.setCursor(found.row.path);
    this.d.onMenu(found.row, { x: e.clientX, y: e.clientY });
  }

  setCursor(path) {
    this.cursor = path;
    this.markCursor();
  }

  markCursor() {
    for (const r of this.el.querySelectorAll('.tree-row.cursor')) r.classList.remove('cursor');
    if (this.cursor == null) return;
    for (const r of this.el.querySelectorAll('.tree-row')) {
      if ((r.dataset.path ?? r.dataset.dir) === this.cursor) r.classList.add('cursor');
    }
  }

  // Arrows move through the rows, Left and Right fold, Enter opens, F2 renames, Delete moves to
  // the trash, the menu key opens the row's menu. Keys that end or move inside an input
  // method's composition never act.
  onKey(e) {
    if (isComposingKey(e) || !this.rows || e.target !== this.el) return;
    let index = this.indexOf(this.cursor);
    const row = this.rows[index];
    if (e.key === 'Enter' && row) {
      e.preventDefault();
      if (row.kind === 'note' || row.kind === 'match') this.openRow(row);
      else if (row.kind === 'folder') this.toggle(row.path);
      return;
    }
    const action = { F2: 'rename', Delete: 'trash' }[e.key];
    if (action && row && row.kind !== 'root' && !row.entry?.name_lossy) {
      e.preventDefault();
      this.d.onAction?.(action, row);
      return;
    }
    if ((e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) && row && this.d.onMenu) {
      e.preventDefault();
      const drawn = [...this.el.querySelectorAll('.tree-row.cursor')][0];
      const r = drawn?.getBoundingClientRect?.();
      this.d.onMenu(row, { x: r ? r.left + 24 : 0, y: r ? r.bottom : 0 });
      return;
    }
    const move = keyMove(this.rows, index, e.key);
    if (!move) return;
    e.preventDefault();
    if (move.toggle !== undefined) {
      this.toggle(this.rows[move.toggle].path);
      return;
    }
    index = move.index;
    this.setCursor(this.rows[index]?.path ?? null);
    this.scrollToRow(index, false);
    this.markCursor();
  }

  openRow(row) {
    const name = row.kind === 'match' ? row.hit.name || lastSegment(row.path) : row.name;
    this.onOpen(row.path, name);
    this.setActive(row.path);
  }

  toggle(dir) {
    if (this.expanded.has(dir)) this.expanded.delete(dir);
    else this.expanded.add(dir);
    return this.render();
  }

  // Folders and listings after the entry at `from` became `to` on disk: open folders, the
  // active mark and the cursor follow it, and the listings that held it, before and after, are
  // asked again; the folder it went into opens.
  async applyMove(from, to) {
    const follow = (p) => movedPath(p, from, to) ?? p;
    this.expanded = new Set([...this.expanded].map(follow));
    if (this.activePath) this.activePath = follow(this.activePath);
    if (this.cursor) this.cursor = follow(this.cursor);
    this.forgetBelow(from);
    const into = parentOf(to);
    if (into !== parentOf(from)) {
      this.cache.delete(into);
      this.shown.delete(into);
      if (into !== this.rootPath) this.expanded.add(into);
    }
    await this.relist(parentOf(from));
  }

  // The entry at `path` left the notes folder (to the trash).
  async applyRemoval(path) {
    for (const dir of [...this.expanded]) if (movedPath(dir, path, path) !== null) this.expanded.delete(dir);
    this.forgetBelow(path);
    await this.relist(parentOf(path));
  }

  // A folder that gained an entry: listed again, opened, and the tree drawn.
  async relist(dir) {
    this.cache.delete(dir);
    this.shown.delete(dir);
    if (dir !== this.rootPath) this.expanded.add(dir);
    if (this.query) return this.search(this.query);
    return this.render();
  }

  forgetBelow(path) {
    for (const key of [...this.cache.keys()]) {
      if (movedPath(key, path, path) !== null) {
        this.cache.delete(key);
        this.shown.delete(key);
      }
    }
  }

  // A note row carries its path to the virtual folders, the editor and the tree's folders; a
  // folder row only to the tree's folders.
  onDragStart(e) {
    const folder = e.target.closest?.('.tree-row[data-dir][draggable="true"]');
    if (folder && this.el.contains(folder)) {
      this.drag = { path: folder.dataset.dir, isDir: true };
      e.dataTransfer.setData(DRAG_FOLDER_TYPE, folder.dataset.dir);
      e.dataTransfer.effectAllowed = 'move';
      folder.classList.add('dragging');
      return;
    }
    const row = e.target.closest?.('.tree-row[data-file="1"]');
    if (!row) return;
    const path = row.dataset.path;
    e.dataTransfer.setData(DRAG_PATH_TYPE, path);
    e.dataTransfer.setData('text/plain', path);
    e.dataTransfer.effectAllowed = 'copyMove';
    window.__dragSrcPath = path;
    this.drag = { path, isDir: false };
    row.classList.add('dragging');
  }

  onDragEnd(e) {
    window.__dragSrcPath = null;
    this.drag = null;
    this.clearDropMark();
    e.target.closest?.('.tree-row')?.classList.remove('dragging');
  }

  // The folder a drag over `target` would move the dragged entry into, with its drawn row; null
  // when the drop would move nothing.
  dropTargetOf(target) {
    if (!this.drag || this.query) return null;
    const el = target?.closest?.('.tree-row');
    if (!el || !this.el.contains(el)) return null;
    const folder = dropFolderOf(this.rowOfElement(el)?.row);
    if (!canDropInto(this.drag.path, this.drag.isDir, folder)) return null;
    return { folder, el };
  }

  clearDropMark(except = null) {
    for (const r of this.el.querySelectorAll('.tree-row.drop-target')) if (r !== except) r.classList.remove('drop-target');
  }

  onDragOver(e) {
    const found = this.dropTargetOf(e.target);
    this.clearDropMark(found?.el);
    if (!found) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    found.el.classList.add('drop-target');
  }

  onDragLeave(e) {
    const el = e.target.closest?.('.tree-row');
    if (el && !el.contains(e.relatedTarget)) el.classList.remove('drop-target');
  }

  onDrop(e) {
    const found = this.dropTargetOf(e.target);
    this.clearDropMark();
    if (!found) return;
    e.preventDefault();
    e.stopPropagation();
    const { path } = this.drag;
    this.drag = null;
    window.__dragSrcPath = null;
    this.d.onDropMove?.(path, found.folder);
  }

  // Searches the notes folder by file name; only the answer to the latest query is shown.
  async search(text) {
    const tag = this.searches.next();
    this.query = String(text ?? '').trim();
    if (this.rootPath == null) {
      this.matches = [];
      this.moreMatches = false;
      this.matchIndex = -1;
      return this.render();
    }
    if (!this.query) {
      this.matches = [];
      this.moreMatches = false;
      this.matchIndex = -1;
      this.writeCount('');
      return this.render();
    }
    let found;
    try {
      // One more than is shown, to learn whether more exist.
      found = await this.d.searchFiles(this.rootPath, this.query, SEARCH_LIMIT + 1);
    } catch (e) {
      if (this.searches.isLatest(tag)) console.error('search failed', e);
      found = [];
    }
    if (!this.searches.isLatest(tag)) return false;
    const list = Array.isArray(found) ? found : [];
    this.matches = list.slice(0, SEARCH_LIMIT);
    this.moreMatches = list.length > SEARCH_LIMIT;
    this.matchIndex = this.matches.length ? 0 : -1;
    const drawn = await this.render();
    if (drawn) this.focusMatch();
    return drawn;
  }

  async step(delta) {
    const count = this.matches.length;
    if (count === 0) return;
    this.matchIndex = (((this.matchIndex + delta) % count) + count) % count;
    this.paint(true);
    this.focusMatch();
  }

  focusMatch() {
    for (const r of this.el.querySelectorAll('.tree-row.match.current')) r.classList.remove('current');
    const row = this.el.querySelectorAll('.tree-row.match')[this.matchIndex - (this.drawn?.first ?? 0)];
    if (row) row.classList.add('current');
    if (this.matchIndex >= 0) this.scrollToRow(this.matchIndex, true);
    const more = this.moreMatches ? '+' : '';
    this.writeCount(this.matches.length ? `${this.matchIndex + 1}/${this.matches.length}${more}` : '无结果');
  }

  writeCount(text) {
    if (this.d.countEl) this.d.countEl.textContent = text;
  }

  currentMatch() {
    return this.matches[this.matchIndex] ?? null;
  }

  // Opens every folder between the root and the file, and scrolls the file into view once the
  // tree is shown. The file is not marked active: that mark belongs to the open tab's note.
  async revealPath(path) {
    const chain = folderChain(this.rootPath, path);
    if (chain === null) return false;
    for (const dir of chain) this.expanded.add(dir);
    this.revealTarget = path;
    await this.render();
    return true;
  }

  setActive(path) {
    this.activePath = path ?? null;
    this.markActive();
  }

  // The active mark on the drawn rows; rows drawn later get it as they are drawn.
  markActive() {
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
