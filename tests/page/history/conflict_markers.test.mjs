// Git's conflict markers split into the two sides of the merge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hasConflictMarkers, splitConflictMarkers } from '../../../src/renderer/history/conflict_markers.js';

test('conflicts split into ours and theirs, text around them on both sides', () => {
  const cases = [
    {
      name: 'one conflict with labels',
      text: '# 标题\n<<<<<<< HEAD\n我的一行\n=======\n他的一行\n>>>>>>> feature\n尾巴\n',
      ours: '# 标题\n我的一行\n尾巴\n',
      theirs: '# 标题\n他的一行\n尾巴\n',
      conflicts: 1,
    },
    {
      name: 'diff3 style keeps the base apart',
      text: 'a\n<<<<<<< ours\nx\n||||||| base\no\n=======\ny\n>>>>>>> theirs\nb\n',
      ours: 'a\nx\nb\n',
      theirs: 'a\ny\nb\n',
      base: 'a\no\nb\n',
      conflicts: 1,
    },
    {
      name: 'two conflicts, one side empty, CRLF endings',
      text: '<<<<<<<\r\n1\r\n=======\r\n>>>>>>>\r\nmid\r\n<<<<<<< a\r\n2\r\n=======\r\n3\r\n>>>>>>> b',
      ours: '1\r\nmid\r\n2\r\n',
      theirs: 'mid\r\n3\r\n',
      conflicts: 2,
    },
    {
      name: 'a heading underline outside a conflict is text',
      text: '标题\n=======\n<<<<<<< HEAD\nA\n=======\nB\n>>>>>>> x\n',
      ours: '标题\n=======\nA\n',
      theirs: '标题\n=======\nB\n',
      conflicts: 1,
    },
  ];
  for (const c of cases) {
    const got = splitConflictMarkers(c.text);
    assert.equal(got.ours, c.ours, c.name);
    assert.equal(got.theirs, c.theirs, c.name);
    assert.equal(got.conflicts, c.conflicts, c.name);
    if (c.base) assert.equal(got.base, c.base, c.name);
    assert.equal(hasConflictMarkers(c.text), true, c.name);
  }
});

test('texts without a complete conflict are none', () => {
  const cases = [
    ['plain', '# 笔记\n正文\n'],
    ['heading underline only', '标题\n=======\n'],
    ['markers not at a line start', '  <<<<<<< HEAD\nA\n=======\nB\n>>>>>>> x\n'],
    ['eight characters', '<<<<<<<< HEAD\nA\n=======\nB\n>>>>>>>> x\n'],
    ['never closed', '<<<<<<< HEAD\nA\n=======\nB\n'],
    ['no separator', '<<<<<<< HEAD\nA\n>>>>>>> x\n'],
    ['separator with text after it', '<<<<<<< HEAD\nA\n======= no\nB\n>>>>>>> x\n'],
    ['empty', ''],
  ];
  for (const [name, text] of cases) {
    assert.equal(splitConflictMarkers(text), null, name);
    assert.equal(hasConflictMarkers(text), false, name);
  }
});

test('an unclosed conflict after a complete one stays as text on both sides', () => {
  const text = '<<<<<<< a\n1\n=======\n2\n>>>>>>> b\n<<<<<<< c\n3\n';
  const got = splitConflictMarkers(text);
  assert.equal(got.conflicts, 1);
  assert.equal(got.ours, '1\n<<<<<<< c\n3\n');
  assert.equal(got.theirs, '2\n<<<<<<< c\n3\n');
});
