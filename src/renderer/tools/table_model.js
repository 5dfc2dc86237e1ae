// Markdown pipe tables as a grid: finding the table around a position, parsing its rows into
// cells, locating the cursor's row and column and the selected ones, and writing rows back in
// one normalised form. Pure functions of the text; no editor or DOM.

export const SEPARATOR_ROW = /^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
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

// Line start and end offsets of every line of `text`.
export function lineSpans(text) {
  const spans = [];
  let start = 0;
  for (;;) {
    const nl = text.indexOf('\n', start);
    if (nl < 0) {
      spans.push([start, text.length]);
      return spans;
    }
    spans.push([start, nl]);
    start = nl + 1;
  }
}

// For each line, whether it lies inside a fenced code block (the fences included).
export function fencedLines(lines) {
  const inside = new Array(lines.length).fill(false);
  let open = null;
  lines.forEach((line, i) => {
    if (open) {
      inside[i] = true;
      const close = /^ {0,3}(`{3,}|~{3,})\s*$/.exec(line);
      if (close && close[1][0] === open[0] && close[1].length >= open.length) open = null;
      return;
    }
    const m = FENCE_OPEN.exec(line);
    // A backtick fence's info text may not hold a backtick.
    if (m && !(m[1][0] === '`' && m[2].includes('`'))) {
      open = m[1];
      inside[i] = true;
    }
  });
  return inside;
}

// The table around `position` in `text`, or null. Pipe lines inside fenced code are not a table.
export function findTableAt(text, position) {
  const spans = lineSpans(text);
  const lines = spans.map(([s, e]) => text.slice(s, e));
  const cursorLine = spans.findIndex(([s, e]) => s <= position && position <= e);
  if (cursorLine < 0 || !isTableLine(lines[cursorLine])) return null;
  const fenced = fencedLines(lines);
  if (fenced[cursorLine]) return null;
  const member = (i) => i >= 0 && i < lines.length && !fenced[i] && isTableLine(lines[i]);
  let first = cursorLine;
  let last = cursorLine;
  while (member(first - 1)) first--;
  while (member(last + 1)) last++;
  if (last - first < 1 || !SEPARATOR_ROW.test(lines[first + 1])) return null;

  const rawLines = lines.slice(first, last + 1);
  const rows = rawLines.map(parseCells);
  const cols = Math.max(...rows.map((r) => r.length));
  return {
    startLine: first,
    endLine: last,
    rows: padRows(rows, cols),
    cols,
    sepIndex: SEPARATOR_INDEX,
    lineStarts: spans.slice(first, last + 1).map(([s]) => s),
    lineEnds: spans.slice(first, last + 1).map(([, e]) => e),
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
