// The virtual folders: named groups of notes that live only in the page's local storage, nested
// at most three levels deep. A folder holds references to notes by their full path; a path is in
// at most one folder. Nothing on disk is touched.
import { isNotePath, lastSegment } from '../files/tree_paths.js';

export const STORE_KEY = 'dbe-vfolders';
export const BACKUP_KEY = 'dbe-vfolders-backup';
export const MAX_DEPTH = 3;

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export class VFolderStore {
  // deps: storage (getItem/setItem), now() -> ms (the start of the id sequence), random() -> [0,1).
  constructor({ storage, now = Date.now, random = Math.random } = {}) {
    this.storage = storage;
    this.seq = now();
    this.random = random;
    this.folders = [];
    // Set when the stored text could not be read and could not be kept aside either: the
    // folders then live in memory only, so the stored text is never overwritten.
    this.writesBlocked = false;
    this.loadProblem = null;
    this.load();
  }

  newId() {
    const tail = this.random().toString(36).slice(2, 7);
    return `vf_${this.seq++}_${tail}`;
  }

  // Reads the stored folders once. Text that does not parse, or is not a list, is kept under
  // the backup key before the feature starts empty; `loadProblem` then says so.
  load() {
    let raw = null;
    try {
      raw = this.storage?.getItem(STORE_KEY) ?? null;
    } catch {
      raw = null;
    }
    if (raw == null) return;
    let parsed;
    try {
      parsed = JSON.parse(raw);
    } catch {
      parsed = undefined;
    }
    if (!Array.isArray(parsed)) {
      this.loadProblem = 'unreadable';
      try {
        this.storage.setItem(BACKUP_KEY, raw);
      } catch {
        this.writesBlocked = true;
      }
      return;
    }
    this.folders = this.normalise(parsed);
  }

  // Every record gets an id, a name and both lists; ids are unique and a path stays in the first
  // folder (in walk order) that holds it. Entries that are not records are dropped.
  normalise(list) {
    const ids = new Set();
    const paths = new Set();
    const fix = (records) => {
      const out = [];
      for (const r of Array.isArray(records) ? records : []) {
        if (!isRecord(r)) continue;
        let id = typeof r.id === 'string' && r.id ? r.id : this.newId();
        while (ids.has(id)) id = this.newId();
        ids.add(id);
        const folder = { id, name: typeof r.name === 'string' ? r.name : String(r.name ?? ''), children: [], files: [] };
        for (const f of Array.isArray(r.files) ? r.files : []) {
          const path = isRecord(f) && typeof f.path === 'string' ? f.path : typeof f === 'string' ? f : null;
          if (!path || paths.has(path)) continue;
          paths.add(path);
          folder.files.push({ path, name: isRecord(f) && typeof f.name === 'string' ? f.name : lastSegment(path) });
        }
        out.push(folder);
        // Sub-folders right after their folder, in walk order, which decides the folder that
        // keeps a path several of them hold.
        folder.children = fix(r.children);
      }
      return out;
    };
    return fix(list);
  }

  save() {
    if (this.writesBlocked) return;
    try {
      this.storage?.setItem(STORE_KEY, JSON.stringify(this.folders));
    } catch {
      // A failed write leaves the folders as the user sees them until the page reloads.
    }
  }

  walk(visit) {
    const go = (list, depth, parent) => {
      for (const f of list) {
        if (visit(f, depth, parent) === false) return false;
        if (go(f.children, depth + 1, f) === false) return false;
      }
      return true;
    };
    go(this.folders, 1, null);
  }

  findFolder(id) {
    let found = null;
    this.walk((f) => {
      if (f.id === id) found = f;
      return found === null;
    });
    return found;
  }

  folderOfFile(path) {
    let found = null;
    this.walk((f) => {
      if (f.files.some((r) => r.path === path)) found = f;
      return found === null;
    });
    return found;
  }

  childrenOf(parentId) {
    if (parentId == null) return this.folders;
    return this.findFolder(parentId)?.children ?? null;
  }

  depthOf(id) {
    let depth = 0;
    this.walk((f, d) => {
      if (f.id === id) depth = d;
      return depth === 0;
    });
    return depth;
  }

  canAddChild(parentId) {
    if (parentId == null) return true;
    const depth = this.depthOf(parentId);
    return depth > 0 && depth < MAX_DEPTH;
  }

  addFolder(parentId, name) {
    if (!this.canAddChild(parentId)) return false;
    const list = this.childrenOf(parentId);
    if (!list) return false;
    const folder = { id: this.newId(), name: String(name).trim(), children: [], files: [] };
    list.push(folder);
    this.save();
    return folder;
  }

  removeFolder(id) {
    const cut = (list) => {
      const at = list.findIndex((f) => f.id === id);
      if (at >= 0) {
        list.splice(at, 1);
        return true;
      }
      return list.some((f) => cut(f.children));
    };
    const removed = cut(this.folders);
    if (removed) this.save();
    return removed;
  }

  moveFileToFolder(path, folderId) {
    this.walk((f) => {
      f.files = f.files.filter((r) => r.path !== path);
    });
    const target = folderId == null ? null : this.findFolder(folderId);
    if (target) target.files.push({ path, name: lastSegment(path) });
    this.save();
    return true;
  }

  // Follows notes renamed or moved on disk: `moved(path)` answers a reference's new path, or
  // null when it did not move. A moved reference takes the new last segment as its name.
  // Answers how many references moved.
  renamePaths(moved) {
    let n = 0;
    this.walk((f) => {
      for (const r of f.files) {
        const to = moved(r.path);
        if (to == null || to === r.path) continue;
        r.path = to;
        r.name = lastSegment(to);
        n++;
      }
    });
    if (n > 0) this.save();
    return n;
  }

  removeFile(folderId, path) {
    const folder = this.findFolder(folderId);
    if (!folder) return false;
    folder.files = folder.files.filter((r) => r.path !== path);
    this.save();
    return true;
  }

  foldersFlat() {
    const flat = [];
    this.walk((f, depth) => {
      flat.push({ id: f.id, name: f.name, depth });
    });
    return flat;
  }

  isNote(path) {
    return isNotePath(path);
  }
}
