import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LastSession, parseSession, sessionRecord } from '../../../src/renderer/workspace/last_session.js';

const tabs = [
  { id: 1, path: null, dirty: false },
  { id: 2, path: '/n/a.md', dirty: false },
  { id: 3, path: '/n/b.md', dirty: true },
  { id: 4, path: '/n/book.epub', dirty: false, epub: {} },
  { id: 5, path: '/n/c.md', dirty: false },
];

test('the record holds the saved note tabs and the folder; unsaved and book tabs are left to others', () => {
  const record = sessionRecord({ tabs, activeId: 5, folder: '/n', relaunch: true });
  assert.deepEqual(record, { v: 1, tabs: ['/n/a.md', '/n/c.md'], active: '/n/c.md', folder: '/n', relaunch: true });
  assert.deepEqual(parseSession(JSON.stringify(record)), record);
  // An unsaved active tab is not a saved one to return to.
  assert.equal(sessionRecord({ tabs, activeId: 3, folder: null }).active, null);
  for (const bad of ['', 'null', '[]', '{"v":2,"tabs":[]}', '{"v":1}', '{"v":1,"text":"x"}']) {
    assert.equal(parseSession(bad), null, bad);
  }
});

function fixture(stored, enabled) {
  let saved = stored;
  const opened = [];
  const store = {
    save: async (r) => void (saved = r),
    load: async () => saved,
    remove: async () => void (saved = null),
  };
  const tree = { rootPath: null, setRoot: async (p) => void (tree.rootPath = p) };
  const docs = { tabs: [], activeId: null, openFileByPath: async (p) => opened.push(p) };
  const session = new LastSession({ store, docs, tree, enabled: () => enabled });
  return { session, opened, tree, saved: () => saved };
}

test('a start reopens the last session after a relaunch once, and otherwise only with the setting on', async () => {
  const record = { v: 1, tabs: ['/n/a.md', '/n/c.md'], active: '/n/a.md', folder: '/n', relaunch: true };
  const cases = [
    // [stored, setting on, reopened, stored afterwards]
    [record, false, true, null],
    [record, true, true, { ...record, relaunch: false }],
    [{ ...record, relaunch: false }, false, false, { ...record, relaunch: false }],
    [{ ...record, relaunch: false }, true, true, { ...record, relaunch: false }],
    [null, true, false, null],
  ];
  for (const [stored, enabled, reopened, after] of cases) {
    const f = fixture(stored, enabled);
    assert.equal(await f.session.reopen(), reopened, JSON.stringify([stored, enabled]));
    assert.deepEqual(f.opened, reopened ? ['/n/a.md', '/n/c.md', '/n/a.md'] : []);
    assert.equal(f.tree.rootPath, reopened ? '/n' : null);
    assert.deepEqual(f.saved(), after);
  }
});
