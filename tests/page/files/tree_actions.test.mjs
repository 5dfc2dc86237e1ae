// The file tree's operations on plain values: targets, renamed paths and keyboard moves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { keyMove, movedPath, parentOf, rowActions, targetFolder } from '../../../src/renderer/files/tree_actions.js';
import { flattenTree } from '../../../src/renderer/files/tree_layout.js';

test('a rename carries the entry and everything below it, nothing else', () => {
  const cases = [
    // [path, from, to, moved]
    ['/n/a.md', '/n/a.md', '/n/b.md', '/n/b.md'],
    ['/n/dir/x/y.md', '/n/dir', '/n/folder', '/n/folder/x/y.md'],
    ['/n/dir2/y.md', '/n/dir', '/n/folder', null],
    ['/n/other.md', '/n/a.md', '/n/b.md', null],
    ['/n/a\\b.md', '/n/a\\b.md', '/n/c.md', '/n/c.md'],
    [null, '/n/a.md', '/n/b.md', null],
  ];
  for (const [path, from, to, want] of cases) assert.equal(movedPath(path, from, to), want, `${path}: ${from} -> ${to}`);
});

test('new entries go into a folder row, or beside a note', () => {
  assert.equal(targetFolder({ kind: 'folder', path: '/n/sub' }), '/n/sub');
  assert.equal(targetFolder({ kind: 'root', path: '/n' }), '/n');
  assert.equal(targetFolder({ kind: 'note', path: '/n/sub/a.md' }), '/n/sub');
  assert.equal(targetFolder({ kind: 'match', path: '/n/a\\b.md' }), '/n');
  assert.equal(parentOf('/a.md'), '/');
  assert.equal(parentOf('C:\\mock\\n\\a.md'), 'C:\\mock\\n');
  assert.deepEqual(rowActions('root'), ['newNote', 'newFolder', 'reveal', 'copyPath', 'deletedNotes']);
  assert.ok(rowActions('note').includes('trash'));
});

test('the keyboard walks the rows, folds folders and climbs to the parent', () => {
  const dir = (path) => ({ name: path.split('/').pop(), path, is_dir: true });
  const note = (path) => ({ name: path.split('/').pop(), path, is_dir: false });
  const listings = new Map([
    ['/n', { folders: [dir('/n/a'), dir('/n/e')], notes: [note('/n/z.md')] }],
    ['/n/a', { folders: [], notes: [note('/n/a/1.md')] }],
    ['/n/e', { folders: [], notes: [] }],
  ]);
  // rows: 0 root, 1 a (open), 2 a/1.md, 3 e (open), 4 empty, 5 z.md
  const rows = flattenTree('/n', 'n', new Set(['/n/a', '/n/e']), (p) => listings.get(p));
  const cases = [
    // [from, key, result]
    [0, 'ArrowDown', { index: 1 }],
    [3, 'ArrowDown', { index: 5 }],
    [5, 'ArrowDown', { index: 5 }],
    [5, 'ArrowUp', { index: 3 }],
    [0, 'ArrowUp', { index: 0 }],
    [1, 'ArrowRight', { index: 2 }],
    [1, 'ArrowLeft', { toggle: 1 }],
    [2, 'ArrowLeft', { index: 1 }],
    [5, 'ArrowLeft', { index: 0 }],
    [2, 'ArrowRight', null],
    [2, 'End', { index: 5 }],
    [4, 'Home', { index: 0 }],
    [-1, 'ArrowDown', { index: 0 }],
    [2, 'x', null],
  ];
  for (const [from, key, want] of cases) assert.deepEqual(keyMove(rows, from, key), want, `${from} ${key}`);
  const closed = flattenTree('/n', 'n', new Set(), (p) => listings.get(p));
  assert.deepEqual(keyMove(closed, 1, 'ArrowRight'), { toggle: 1 });
});

test('the context menu opens at the pointer and stays inside the window', async () => {
  const { menuPlace } = await import('../../../src/renderer/files/tree_menu.js');
  const view = { width: 800, height: 600 };
  const size = { width: 170, height: 200 };
  const cases = [
    [{ x: 100, y: 100 }, { left: 100, top: 100 }],
    [{ x: 750, y: 100 }, { left: 580, top: 100 }],
    [{ x: 100, y: 550 }, { left: 100, top: 350 }],
    [{ x: 100, y: 150 }, { left: 100, top: 150 }],
  ];
  for (const [at, want] of cases) assert.deepEqual(menuPlace(at, size, view), want, JSON.stringify(at));
  assert.deepEqual(menuPlace({ x: 10, y: 100 }, { width: 170, height: 700 }, view), { left: 10, top: 6 });
});
