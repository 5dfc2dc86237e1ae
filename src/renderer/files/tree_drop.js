// Moving an entry inside the tree by dragging it onto a folder, on plain paths: whether a drop
// moves anything, where the entry lands, and the move that takes it back. No DOM here.
import { parentOf } from './tree_actions.js';
import { joinPath, lastSegment, pathSeparator } from './tree_paths.js';

// Whether `path` is `folder` itself or lies below it.
function isWithin(path, folder, sep) {
  if (path === folder) return true;
  const prefix = folder.endsWith(sep) ? folder : folder + sep;
  return path.startsWith(prefix);
}

// Whether dropping the entry at `from` (a folder when `isDir`) onto `folder` moves it: never into
// the folder that already holds it, and a folder never into itself or a folder below it.
export function canDropInto(from, isDir, folder) {
  if (from == null || folder == null || from === '' || folder === '') return false;
  const sep = pathSeparator(from);
  if (parentOf(from, sep) === folder) return false;
  if (isDir && isWithin(folder, from, sep)) return false;
  return true;
}

// Where the entry at `from` lands when moved into `folder`: the same name there.
export function pathInFolder(from, folder) {
  const sep = pathSeparator(from);
  return joinPath(folder, lastSegment(from, sep), sep);
}

// The move that undoes `from` -> `to`: the entry now at `to` back into the folder it came from.
export function undoMove(from, to) {
  return { path: to, folder: parentOf(from, pathSeparator(from)) };
}

// The folder a drop onto a row goes into: a folder's or the root's own path; other rows take none.
export function dropFolderOf(row) {
  if (!row) return null;
  return row.kind === 'folder' || row.kind === 'root' ? row.path : null;
}
