// Table operations: each rewrites the whole table in the normalised form as one change, or is
// refused. `tableAction` runs a named action on an EditorState and answers the transaction spec.
import { alignedTable } from './table_layout.js';
import { EditorSelection } from '@codemirror/state';
import {
  findTableAt,
  cursorRow,
  selectedRows,
  selectedColumns,
  writeTable,
} from './table_model.js';
import { blockInsertion } from '../block_insert.js';

export const MAX_COUNT = 50;
export const KEEP_ROW_MESSAGE = '至少保留 1 条数据行';
export const KEEP_COLUMN_MESSAGE = '至少保留 1 列';
const FIRST_DATA_ROW = 2;

// A count cut to a whole number and held to 1 … 50.
export function clampCount(n) {
  const whole = Math.trunc(Number(n));
  return Number.isFinite(whole) ? Math.min(MAX_COUNT, Math.max(1, whole)) : 1;
}

// The change that writes `rows` over the table, with the range it writes.
function rewrite(table, rows) {
  const from = table.lineStarts[0];
  const insert = writeTable(rows, table.indent);
  return { from, to: table.lineEnds[table.lineEnds.length - 1], insert, written: [from, from + insert.length] };
}

const emptyRow = (cols) => new Array(cols).fill('');

export function insertRows(table, index, count, above) {
  const n = clampCount(count);
  const at = Math.min(above ? index : index + 1, table.rows.length);
  const rows = table.rows.map((r) => [...r]);
  rows.splice(at, 0, ...Array.from({ length: n }, () => emptyRow(table.cols)));
  return rewrite(table, rows);
}

export function insertRowAboveHeader(table) {
  const [header, separator, ...data] = table.rows;
  return rewrite(table, [emptyRow(table.cols), separator, header, ...data]);
}

export function insertColumns(table, index, count, left) {
  const n = clampCount(count);
  const at = left ? index : index + 1;
  const rows = table.rows.map((cells, r) => {
    const copy = [...cells];
    copy.splice(at, 0, ...new Array(n).fill(r === table.sepIndex ? '---' : ''));
    return copy;
  });
  return rewrite(table, rows);
}

// Null when refused: the header and separator are never deleted and one data row stays.
export function deleteRows(table, from, to) {
  const first = Math.max(FIRST_DATA_ROW, from);
  const last = Math.min(table.rows.length - 1, to);
  if (first > last) return null;
  const dataRows = table.rows.length - FIRST_DATA_ROW;
  if (dataRows - (last - first + 1) < 1) return null;
  return rewrite(table, table.rows.filter((_, r) => r < first || r > last));
}

// Null when refused: one column stays.
export function deleteColumns(table, from, to) {
  if (table.cols - (to - from + 1) < 1) return null;
  return rewrite(
    table,
    table.rows.map((cells) => cells.filter((_, c) => c < from || c > to)),
  );
}

export function newTableText(columns, rows) {
  const c = clampCount(columns);
  const r = clampCount(rows);
  const lines = [
    writeTable([new Array(c).fill('列名'), new Array(c).fill('---')]),
    ...Array.from({ length: r }, () => writeTable([emptyRow(c)])),
  ];
  return lines.join('\n');
}

// The table at the main selection's head, with the selection's ends.
export function tableAtSelection(state) {
  const { from, to, head } = state.selection.main;
  const table = findTableAt(state.doc.toString(), head);
  return table ? { table, from, to, head } : null;
}

const OPERATIONS = {
  'row-above-header': ({ table }) => insertRowAboveHeader(table),
  'row-above': ({ table, head }, n) => insertRows(table, Math.max(FIRST_DATA_ROW, cursorRow(table, head)), n, true),
  'row-below': ({ table, head }, n) => insertRows(table, Math.max(FIRST_DATA_ROW, cursorRow(table, head)), n, false),
  'col-left': ({ table, from, to, head }, n) => insertColumns(table, selectedColumns(table, from, to, head)[0], n, true),
  'col-right': ({ table, from, to, head }, n) => insertColumns(table, selectedColumns(table, from, to, head)[1], n, false),
  'del-rows': ({ table, from, to, head }) => deleteRows(table, ...selectedRows(table, from, to, head)),
  'del-cols': ({ table, from, to, head }) => deleteColumns(table, ...selectedColumns(table, from, to, head)),
  'align-cols': ({ table }) => alignedTable(table),
};

const REFUSALS = { 'del-rows': KEEP_ROW_MESSAGE, 'del-cols': KEEP_COLUMN_MESSAGE };

export const TABLE_ACTIONS = Object.keys(OPERATIONS);

// Runs the table action `act` with the count `n` on `state`. Answers { spec } with the
// transaction spec (the cursor at the table's first character), { refused } with the message
// to show, or null when there is no table at the cursor or no such action.
export function tableAction(state, act, n = 1) {
  const op = OPERATIONS[act];
  const at = op && tableAtSelection(state);
  if (!at) return null;
  const change = op(at, n);
  if (!change) return { refused: REFUSALS[act] };
  return {
    spec: {
      changes: { from: change.from, to: change.to, insert: change.insert },
      selection: EditorSelection.cursor(change.from),
      scrollIntoView: true,
      userEvent: 'input',
    },
    written: change.written,
  };
}

// A new table of `columns` × `rows` at the cursor (the selection's text stays), on lines of its own: the line is split when
// the cursor is inside it, with an empty line between the table and any neighbouring text. The
// cursor goes after the inserted text.
export function newTableInsertion(state, columns, rows) {
  const at = state.selection.main.head;
  const text = newTableText(columns, rows);
  const { insert } = blockInsertion(state.doc, at, at, text);
  const withBreak = insert.endsWith('\n') ? insert : `${insert}\n`;
  return {
    changes: { from: at, insert: withBreak },
    selection: EditorSelection.cursor(at + withBreak.length),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

// The answer to one of the size questions as a count, or null when it stops the command: a
// cancelled, empty, zero, negative or non-numeric answer. A fraction is cut to a whole number.
export function countAnswer(answer) {
  if (answer === null || answer === undefined) return null;
  const text = String(answer).trim();
  if (!/^[+]?\d+(\.\d*)?$/.test(text)) return null;
  const whole = Math.trunc(Number(text));
  return whole >= 1 ? Math.min(MAX_COUNT, whole) : null;
}
