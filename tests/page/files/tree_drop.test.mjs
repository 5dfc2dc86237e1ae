// Moving an entry by dropping it on a folder row: which drops move, where the entry lands, and
// the move that takes it back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { canDropInto, dropFolderOf, pathInFolder, undoMove } from '../../../src/renderer/files/tree_drop.js';

test('a drop moves only into another folder, and a folder never into itself or below it', () => {
  const cases = [
    // [from, isDir, folder, moves]
    ['/n/a.md', false, '/n/sub', true],
    ['/n/sub/a.md', false, '/n', true],
    ['/n/a.md', false, '/n', false],
    ['/n/sub/a.md', false, '/n/sub', false],
    ['/n/box', true, '/n/sub', true],
    ['/n/box', true, '/n/box', false],
    ['/n/box', true, '/n/box/inner/deeper', false],
    ['/n/box', true, '/n/box2', true],
    ['/n/box', true, '/n', false],
    ['/n/a\\b.md', false, '/n/a', true],
    [null, false, '/n', false],
    ['/n/a.md', false, null, false],
  ];
  for (const [from, isDir, folder, want] of cases) assert.equal(canDropInto(from, isDir, folder), want, `${from} -> ${folder}`);
});

test('a moved entry keeps its name, and the undo sends it back to where it was', () => {
  const cases = [
    // [from, folder, landed]
    ['/n/a.md', '/n/sub', '/n/sub/a.md'],
    ['/n/sub/deep/a.md', '/n', '/n/a.md'],
    ['/n/a\\b.md', '/n/x', '/n/x/a\\b.md'],
    ['/n/box', '/n/sub/', '/n/sub/box'],
    ['C:\\mock\\n\\a.md', 'C:\\mock\\n\\sub', 'C:\\mock\\n\\sub\\a.md'],
  ];
  for (const [from, folder, landed] of cases) {
    const to = pathInFolder(from, folder);
    assert.equal(to, landed, `${from} -> ${folder}`);
    const back = undoMove(from, to);
    assert.equal(back.path, to);
    assert.equal(pathInFolder(back.path, back.folder), from);
  }
});

test('only folder and root rows take a drop', () => {
  assert.equal(dropFolderOf({ kind: 'folder', path: '/n/sub' }), '/n/sub');
  assert.equal(dropFolderOf({ kind: 'root', path: '/n' }), '/n');
  for (const kind of ['note', 'match', 'empty', 'error']) assert.equal(dropFolderOf({ kind, path: '/n/a.md' }), null, kind);
  assert.equal(dropFolderOf(null), null);
});
