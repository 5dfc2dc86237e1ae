// Path and listing rules of the notes folder, on plain strings: which entries the tree shows,
// which paths lie inside the open folder, the folder chain down to a file, and the texts of a
// search hit. Paths use the separator of the folder they come from ("/" on this platform); a
// "\" is an ordinary character of a name there and never splits one.

export const NOTE_PATTERN = /\.(md|markdown|txt|mdown|mkd)$/i;

export const isNotePath = (path) => NOTE_PATTERN.test(String(path));

// "/" unless the root is written with "\" alone (the drive paths of another platform, and the
// demonstration folder of the browser preview).
export function pathSeparator(root) {
  const text = String(root ?? '');
  return text.includes('\\') && !text.includes('/') ? '\\' : '/';
}

const trimTrailing = (path, sep) => {
  let end = path.length;
  while (end > 1 && path[end - 1] === sep) end--;
  return path.slice(0, end);
};

// The part of `path` below `root` with the separators between them removed; null when `path`
// is not the root itself or below it. The boundary is a separator: "/notes2/a.md" is not inside
// "/notes".
export function relativeToRoot(path, root) {
  if (path == null || root == null || root === '') return null;
  const sep = pathSeparator(root);
  const base = trimTrailing(String(root), sep);
  const p = String(path);
  if (p === base || trimTrailing(p, sep) === base) return '';
  const prefix = base.endsWith(sep) ? base : base + sep;
  if (!p.startsWith(prefix)) return null;
  let rest = p.slice(prefix.length);
  while (rest.startsWith(sep)) rest = rest.slice(1);
  return rest;
}

export const isInsideRoot = (path, root) => relativeToRoot(path, root) !== null;

export function joinPath(folder, name, sep) {
  return folder.endsWith(sep) ? folder + name : folder + sep + name;
}

// The folders between the root and the file, root excluded, outermost first; null when the
// file is not below the root.
export function folderChain(root, path) {
  const rest = relativeToRoot(path, root);
  if (rest === null) return null;
  const sep = pathSeparator(root);
  const pieces = rest.split(sep).filter((p) => p !== '');
  const chain = [];
  let at = String(root);
  for (const piece of pieces.slice(0, -1)) {
    at = joinPath(at, piece, sep);
    chain.push(at);
  }
  return chain;
}

// The last piece of a path (the whole text when it has none).
export function lastSegment(path, sep = pathSeparator(path)) {
  const trimmed = trimTrailing(String(path), sep);
  const cut = trimmed.lastIndexOf(sep);
  const tail = cut >= 0 ? trimmed.slice(cut + 1) : trimmed;
  return tail === '' ? String(path) : tail;
}

// What the tree shows of one host listing: folders not beginning with ".", then note files, each
// group in the host's order.
export function visibleEntries(listing) {
  const entries = Array.isArray(listing) ? listing : [];
  const folders = entries.filter((e) => e && e.is_dir && !String(e.name).startsWith('.'));
  const notes = entries.filter((e) => e && !e.is_dir && NOTE_PATTERN.test(String(e.name)));
  return { folders, notes };
}

// The displayed name and folder of a search hit: the folder relative to the root, "." for the
// root itself, or whole when it lies elsewhere.
export function describeHit(hit, root) {
  const path = String(hit.path ?? '');
  const sep = pathSeparator(root ?? path);
  const name = hit.name ? String(hit.name) : lastSegment(path, sep);
  let folder = path.endsWith(name) ? path.slice(0, path.length - name.length) : path;
  while (folder.length > 1 && folder.endsWith(sep)) folder = folder.slice(0, -1);
  const rest = relativeToRoot(folder, root);
  if (rest !== null) folder = rest === '' ? '.' : rest;
  return { name, folder };
}
