import { test } from 'node:test';
import assert from 'node:assert/strict';
import { undo } from '@codemirror/commands';
import { findTableAt, parseCells, selectedColumns } from '../../../../src/renderer/editbar/tables/table_model.js';
import {
  tableAction,
  newTableText,
  newTableInsertion,
  countAnswer,
  KEEP_ROW_MESSAGE,
  KEEP_COLUMN_MESSAGE,
} from '../../../../src/renderer/editbar/tables/table_ops.js';
import { stateOf, show } from '../cursor_notation.mjs';

const run = (marked, act, n) => {
  const state = stateOf(marked);
  const out = tableAction(state, act, n);
  if (!out) return null;
  if (out.refused) return { refused: out.refused };
  return show(state.update(out.spec).state);
};

test('cells split at unescaped pipes only, with outer pipes dropped and cells trimmed', () => {
  const cases = [
    ['| a | b |', ['a', 'b']],
    ['a | b', ['a', 'b']],
    ['|a|b', ['a', 'b']],
    ['| x \\| y | z |', ['x \\| y', 'z']],
    ['|  |  |', ['', '']],
    ['| :---: | --: |', [':---:', '--:']],
    ['| ends \\|', ['ends \\|']],
  ];
  for (const [line, cells] of cases) assert.deepEqual(parseCells(line), cells, line);
});

test('a table is found only where the lines and the separator make one', () => {
  const cases = [
    // [text with cursor, rows or null]
    ['| a | b |\n| --- | --- |\n| 1 | 2‸ |', [['a', 'b'], ['---', '---'], ['1', '2']]],
    ['text\n| a ‸|\n|---|\n\nafter', [['a'], ['---']]],
    ['a | b | c‸\n--|--|--', [['a', 'b', 'c'], ['--', '--', '--']]],
    // The second line is no separator; a pipe line just above the header hides the table.
    ['| a | b |\n| 1 | 2‸ |', null],
    ['| x |\n| a | b |\n| --- | --- |\n| 1 | 2‸ |', null],
    ['no pipes‸\n| --- |', null],
    ['‸', null],
    // Pipe lines inside fenced code are not a table, and a fence ends a table above it.
    ['```\n| a | b |\n| --- | --- |\n| 1‸ | 2 |\n```', null],
    ['~~~~md\n| a |\n|---|\n~~~\n| 1‸ |\n~~~~', null],
    ['```\nx\n```\n| a | b |\n| --- | --- |\n| 1‸ | 2 |', [['a', 'b'], ['---', '---'], ['1', '2']]],
  ];
  for (const [marked, rows] of cases) {
    const state = stateOf(marked);
    const table = findTableAt(state.doc.toString(), state.selection.main.head);
    assert.deepEqual(table && table.rows, rows, marked);
  }
});

test('an uneven table is padded, with separator cells that keep it a table', () => {
  const out = run('| a | b | c |\n| --- |\n| 1‸ |', 'row-below', 1);
  assert.equal(out, '‸| a | b | c |\n| --- | --- | --- |\n| 1 |  |  |\n|  |  |  |');
  // Still a table afterwards: the next command finds it.
  const again = tableAction(stateOf(out), 'col-right', 1);
  assert.ok(again && again.spec);
});

test('selected columns follow the cells the selection touches', () => {
  const cases = [
    ['| a | b‸ | c |', [1, 1]],
    ['| a ‸| b | c |', [0, 0]],
    ['| a |‸ b | c |', [1, 1]],
    ['‸| a | b | c |', [0, 0]],
    ['| «a | b | c» |', [0, 2]],
    ['| a | «b» | c |', [1, 1]],
    ['a | b | «c»', [2, 2]],
  ];
  for (const [row, want] of cases) {
    const state = stateOf(`| h | h | h |\n| --- | --- | --- |\n${row}`);
    const table = findTableAt(state.doc.toString(), state.selection.main.head);
    const { from, to, head } = state.selection.main;
    assert.deepEqual(selectedColumns(table, from, to, head), want, row);
  }
});

const T3 = (row) => `| H1 | H2 | H3 |\n| --- | --- | --- |\n${row}`;

test('table actions rewrite the whole table and put the cursor at its start', () => {
  const cases = [
    // [before, act, n, after]
    [T3('| a | b‸ | c |'), 'col-left', 1, '‸| H1 |  | H2 | H3 |\n| --- | --- | --- | --- |\n| a |  | b | c |'],
    [T3('| a | b‸ | c |'), 'col-right', 2, '‸| H1 | H2 |  |  | H3 |\n| --- | --- | --- | --- | --- |\n| a | b |  |  | c |'],
    [T3('| a | b‸ | c |'), 'del-cols', 1, '‸| H1 | H3 |\n| --- | --- |\n| a | c |'],
    [T3('| «a | b | c» |'), 'del-cols', 1, { refused: KEEP_COLUMN_MESSAGE }],
    [T3('| a | b | c |\n| d | «e» | f |'), 'del-rows', 1, '‸| H1 | H2 | H3 |\n| --- | --- | --- |\n| a | b | c |'],
    // The cursor at the very start of a data row selects that row alone.
    [T3('| a | b | c |\n‸| d | e | f |'), 'del-rows', 1, '‸| H1 | H2 | H3 |\n| --- | --- | --- |\n| a | b | c |'],
    [T3('‸| a | b | c |'), 'del-rows', 1, { refused: KEEP_ROW_MESSAGE }],
    ['| H‸ |\n| --- |\n| a |\n| b |', 'del-rows', 1, { refused: KEEP_ROW_MESSAGE }],
    // A selection from the header over the data clips to the data rows and keeps one of them.
    ['| «H |\n| --- |\n| a |\n| b» |', 'del-rows', 1, { refused: KEEP_ROW_MESSAGE }],
    ['| «H |\n| --- |\n| a» |\n| b |', 'del-rows', 1, '‸| H |\n| --- |\n| b |'],
    ['| only‸ |\n| --- |\n| x |', 'del-cols', 1, { refused: KEEP_COLUMN_MESSAGE }],
    ['| A | B‸ |\n| --- | --- |\n| 1 | 2 |', 'row-above-header', 1, '‸|  |  |\n| --- | --- |\n| A | B |\n| 1 | 2 |'],
    // Above and below from the header or separator go around the first data row.
    ['| A‸ |\n| --- |\n| 1 |\n| 2 |', 'row-above', 1, '‸| A |\n| --- |\n|  |\n| 1 |\n| 2 |'],
    ['| A |\n| ---‸ |\n| 1 |\n| 2 |', 'row-below', 1, '‸| A |\n| --- |\n| 1 |\n|  |\n| 2 |'],
    ['| A |\n| --- |\n| 1 |\n| 2‸ |', 'row-below', 2, '‸| A |\n| --- |\n| 1 |\n| 2 |\n|  |\n|  |'],
    ['| A |\n| --- |\n| 1 |\n| 2‸ |', 'row-above', 1, '‸| A |\n| --- |\n| 1 |\n|  |\n| 2 |'],
    // Padded cells and alignment colons: single spaces come back, the colons stay.
    ['|  Name  |  Qty  |\n| :----: | ----: |\n|  pen‸   |   2   |', 'row-below', 1,
      '‸| Name | Qty |\n| :----: | ----: |\n| pen | 2 |\n|  |  |'],
    // An indented table keeps its first line's indent on every row; escaped pipes stay.
    ['  | a \\| b | c |\n  |---|---|\n  | 1‸ | 2 |', 'col-left', 1,
      '‸  |  | a \\| b | c |\n  | --- | --- | --- |\n  |  | 1 | 2 |'],
    ['no table‸', 'row-below', 1, null],
  ];
  for (const [before, act, n, after] of cases) assert.deepEqual(run(before, act, n), after, `${before} ${act}`);
});

test('counts are whole numbers from 1 to 50', () => {
  const rowsAdded = (n) => {
    const out = run('| A |\n| --- |\n| 1‸ |', 'row-below', n);
    return out.split('\n').length - 3;
  };
  assert.deepEqual([80, 0, 2.7, 'x', 50].map(rowsAdded), [50, 1, 2, 1, 50]);
});

test('new table: size answers, text, and insertion on lines of its own', () => {
  const answers = [
    ['3', 3], [' 12 ', 12], ['80', 50], ['2.9', 2],
    [null, null], ['', null], ['0', null], ['abc', null], ['-2', null], ['3x', null],
  ];
  for (const [answer, want] of answers) assert.equal(countAnswer(answer), want, String(answer));

  assert.equal(newTableText(2, 1), '| 列名 | 列名 |\n| --- | --- |\n|  |  |');
  const table = newTableText(1, 1);
  const cases = [
    ['‸', `${table}\n‸`],
    ['ab‸cd', `ab\n\n${table}\n\n‸cd`],
    ['ab‸', `ab\n\n${table}\n‸`],
    ['‸cd', `${table}\n\n‸cd`],
  ];
  for (const [before, after] of cases) {
    const state = stateOf(before);
    assert.equal(show(state.update(newTableInsertion(state, 1, 1)).state), after, before);
  }
});

test('one undo reverts a whole table action', () => {
  let state = stateOf(T3('| a | b‸ | c |'));
  const start = state.doc.toString();
  state = state.update(tableAction(state, 'col-right', 3).spec).state;
  undo({ state, dispatch: (tr) => (state = tr.state) });
  assert.equal(state.doc.toString(), start);
});
