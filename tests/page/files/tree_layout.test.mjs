// The tree laid out flat with fixed row heights, and which rows a scrolled view draws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ROW_HEIGHT,
  centredScrollTop,
  flattenTree,
  missingListings,
  revealScrollTop,
  rowOffsets,
  visibleRange,
} from '../../../src/renderer/files/tree_layout.js';
import { indentOf, noteRow } from '../../../src/renderer/files/tree_rows.js';

const dir = (path) => ({ name: path.split('/').pop(), path, is_dir: true });
const note = (path) => ({ name: path.split('/').pop(), path, is_dir: false });

// Listings as the tree keeps them: shown folders and notes, or the host's failure text.
const listings = new Map([
  ['/n', { folders: [dir('/n/a'), dir('/n/b'), dir('/n/e')], notes: [note('/n/top.md')] }],
  ['/n/a', { folders: [dir('/n/a/deep')], notes: [note('/n/a/1.md')] }],
  ['/n/a/deep', { folders: [], notes: [note('/n/a/deep/2.md')] }],
  ['/n/b', { error: 'Permission denied (os error 13)' }],
  ['/n/e', { folders: [], notes: [] }],
]);
const listing = (p) => listings.get(p);

test('open folders are followed by their listing, depth by depth', () => {
  const cases = [
    // [expanded folders, rows as kind:name@depth]
    [[], ['root:n@0', 'folder:a@1', 'folder:b@1', 'folder:e@1', 'note:top.md@1']],
    [['/n/a'], ['root:n@0', 'folder:a@1', 'folder:deep@2', 'note:1.md@2', 'folder:b@1', 'folder:e@1', 'note:top.md@1']],
    [['/n/a/deep'], ['root:n@0', 'folder:a@1', 'folder:b@1', 'folder:e@1', 'note:top.md@1']],
    [['/n/a', '/n/a/deep', '/n/b', '/n/e'],
      ['root:n@0', 'folder:a@1', 'folder:deep@2', 'note:2.md@3', 'note:1.md@2', 'folder:b@1', 'error:@2', 'folder:e@1', 'empty:@2', 'note:top.md@1']],
  ];
  for (const [open, want] of cases) {
    const rows = flattenTree('/n', 'n', new Set(open), listing);
    assert.deepEqual(rows.map((r) => `${r.kind}:${r.name ?? ''}@${r.depth}`), want, open.join(','));
  }
});

test('only listings that an open chain reaches are asked for', () => {
  const partial = (p) => (p === '/n/a/deep' ? undefined : listing(p));
  assert.deepEqual(missingListings('/n', new Set(['/n/a', '/n/a/deep', '/n/x']), partial), ['/n/a/deep']);
  assert.deepEqual(missingListings('/n', new Set(['/n/a/deep']), partial), [], 'a closed parent hides it');
  assert.deepEqual(missingListings('/m', new Set(), listing), ['/m']);
});

test('a scrolled view draws the rows it covers and a margin, however many rows there are', () => {
  const rows = [{ kind: 'root' }, ...Array.from({ length: 10000 }, () => ({ kind: 'note' }))];
  const tops = rowOffsets(rows);
  assert.equal(tops[rows.length], 26 * 10001);
  const cases = [
    // [scrollTop, view height, overscan, first, last]
    [0, 260, 0, 0, 11],
    [0, 260, 12, 0, 23],
    [26 * 5000, 520, 12, 4988, 5033],
    [26 * 5000 + 13, 520, 0, 5000, 5021],
    [26 * 20000, 520, 12, 9988, 10001],
  ];
  for (const [top, height, over, first, last] of cases) {
    assert.deepEqual(visibleRange(tops, top, height, over), { first, last }, `${top}/${height}`);
  }
  assert.deepEqual(visibleRange(rowOffsets([]), 0, 500), { first: 0, last: 0 });
});

test('rows of mixed heights: scroll positions to centre or reveal one', () => {
  const rows = [{ kind: 'root' }, { kind: 'empty' }, { kind: 'error' }, { kind: 'note' }, { kind: 'note' }];
  const tops = rowOffsets(rows);
  assert.deepEqual([...tops], [0, 26, 64, 124, 150, 176]);
  assert.deepEqual(visibleRange(tops, 70, 10, 0), { first: 2, last: 3 });
  assert.equal(centredScrollTop(tops, 3, 100), 76);
  assert.equal(centredScrollTop(tops, 0, 100), 0, 'never above the top');
  assert.equal(centredScrollTop(tops, 4, 100), 76, 'never past the end');
  assert.equal(revealScrollTop(tops, 4, 0, 100), 76);
  assert.equal(revealScrollTop(tops, 0, 50, 100), 0);
  assert.equal(revealScrollTop(tops, 3, 60, 100), null, 'already in view');
  assert.equal(ROW_HEIGHT.match, 28);
});

test('indentation grows at every depth, also past eight levels', () => {
  const pads = [1, 2, 8, 9, 12].map(indentOf);
  assert.deepEqual(pads, [10, 24, 108, 122, 164]);
  assert.match(noteRow(note('/n/x.md'), 12), /style="padding-left:164px"/);
});

test('a name that is not valid text is listed but cannot be opened or dragged', () => {
  const html = noteRow({ ...note('/n/bad\uFFFD.md'), name_lossy: true }, 1);
  assert.match(html, /data-file="0"/);
  assert.match(html, /tree-unopenable/);
  assert.doesNotMatch(html, /draggable|tree-assign/);
});
