// The file tree's operations on plain values: which actions a row offers, where a new entry
// goes, how paths follow a rename, and where the keyboard moves in the flat rows. No DOM here.
import { pathSeparator } from './tree_paths.js';

export const ACTIONS = {
  newNote: '新建笔记',
  newFolder: '新建文件夹',
  rename: '重命名',
  trash: '移到回收站',
  reveal: '在文件管理器中显示',
  copyPath: '复制路径',
  deletedNotes: '最近删除的笔记',
};

// The actions of a row, in menu order: the root is never renamed or trashed from the tree.
export function rowActions(kind) {
  if (kind === 'root') return ['newNote', 'newFolder', 'reveal', 'copyPath', 'deletedNotes'];
  return ['newNote', 'newFolder', 'rename', 'trash', 'reveal', 'copyPath'];
}

// The folder that holds `path` ("/" for a path right below the root of the file system).
export function parentOf(path, sep = pathSeparator(path)) {
  const text = String(path);
  let end = text.length;
  while (end > 1 && text[end - 1] === sep) end--;
  const cut = text.lastIndexOf(sep, end - 1);
  if (cut < 0) return text;
  return cut === 0 ? sep : text.slice(0, cut);
}

// Where a new note or folder made from a row goes: into the folder itself, beside a note.
export function targetFolder(row) {
  return row.kind === 'note' || row.kind === 'match' ? parentOf(row.path) : row.path;
}

// `path` after the entry at `from` became `to`: the entry itself or anything below it moves
// along; any other path answers null.
export function movedPath(path, from, to, sep = pathSeparator(from)) {
  if (path == null) return null;
  const p = String(path);
  if (p === from) return to;
  const prefix = from.endsWith(sep) ? from : from + sep;
  return p.startsWith(prefix) ? to + (to.endsWith(sep) ? '' : sep) + p.slice(prefix.length) : null;
}

// Whether a row can carry the keyboard's cursor (a listing's empty or error line cannot).
export const isCursorRow = (row) => row && (row.kind === 'root' || row.kind === 'folder' || row.kind === 'note' || row.kind === 'match');

// The row index the keyboard moves to from `index` for `key`, or what it does to a folder:
// { index } to move, { toggle: index } to open or close a folder, or null for nothing.
export function keyMove(rows, index, key) {
  const n = rows.length;
  const step = (from, dir) => {
    for (let i = from + dir; i >= 0 && i < n; i += dir) if (isCursorRow(rows[i])) return i;
    return from;
  };
  if (n === 0) return null;
  if (index < 0 || index >= n) return { index: step(-1, 1) };
  const row = rows[index];
  switch (key) {
    case 'ArrowDown':
      return { index: step(index, 1) };
    case 'ArrowUp':
      return { index: step(index, -1) };
    case 'Home':
      return { index: step(-1, 1) };
    case 'End':
      return { index: step(n, -1) };
    case 'ArrowRight':
      if (row.kind !== 'folder') return null;
      return row.open ? { index: step(index, 1) } : { toggle: index };
    case 'ArrowLeft': {
      if (row.kind === 'folder' && row.open) return { toggle: index };
      for (let i = index - 1; i >= 0; i--) {
        if ((rows[i].kind === 'folder' || rows[i].kind === 'root') && rows[i].depth < row.depth) return { index: i };
      }
      return null;
    }
    default:
      return null;
  }
}
