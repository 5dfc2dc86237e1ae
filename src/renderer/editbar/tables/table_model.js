// Markdown pipe tables as a grid: finding the table around a position, parsing its rows into
// cells, locating the cursor's row and column and the selected ones, and writing rows back in
// one normalised form. Pure functions of the text; no editor or DOM.

export const SEPARATOR_ROW = /^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;
const SEPARATOR_INDEX = 1;

export function isTableLine(line) {
  const t = line.trim();
  if (!t.includes('|')) return false;
  return t.startsWith('|') || t.endsWith('|') || t.split('|').length > 2;
}

// Offsets of the pipes in `line` that are not escaped with a backslash.
export function pipePositions(line) {
  const at = [];
  for (let i = 0; i < line.length; i++) if (line[i] === '|' && line[i - 1] !== '\\') at.push(i);
  return at;
}

// The cells of one line: one outer pipe dropped at each end, split at unescaped pipes, trimmed.
// An escaped pipe stays in its cell as written.
export function parseCells(line) {
  let t = line.trim();
  if (t.startsWith('|')) t = t.slice(1);
  if (t.endsWith('|') && !t.endsWith('\\|')) t = t.slice(0, -1);
  const cells = [];
  let start = 0;
  for (const p of pipePositions(t)) {
    cells.push(t.slice(start, p).trim());
    start = p + 1;
  }
  cells.push(t.slice(start).trim());
  return cells;
}

// The [start, end] offsets of the line holding `pos`: start ≤ pos ≤ end, end at its line feed.
function lineAround(text, pos) {
  const start = pos === 0 ? 0 : text.lastIndexOf('\n', pos - 1) + 1;
  const nl = text.indexOf('\n', pos);
  return [start, nl < 0 ? text.length : nl];
}

const FENCE_START = /^ {0,3}(`{3,}|~{3,})/gm;

// The [start, end] offsets of the fenced code blocks (fences included) that begin before
// `upTo`. Only fence lines are visited, so a long note costs one pattern scan.
export function fencedRanges(text, upTo) {
  const ranges = [];
  let open = null;
  FENCE_START.lastIndex = 0;
  for (let m = FENCE_START.exec(text); m; m = FENCE_START.exec(text)) {
    const fence = m[1];
    const [, lineEnd] = lineAround(text, m.index);
    const rest = text.slice(m.index + m[0].length, lineEnd);
    if (open) {
      if (fence[0] === open.fence[0] && fence.length >= open.fence.length && rest.trim() === '') {
        ranges.push([open.start, lineEnd]);
        open = null;
      }
    } else if (m.index > upTo) {
      break;
    } else if (!(fence[0] === '`' && rest.includes('`'))) {
      // A backtick fence's info text may not hold a backtick.
      open = { fence, start: m.index };
    }
  }
  if (open) ranges.push([open.start, text.length]);
  return ranges;
}

// The table around `position` in `text`, or null. Pipe lines inside fenced code are not a table.
export function findTableAt(text, position) {
  if (position < 0 || position > text.length) return null;
  const cursor = lineAround(text, position);
  const line = ([s, e]) => text.slice(s, e);
  if (!isTableLine(line(cursor))) return null;
  const fenced = fencedRanges(text, cursor[1]);
  const inFence = ([s]) => fenced.some(([a, b]) => a <= s && s <= b);
  if (inFence(cursor)) return null;
  const member = (span) => span && !inFence(span) && isTableLine(line(span));
  const above = ([s]) => (s === 0 ? null : lineAround(text, s - 1));
  const below = ([, e]) => (e >= text.length ? null : lineAround(text, e + 1));
  const spans = [cursor];
  for (let up = above(cursor); member(up); up = above(up)) spans.unshift(up);
  for (let down = below(cursor); member(down); down = below(down)) spans.push(down);
  if (spans.length < 2 || !SEPARATOR_ROW.test(line(spans[1]))) return null;

  const rawLines = spans.map(line);
  const rows = rawLines.map(parseCells);
  const cols = Math.max(...rows.map((r) => r.length));
  let firstLine = 0;
  for (let nl = text.indexOf('\n'); nl >= 0 && nl < spans[0][0]; nl = text.indexOf('\n', nl + 1)) firstLine++;
  return {
    startLine: firstLine,
    endLine: firstLine + spans.length - 1,
    rows: padRows(rows, cols),
    cols,
    sepIndex: SEPARATOR_INDEX,
    lineStarts: spans.map(([s]) => s),
    lineEnds: spans.map(([, e]) => e),
    rawLines,
    indent: /^\s*/.exec(rawLines[0])[0],
  };
}

// Rows padded to `cols` cells: empty cells, and "---" in the separator row so that it stays a
// separator.
export function padRows(rows, cols) {
  return rows.map((cells, i) => {
    const fill = i === SEPARATOR_INDEX ? '---' : '';
    return cells.length >= cols ? cells : [...cells, ...new Array(cols - cells.length).fill(fill)];
  });
}

export function writeRow(cells, indent = '') {
  return `${indent}| ${cells.join(' | ')} |`;
}

export function writeTable(rows, indent = '') {
  return rows.map((r) => writeRow(r, indent)).join('\n');
}

// The row whose line holds `pos`; 0 when none does.
export function cursorRow(table, pos) {
  const i = table.lineStarts.findIndex((s, r) => s <= pos && pos <= table.lineEnds[r]);
  return i < 0 ? 0 : i;
}

// The cell holding `pos` in its row: a position directly in front of a pipe belongs to the cell
// on the pipe's left.
export function cursorColumn(table, pos) {
  const row = cursorRow(table, pos);
  const line = table.rawLines[row];
  const offset = pos - table.lineStarts[row];
  let col = pipePositions(line).filter((p) => p < offset).length;
  if (line.trimStart().startsWith('|')) col--;
  return Math.max(0, Math.min(col, table.cols - 1));
}

const meets = (from, to, start, end) => to >= start && from <= end;

// [first, last] selected rows for the selection [from, to] with its head at `head`.
export function selectedRows(table, from, to, head) {
  const hit = [];
  table.lineStarts.forEach((s, r) => {
    if (meets(from, to, s, table.lineEnds[r])) hit.push(r);
  });
  if (hit.length === 0) {
    const r = cursorRow(table, head);
    return [r, r];
  }
  return [hit[0], hit[hit.length - 1]];
}

// [first, last] selected columns for the selection [from, to] with its head at `head`.
export function selectedColumns(table, from, to, head) {
  const alone = () => {
    const c = cursorColumn(table, head);
    return [c, c];
  };
  if (from === to) return alone();
  const [r1, r2] = selectedRows(table, from, to, head);
  let first = Infinity;
  let last = -Infinity;
  for (let r = r1; r <= r2; r++) {
    const lineStart = table.lineStarts[r];
    const lineEnd = table.lineEnds[r];
    const pipes = pipePositions(table.rawLines[r]).map((p) => lineStart + p);
    const lead = table.rawLines[r].trimStart().startsWith('|');
    // Only the cells the line really has: a short row's padding has no place on the line.
    const cells = parseCells(table.rawLines[r]).length;
    for (let c = 0; c < cells; c++) {
      const open = lead ? pipes[c] : pipes[c - 1];
      const close = lead ? pipes[c + 1] : pipes[c];
      const start = open === undefined ? lineStart : open;
      const end = close === undefined ? lineEnd : close;
      if (meets(from, to, start, end)) {
        first = Math.min(first, c);
        last = Math.max(last, c);
      }
    }
  }
  return first === Infinity ? alone() : [first, last];
}
