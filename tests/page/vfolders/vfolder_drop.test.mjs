// Dropping notes onto a virtual folder: only notes are taken, and one drop that arrives through
// both channels counts once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VFolderStore } from '../../../src/renderer/vfolders/vfolder_store.js';
import { VFolderTree } from '../../../src/renderer/vfolders/vfolders.js';

test('a drop is taken once, only for notes, and says where the note went', () => {
  const storage = { map: new Map(), getItem(k) { return this.map.get(k) ?? null; }, setItem(k, v) { this.map.set(k, v); } };
  const store = new VFolderStore({ storage });
  const folder = store.addFolder(null, '项目');
  const toasts = [];
  const el = { innerHTML: '', addEventListener() {}, querySelector: () => null };
  const tree = new VFolderTree(el, store, { toast: (m) => toasts.push(m) });
  const row = { dataset: { id: folder.id }, classList: { remove() {} }, querySelector: () => ({ textContent: ' 项目 ' }) };
  const cases = [
    // [path, row, time in ms, accepted, toast]
    ['/n/pic.png', row, 0, false, '仅支持 Markdown / 文本文件归入'],
    ['', row, 0, false, null],
    ['/n/a.md', { dataset: {} }, 0, false, null],
    ['/n/a.md', row, 1000, true, '已归入「项目」'],
    ['/n/a.md', row, 1400, false, null], // the same drop through the other channel
    ['/n/b.MD', row, 1450, true, '已归入「项目」'],
    ['/n/a.md', row, 2000, true, '已在文件夹中'],
  ];
  for (const [path, target, at, accepted, toast] of cases) {
    const before = toasts.length;
    assert.equal(tree.assignDrop(path, target, at), accepted, `${path} at ${at}`);
    assert.deepEqual(toasts.slice(before), toast ? [toast] : [], `${path} at ${at}`);
  }
  assert.deepEqual(store.findFolder(folder.id).files.map((r) => r.path), ['/n/b.MD', '/n/a.md']);
});
