// Conflict copies of sync tools recognised by name, and the marks of one folder's notes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  conflictMarks,
  conflictPairs,
  isSyncToolPath,
  parseConflictName,
} from '../../../src/renderer/history/conflict_names.js';
import { visibleEntries } from '../../../src/renderer/files/tree_paths.js';

test('conflict copies name their note and their sync tool; other names are no copies', () => {
  const cases = [
    // [name, original, kind]
    ['周记.sync-conflict-20240105-093000-ABCDEFG.md', '周记.md', 'syncthing'],
    ['a.b.sync-conflict-20231231-235959-Z9Y8X7W.markdown', 'a.b.markdown', 'syncthing'],
    ['Notes.sync-conflict-20240105-093000-abcdefg.TXT', 'Notes.TXT', 'syncthing'],
    ['周记 (conflicted copy 2024-01-05 093000).md', '周记.md', 'nextcloud'],
    ['读书 笔记 (Conflicted Copy 2024-01-05 093000).md', '读书 笔记.md', 'nextcloud'],
    ["周记 (小王's conflicted copy 2024-01-05).md", '周记.md', 'dropbox'],
    ["plan (Li Lei's MacBook Pro's conflicted copy 2024-01-05).md", 'plan.md', 'dropbox'],
    ["plan (Ann's conflicted copy 2024-01-05 (1)).md", 'plan.md', 'dropbox'],
    // Not copies: other extensions, wrong date shapes, missing parts, the original itself.
    ['周记.md', null],
    ['周记.sync-conflict-20240105-093000-ABCDEFG.pdf', null],
    ['周记.sync-conflict-2024015-093000-ABCDEFG.md', null],
    ['周记.sync-conflict-20240105-093000-ABCDEF.md', null],
    ['.sync-conflict-20240105-093000-ABCDEFG.md', null],
    ['周记 (conflicted copy 2024-01-05).md', null],
    ['周记 (conflicted copy 2024-01-05 0930).md', null],
    ["周记 (小王's conflicted copy 2024-1-5).md", null],
    [' (conflicted copy 2024-01-05 093000).md', null],
    ['周记(conflicted copy 2024-01-05 093000).md', null],
    ['关于 conflicted copy 的说明.md', null],
  ];
  for (const [name, original, kind] of cases) {
    const got = parseConflictName(name);
    if (original === null) assert.equal(got, null, name);
    else assert.deepEqual(got, { original, kind }, name);
  }
});

test('pairs keep copies beside their note and leave the sync tools\' folders alone', () => {
  const pairs = conflictPairs([
    '/n/周记.md',
    '/n/周记.sync-conflict-20240105-093000-ABCDEFG.md',
    '/n/sub/plan (conflicted copy 2024-01-05 093000).md',
    '/n/.stversions/周记.sync-conflict-20240105-093000-ABCDEFG.md',
    '/n/.sync/x (conflicted copy 2024-01-05 093000).md',
    '/n/sub/plain.md',
  ]);
  assert.deepEqual(pairs, [
    { note: '/n/周记.md', copy: '/n/周记.sync-conflict-20240105-093000-ABCDEFG.md', kind: 'syncthing' },
    { note: '/n/sub/plan.md', copy: '/n/sub/plan (conflicted copy 2024-01-05 093000).md', kind: 'nextcloud' },
  ]);
  for (const path of ['/n/.stversions/a.md', '/n/.stfolder', '/n/x/.sync/a.md']) assert.ok(isSyncToolPath(path), path);
  assert.equal(isSyncToolPath('/n/stversions/a.md'), false);
});

test('a folder\'s marks: the note with copies lists them, each copy names its note', () => {
  const marks = conflictMarks([
    'a.md',
    'a.sync-conflict-20240105-093000-ABCDEFG.md',
    "a (Bo's conflicted copy 2024-01-05).md",
    'b.sync-conflict-20240105-093000-ABCDEFG.md', // its note is gone: only the copy is marked
    'c.md',
  ]);
  assert.deepEqual(marks.get('a.md'), {
    role: 'note',
    copies: ['a.sync-conflict-20240105-093000-ABCDEFG.md', "a (Bo's conflicted copy 2024-01-05).md"],
  });
  assert.equal(marks.get('a.sync-conflict-20240105-093000-ABCDEFG.md').note, 'a.md');
  assert.equal(marks.get('b.sync-conflict-20240105-093000-ABCDEFG.md').role, 'copy');
  assert.equal(marks.has('b.md'), false);
  assert.equal(marks.has('c.md'), false);
});

test('the tree never lists the sync tools\' own folders and files', () => {
  const { folders, notes } = visibleEntries([
    { name: '.stversions', path: '/n/.stversions', is_dir: true },
    { name: '.stfolder', path: '/n/.stfolder', is_dir: true },
    { name: '.sync', path: '/n/.sync', is_dir: true },
    { name: 'docs', path: '/n/docs', is_dir: true },
    { name: '.stignore', path: '/n/.stignore', is_dir: false },
    { name: 'a.md', path: '/n/a.md', is_dir: false },
  ]);
  assert.deepEqual(folders.map((f) => f.name), ['docs']);
  assert.deepEqual(notes.map((f) => f.name), ['a.md']);
});
