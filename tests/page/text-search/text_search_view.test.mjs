// The full-text results' markup: matches marked by UTF-16 ranges of the whole line (also when the
// line comes cut), everything escaped, and the summary line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { markedLine, summaryText } from '../../../src/renderer/text-search/text_search_view.js';

test('matches are marked by UTF-16 offsets in the whole line', () => {
  const cases = [
    { text: 'a <b> c', start: 0, ranges: [[2, 5]], want: 'a <mark>&lt;b&gt;</mark> c' },
    // An astral character is two units: the range after it still lands on the word.
    { text: '😀abc', start: 0, ranges: [[2, 5]], want: '😀<mark>abc</mark>' },
    // A cut line: offsets count from the line's start, not the text's.
    { text: 'xxneedle', start: 100, ranges: [[102, 108]], want: 'xx<mark>needle</mark>' },
    // A range before the cut text is left out; one running past its end is clipped.
    { text: 'abc', start: 10, ranges: [[0, 3], [11, 50]], want: 'a<mark>bc</mark>' },
    { text: 'aa', start: 0, ranges: [], want: 'aa' },
  ];
  for (const c of cases) assert.equal(markedLine(c.text, c.start, c.ranges), c.want, c.text);
});

test('the summary says what was found and what was skipped', () => {
  assert.equal(summaryText({ notes_matched: 2, matches: 5, skipped_not_utf8: 0 }), '2 篇笔记中找到 5 处');
  assert.equal(
    summaryText({ notes_matched: 1, matches: 1, skipped_not_utf8: 3, truncated: true }),
    '1 篇笔记中找到 1 处，仅列出前面的匹配行，已跳过 3 个非 UTF-8 文件',
  );
  assert.equal(
    summaryText({ notes_matched: 0, matches: 0, skipped_too_large: 2, unreadable: 1 }),
    '无结果，已跳过 2 个过大的文件，1 个文件无法读取',
  );
  assert.equal(summaryText({ notes_matched: 0, matches: 0 }), '无结果');
});
