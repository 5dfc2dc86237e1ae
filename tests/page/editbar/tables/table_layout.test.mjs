// Tab and Shift+Tab between a table's cells, and lining up its columns by display width.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stateOf, show, apply } from '../cursor_notation.mjs';
import { moveToCell, displayWidth, alignedTable } from '../../../../src/renderer/editbar/tables/table_layout.js';
import { tableAction } from '../../../../src/renderer/editbar/tables/table_ops.js';
import { findTableAt } from '../../../../src/renderer/editbar/tables/table_model.js';

const T = (rows) => rows.join('\n');

test('Tab and Shift+Tab select the next and previous cell, passing over the separator', () => {
  const cases = [
    // [before, backward, after]
    [T(['| ‸a | b |', '| --- | --- |', '| c | d |']), false, T(['| a | «b» |', '| --- | --- |', '| c | d |'])],
    [T(['| a | b‸ |', '| --- | --- |', '| c | d |']), false, T(['| a | b |', '| --- | --- |', '| «c» | d |'])],
    [T(['| a | b |', '| --- | --- |', '| ‸c | d |']), true, T(['| a | «b» |', '| --- | --- |', '| c | d |'])],
    [T(['| a | b |', '| -‸-- | --- |', '| c | d |']), false, T(['| a | b |', '| --- | --- |', '| «c» | d |'])],
    // Empty cells get the cursor one space in; CJK text is selected whole.
    [T(['| 名称 | 说明 |', '| --- | --- |', '| ‸ |  |']), false, T(['| 名称 | 说明 |', '| --- | --- |', '|  | ‸ |'])],
    [T(['| ‸名称 | 说明 |', '| --- | --- |', '| x | y |']), false, T(['| 名称 | «说明» |', '| --- | --- |', '| x | y |'])],
    // Without outer pipes.
    [T(['a | b‸ | c', '--- | --- | ---', 'd | e | f']), false, T(['a | b | «c»', '--- | --- | ---', 'd | e | f'])],
    // Shift+Tab in the first cell stays.
    [T(['| ‸a | b |', '| --- | --- |', '| c | d |']), true, T(['| ‸a | b |', '| --- | --- |', '| c | d |'])],
    // Tab in the last cell adds an empty row, with the table's indentation.
    [T(['| a | b |', '| --- | --- |', '| c | d‸ |', '', 'after']), false, T(['| a | b |', '| --- | --- |', '| c | d |', '| ‸ |  |', '', 'after'])],
    [T(['  | a | b |', '  | --- | --- |', '  | c | d‸ |']), false, T(['  | a | b |', '  | --- | --- |', '  | c | d |', '  | ‸ |  |'])],
  ];
  for (const [before, backward, after] of cases) {
    assert.equal(show(apply(stateOf(before), (s) => moveToCell(s, backward))), after, `${before} ${backward}`);
  }
  // Outside a table the key is not taken.
  assert.equal(moveToCell(stateOf('plain ‸text')), null);
  assert.equal(moveToCell(stateOf('```\n| a‸ | b |\n| --- | --- |\n```')), null);
});

test('display width counts CJK characters and full-width forms as two columns', () => {
  const cases = [
    ['abc', 3],
    ['中文', 4],
    ['Ａ１', 4],
    ['混合 mix', 8],
    ['e\u0301', 1],
    ['𠀀', 2],
    ['', 0],
  ];
  for (const [text, width] of cases) assert.equal(displayWidth(text), width, text);
});

test('aligning a table pads every column to its widest cell and keeps the alignment colons', () => {
  const before = T(['| 名称 | 数量 | 备注 |', '|:-:|--:|---|', '| 苹果 | 12 | 红富士 |', '| kiwi | 3 |  |']);
  const after = T([
    '| 名称 | 数量 | 备注   |',
    '| :--: | ---: | ------ |',
    '| 苹果 |   12 | 红富士 |'.replace('|   12 |', '| 12   |'),
    '| kiwi | 3    |        |',
  ]);
  const table = findTableAt(before, 0);
  assert.equal(alignedTable(table).insert, after);
  // Every line of the result is as wide on screen as the others.
  const widths = after.split('\n').map(displayWidth);
  assert.ok(widths.every((w) => w === widths[0]), String(widths));
  // As a table action: one change, and aligning again changes nothing.
  const once = apply(stateOf(`‸${before}`), (s) => tableAction(s, 'align-cols').spec);
  assert.equal(once.doc.toString(), after);
  assert.equal(apply(once, (s) => tableAction(s, 'align-cols').spec).doc.toString(), after);
});
