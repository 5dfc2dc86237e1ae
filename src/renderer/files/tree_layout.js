// The file tree as a flat list of fixed-height rows, and which of them a scrolled view needs.
// Only the rows near the view are ever drawn, so a folder of ten thousand notes costs the page
// what a screenful costs. No DOM here.

// Heights in CSS pixels; the style sheet gives every kind of row exactly this height.
export const ROW_HEIGHT = {
  root: 26,
  folder: 26,
  note: 26,
  match: 28,
  empty: 38,
  error: 60,
  more: 44,
};

// Rows drawn beyond each edge of the view, so that a short scroll shows rows already there.
export const OVERSCAN = 12;

// Row descriptors of the tree view: the root, then each folder's listing depth-first, open
// folders followed by their own listing. `listing(path)` answers { folders, notes } or
// { error } for a folder already listed, or undefined for one not listed yet.
export function flattenTree(root, rootName, expanded, listing) {
  const rows = [{ kind: 'root', path: root, name: rootName, depth: 0 }];
  const walk = (path, depth) => {
    const shown = listing(path);
    if (!shown) return;
    if (shown.error !== undefined) {
      rows.push({ kind: 'error', text: shown.error, depth });
      return;
    }
    const { folders, notes } = shown;
    if (folders.length === 0 && notes.length === 0) {
      rows.push({ kind: 'empty', depth });
      return;
    }
    for (const f of folders) {
      const open = expanded.has(f.path);
      rows.push({ kind: 'folder', path: f.path, name: f.name, depth, open, entry: f });
      if (open) walk(f.path, depth + 1);
    }
    for (const n of notes) rows.push({ kind: 'note', path: n.path, name: n.name, depth, entry: n });
  };
  walk(root, 1);
  return rows;
}

// The folders whose listing `flattenTree` needs and does not have yet, outermost first.
export function missingListings(root, expanded, listing) {
  const missing = [];
  const walk = (path) => {
    const shown = listing(path);
    if (!shown) {
      missing.push(path);
      return;
    }
    if (shown.error !== undefined) return;
    for (const f of shown.folders) if (expanded.has(f.path)) walk(f.path);
  };
  walk(root);
  return missing;
}

// Top edge of every row, and the total height as the last element.
export function rowOffsets(rows) {
  const tops = new Float64Array(rows.length + 1);
  let y = 0;
  for (let i = 0; i < rows.length; i++) {
    tops[i] = y;
    y += ROW_HEIGHT[rows[i].kind] ?? ROW_HEIGHT.note;
  }
  tops[rows.length] = y;
  return tops;
}

// The index of the row that covers height `y` (the last row for a `y` past the end).
export function rowAt(tops, y) {
  const n = tops.length - 1;
  if (n <= 0) return 0;
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (tops[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// The rows [first, last) to draw for a view from `scrollTop` that is `height` high.
export function visibleRange(tops, scrollTop, height, overscan = OVERSCAN) {
  const n = tops.length - 1;
  if (n <= 0) return { first: 0, last: 0 };
  const top = Math.max(0, scrollTop);
  const first = Math.max(0, rowAt(tops, top) - overscan);
  const last = Math.min(n, rowAt(tops, top + Math.max(height, 0)) + 1 + overscan);
  return { first, last };
}

// The scroll position that puts row `index` in the middle of a view `height` high.
export function centredScrollTop(tops, index, height) {
  const n = tops.length - 1;
  if (index < 0 || index >= n) return 0;
  const mid = (tops[index] + tops[index + 1]) / 2;
  return Math.max(0, Math.min(tops[n] - height, mid - height / 2));
}

// The scroll position that brings row `index` fully into the view, or null when it already is.
export function revealScrollTop(tops, index, scrollTop, height) {
  const n = tops.length - 1;
  if (index < 0 || index >= n) return null;
  if (tops[index] < scrollTop) return tops[index];
  if (tops[index + 1] > scrollTop + height) return tops[index + 1] - height;
  return null;
}
