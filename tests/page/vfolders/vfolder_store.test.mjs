// The virtual-folder store: its invariants, and what happens to stored text it cannot read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VFolderStore, STORE_KEY, BACKUP_KEY } from '../../../src/renderer/vfolders/vfolder_store.js';

class MemoryStorage {
  constructor(init = {}, { failWrites = false } = {}) {
    this.map = new Map(Object.entries(init));
    this.failWrites = failWrites;
  }
  getItem(k) {
    return this.map.has(k) ? this.map.get(k) : null;
  }
  setItem(k, v) {
    if (this.failWrites) throw new Error('quota');
    this.map.set(k, String(v));
  }
}

const make = (init, opts) => {
  const storage = new MemoryStorage(init, opts);
  let r = 0;
  const store = new VFolderStore({ storage, now: () => 1000, random: () => (r += 0.1) % 1 });
  return { store, storage, saved: () => JSON.parse(storage.getItem(STORE_KEY)) };
};

test('folders nest three levels at most and ids are unique', () => {
  const { store, saved } = make();
  const a = store.addFolder(null, '  甲  ');
  const b = store.addFolder(a.id, '乙');
  const c = store.addFolder(b.id, '丙');
  assert.equal(a.name, '甲', 'the name is trimmed');
  assert.ok(c);
  assert.equal(store.addFolder(c.id, '丁'), false, 'a level-3 folder takes no sub-folder');
  assert.equal(store.addFolder('vf_missing', 'x'), false);
  assert.deepEqual(store.foldersFlat().map((f) => [f.name, f.depth]), [['甲', 1], ['乙', 2], ['丙', 3]]);
  assert.deepEqual([store.canAddChild(null), store.canAddChild(b.id), store.canAddChild(c.id)], [true, true, false]);
  assert.equal(new Set([a.id, b.id, c.id]).size, 3);
  assert.match(a.id, /^vf_1000_[0-9a-z]{1,5}$/);
  assert.equal(saved()[0].children[0].children[0].name, '丙', 'every change is stored');
});

test('a note is in one folder at most', () => {
  const { store, saved } = make();
  const a = store.addFolder(null, 'A');
  const b = store.addFolder(null, 'B');
  const sub = store.addFolder(a.id, 'A1');
  const cases = [
    // [move to, where the note is afterwards]
    [a.id, 'A'],
    [b.id, 'B'],
    [sub.id, 'A1'],
    [null, null],
    ['vf_gone', null],
  ];
  for (const [to, want] of cases) {
    store.moveFileToFolder('/n/x.md', to);
    assert.equal(store.folderOfFile('/n/x.md')?.name ?? null, want, `move to ${to}`);
    let holders = 0;
    store.walk((f) => {
      holders += f.files.filter((r) => r.path === '/n/x.md').length;
    });
    assert.equal(holders, want ? 1 : 0);
  }
  store.moveFileToFolder('/n/dir\\name.md', b.id);
  assert.deepEqual(saved()[1].files, [{ path: '/n/dir\\name.md', name: 'dir\\name.md' }], 'a "\\" is part of a name');
  assert.equal(store.removeFile(b.id, '/n/dir\\name.md'), true);
  assert.equal(store.removeFile('vf_gone', '/n/x.md'), false);
});

test('deleting a folder takes its whole subtree and its references', () => {
  const { store } = make();
  const a = store.addFolder(null, 'A');
  const a1 = store.addFolder(a.id, 'A1');
  const a2 = store.addFolder(a1.id, 'A2');
  store.addFolder(null, 'B');
  store.moveFileToFolder('/n/deep.md', a2.id);
  assert.equal(store.removeFolder(a.id), true);
  assert.deepEqual(store.foldersFlat().map((f) => f.name), ['B']);
  assert.equal(store.folderOfFile('/n/deep.md'), null);
  assert.equal(store.removeFolder(a.id), false);
});

test('stored text that cannot be read is kept aside and never overwritten', () => {
  const cases = ['{not json', '{"a":1}', '"text"', 'null', '42'];
  for (const raw of cases) {
    const { store, storage } = make({ [STORE_KEY]: raw });
    assert.equal(store.loadProblem, 'unreadable', raw);
    assert.deepEqual(store.folders, [], raw);
    assert.equal(storage.getItem(BACKUP_KEY), raw, raw);
    store.addFolder(null, '新');
    // The backup holds the old text; the next change may then use the key.
    assert.equal(storage.getItem(BACKUP_KEY), raw, raw);
  }
  // With nowhere to keep the text, the folders live in memory only.
  const storage = new MemoryStorage({ [STORE_KEY]: '{broken' }, { failWrites: true });
  const store = new VFolderStore({ storage });
  assert.equal(store.writesBlocked, true);
  storage.failWrites = false;
  store.addFolder(null, '新');
  assert.equal(storage.getItem(STORE_KEY), '{broken');
  // A missing key is an empty start, not a problem.
  assert.equal(make().store.loadProblem, null);
});

test('stored records of the wrong shape are normalised on load', () => {
  const stored = [
    { id: 'vf_1', name: 'A', files: [{ path: '/n/a.md' }, { name: 'no path' }, '/n/b.md'] },
    'not a folder',
    { id: 'vf_1', name: 7, children: 'oops', files: null },
    { name: 'C', children: [{ id: 'vf_c1', name: 'C1', files: [{ path: '/n/a.md', name: 'dup' }] }] },
  ];
  const { store } = make({ [STORE_KEY]: JSON.stringify(stored) });
  assert.equal(store.loadProblem, null);
  const flat = store.foldersFlat();
  assert.deepEqual(flat.map((f) => [f.name, f.depth]), [['A', 1], ['7', 1], ['C', 1], ['C1', 2]]);
  assert.equal(new Set(flat.map((f) => f.id)).size, 4, 'duplicate and missing ids are replaced');
  assert.deepEqual(store.findFolder('vf_1').files, [
    { path: '/n/a.md', name: 'a.md' },
    { path: '/n/b.md', name: 'b.md' },
  ]);
  assert.deepEqual(store.findFolder('vf_c1').files, [], 'a path stays in the first folder holding it');
  store.walk((f) => {
    assert.ok(Array.isArray(f.children) && Array.isArray(f.files));
  });
});

test('a failed write keeps the folders in memory', () => {
  const { store, storage } = make();
  storage.failWrites = true;
  assert.ok(store.addFolder(null, 'A'));
  assert.deepEqual(store.foldersFlat().map((f) => f.name), ['A']);
});

test('references follow notes renamed on disk', () => {
  const { store, saved } = make();
  const a = store.addFolder(null, 'A');
  const sub = store.addFolder(a.id, 'A1');
  store.moveFileToFolder('/n/dir/x.md', a.id);
  store.moveFileToFolder('/n/y.md', sub.id);
  const moved = (p) => (p.startsWith('/n/dir/') ? `/n/renamed/${p.slice(7)}` : null);
  assert.equal(store.renamePaths(moved), 1);
  assert.deepEqual(saved()[0].files, [{ path: '/n/renamed/x.md', name: 'x.md' }]);
  assert.equal(store.renamePaths((p) => (p === '/n/y.md' ? '/n/z.md' : null)), 1);
  assert.equal(store.folderOfFile('/n/z.md')?.name, 'A1');
  assert.equal(store.renamePaths(() => null), 0);
});
