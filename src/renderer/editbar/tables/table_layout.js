// Moving between a pipe table's cells with Tab and Shift+Tab, and lining up its columns in the
// source by display width (a CJK character takes two columns of a monospace grid). Pure
// functions of an EditorState answering transaction specs.
import { EditorSelection } from '@codemirror/state';
import { eastAsianWidth } from 'get-east-asian-width';
import { cursorColumn, cursorRow, findTableAt, pipePositions, writeRow } from './table_model.js';

// Marks that combine with the character before them and joiners take no column of their own.
const ZERO_WIDTH = /[\p{M}\u200B-\u200F\u2060\uFE00-\uFE0F]/u;

// The columns `text` takes in a monospace grid.
export function displayWidth(text) {
  let width = 0;
  for (const ch of text) {
    if (ZERO_WIDTH.test(ch)) continue;
    width += eastAsianWidth(ch.codePointAt(0));
  }
  return width;
}

// Where the cells of one table line hold their text, as offsets in the line: [from, to] of the
// trimmed text, or the place one space after the opening pipe for an empty cell.
export function cellSpans(line) {
  const pipes = pipePositions(line);
  const first = line.search(/\S/);
  const lastChar = line.trimEnd().length - 1;
  const bounds = [...pipes];
  if (first < 0) return [];
  if (pipes[0] !== first) bounds.unshift(first - 1);
  if (pipes[pipes.length - 1] !== lastChar) bounds.push(line.trimEnd().length);
  const spans = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const start = bounds[i] + 1;
    const end = bounds[i + 1];
    const cell = line.slice(start, end);
    const lead = cell.length - cell.trimStart().length;
    const text = cell.trim();
    if (text) spans.push([start + lead, start + lead + text.length]);
    else spans.push([Math.min(start + 1, end), Math.min(start + 1, end)]);
  }
  return spans;
}

// The cell after (or before, `backward`) the one holding the cursor, selected; from the last
// cell of the last row forward, a new empty row is added and its first cell gets the cursor.
// Null outside a table; the separator row is passed over.
export function moveToCell(state, backward = false) {
  const head = state.selection.main.head;
  const table = findTableAt(state.doc.toString(), head);
  if (!table) return null;
  const row = cursorRow(table, head);
  const spans = table.rawLines.map(cellSpans);
  const order = [];
  spans.forEach((cells, r) => {
    if (r !== table.sepIndex) cells.forEach((_, c) => order.push([r, c]));
  });
  if (row === table.sepIndex) {
    // On the separator row: forward goes to the first data cell, back to the header's last.
    const target = backward ? order.filter(([r]) => r < row).at(-1) : order.find(([r]) => r > row);
    return target ? selectCell(table, spans, target) : null;
  }
  const col = Math.min(cursorColumn(table, head), spans[row].length - 1);
  const next = order.findIndex(([r, c]) => r === row && c === col) + (backward ? -1 : 1);
  if (next < 0) return { selection: EditorSelection.cursor(head) };
  if (next < order.length) return selectCell(table, spans, order[next]);
  const end = table.lineEnds[table.lineEnds.length - 1];
  const newRow = writeRow(new Array(table.cols).fill(''), table.indent);
  return {
    changes: { from: end, insert: `\n${newRow}` },
    selection: EditorSelection.cursor(end + 1 + table.indent.length + 2),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

function selectCell(table, spans, [r, c]) {
  const base = table.lineStarts[r];
  const [from, to] = spans[r][c];
  return { selection: EditorSelection.single(base + from, base + to), scrollIntoView: true };
}

// The separator cell `cell` (":---:", "---:", ...) written `width` columns wide.
function separatorCell(cell, width) {
  const left = cell.startsWith(':');
  const right = cell.endsWith(':');
  const dashes = Math.max(1, width - (left ? 1 : 0) - (right ? 1 : 0));
  return `${left ? ':' : ''}${'-'.repeat(dashes)}${right ? ':' : ''}`;
}

// The table rewritten with every column padded to its widest cell (at least three columns, so a
// separator stays one), as { from, to, insert }.
export function alignedTable(table) {
  const widths = new Array(table.cols).fill(3);
  table.rows.forEach((cells, r) => {
    if (r === table.sepIndex) return;
    cells.forEach((cell, c) => (widths[c] = Math.max(widths[c], displayWidth(cell))));
  });
  const rows = table.rows.map((cells, r) =>
    cells.map((cell, c) =>
      r === table.sepIndex ? separatorCell(cell, widths[c]) : cell + ' '.repeat(widths[c] - displayWidth(cell)),
    ),
  );
  const insert = rows.map((cells) => writeRow(cells, table.indent)).join('\n');
  return { from: table.lineStarts[0], to: table.lineEnds[table.lineEnds.length - 1], insert };
}
