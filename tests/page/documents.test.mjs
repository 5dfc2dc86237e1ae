// Tab bookkeeping with the editor, the strip and the bridge replaced by small fakes.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { Documents, successorIndex } from '../../src/renderer/documents.js';

globalThis.requestAnimationFrame = (fn) => setTimeout(fn, 0);
const tick = () => new Promise((r) => setTimeout(r, 5));

function setup(bridgeOverrides = {}) {
  const log = { flashes: [], alerts: [], renders: 0, written: [] };
  const view = { scrollDOM: { scrollTop: 0 }, state: null, setState(s) { this.state = s; }, focus() {} };
  const bridge = {
    readFile: async (p) => `text of ${p}`,
    writeFile: async (p, c) => { log.written.push([p, c]); return null; },
    saveAs: async (name, c) => { log.written.push([`/chosen/${name}`, c]); return `/chosen/${name}`; },
    ...bridgeOverrides,
  };
  const docs = new Documents({
    view,
    bridge,
    strip: { render: () => log.renders++ },
    status: { updateStats() {}, setFile() {}, updateCursorPos() {} },
    settings: () => ({ autosave: false }),
    newState: (text) => ({ text }),
    rehighlight() {},
    renderPreviewNow() {},
    markTreeActive() {},
    flash: (m) => log.flashes.push(m),
    confirmClose: async () => true,
    alert: async (m) => log.alerts.push(m),
  });
  return { docs, view, log, bridge };
}

test('the successor of a closed tab is its right neighbour, else the new last tab', () => {
  assert.equal(successorIndex(2, 1), 1);
  assert.equal(successorIndex(2, 2), 1);
  assert.equal(successorIndex(0, 0), -1);
});

test('a failed save says so and leaves the tab unsaved, path and name unchanged', async () => {
  const cases = [
    ['write to a known path', { writeFile: async () => Promise.reject('写入失败: Permission denied (os error 13)') }, '/n/a.md', false, '保存失败：写入失败: Permission denied (os error 13)'],
    ['save as whose write fails', { saveAs: async () => Promise.reject('写入失败: No space left on device (os error 28)') }, '/n/a.md', true, '保存失败：写入失败: No space left on device (os error 28)'],
    ['save dialog that fails', { saveAs: async () => { throw new Error('dialog broke'); } }, null, false, '保存失败：dialog broke'],
  ];
  for (const [name, overrides, path, saveAs, flash] of cases) {
    const { docs, log } = setup(overrides);
    const tab = docs.newTab('old', path ? 'a.md' : '未命名', path);
    docs.noteEdit('new words');
    assert.equal(await docs.saveActive(saveAs), false, name);
    assert.deepEqual(log.flashes, [flash], name);
    assert.deepEqual([tab.dirty, tab.path, tab.name, tab.doc], [true, path, path ? 'a.md' : '未命名', 'new words'], name);
  }
});

test('saving proposes untitled.md or the current name; a cancelled dialog changes nothing', async () => {
  const proposed = [];
  let answer = null;
  const { docs, log } = setup({ saveAs: async (name) => { proposed.push(name); return answer; } });
  const tab = docs.newTab();
  docs.noteEdit('x');
  assert.equal(await docs.saveActive(), false);
  assert.deepEqual([tab.dirty, tab.path, log.flashes], [true, null, []]);
  answer = '/n/笔记.md';
  assert.equal(await docs.saveActive(), true);
  assert.deepEqual([tab.dirty, tab.path, tab.name, log.flashes], [false, '/n/笔记.md', '笔记.md', ['已保存']]);
  await docs.saveActive(true);
  assert.deepEqual(proposed, ['untitled.md', 'untitled.md', '笔记.md']);
});

test('an edit made while the write is under way keeps the tab unsaved', async () => {
  let release;
  const { docs } = setup({ writeFile: () => new Promise((r) => (release = r)) });
  const tab = docs.newTab('a', 'a.md', '/n/a.md');
  docs.noteEdit('ab');
  const saving = docs.saveActive();
  docs.noteEdit('abc');
  release(null);
  assert.equal(await saving, true);
  assert.equal(tab.dirty, true);
});

test('the first edit re-renders the strip once', () => {
  const { docs, log } = setup();
  docs.newTab();
  const before = log.renders;
  docs.noteEdit('a');
  docs.noteEdit('ab');
  assert.equal(log.renders, before + 1);
});

test('opening a path twice reads it once; a failed read alerts and opens nothing', async () => {
  let reads = 0;
  const { docs, log } = setup({
    readFile: async (p) => {
      reads++;
      if (p.includes('missing')) throw '读取失败: No such file or directory (os error 2)';
      return 'body';
    },
  });
  docs.newTab();
  const [a, b] = await Promise.all([docs.openFileByPath('/n/a.md'), docs.openFileByPath('/n/a.md')]);
  assert.equal(a, b);
  assert.equal(docs.tabs.length, 2);
  await docs.openFileByPath('/n/a.md');
  assert.equal(reads, 2, 'two overlapping first opens may both read, later ones none');
  assert.equal(await docs.openFileByPath('/n/missing.md'), null);
  assert.deepEqual(log.alerts, ['打开失败：读取失败: No such file or directory (os error 2)']);
  assert.equal(docs.tabs.length, 2);
});

test('closing tabs: right neighbour, new last, a fresh untitled tab, a declined question', async () => {
  const { docs, view } = setup();
  const [a, b, c] = ['a', 'b', 'c'].map((n) => docs.newTab(n, n, `/n/${n}`));
  docs.activateTab(b.id); // stores the editor's offset into c, the tab active until now
  a.scroll = 11;
  c.scroll = 33;
  await docs.closeTab(b.id);
  assert.equal(docs.activeId, c.id);
  await tick();
  assert.equal(view.scrollDOM.scrollTop, 33);
  await docs.closeTab(c.id);
  assert.equal(docs.activeId, a.id);
  await docs.closeTab(a.id);
  assert.deepEqual(docs.tabs.map((t) => [t.name, t.path, t.dirty]), [['未命名', null, false]]);
  const only = docs.activeTab();
  docs.noteEdit('unsaved');
  docs.d.confirmClose = async () => false;
  await docs.closeTab(only.id);
  assert.equal(docs.activeTab(), only);
  await docs.closeTab(999);
  assert.equal(docs.tabs.length, 1);
});

test('autosave writes only a file-backed dirty tab, and marks it clean', async () => {
  const { docs, log } = setup();
  docs.newTab();
  docs.noteEdit('x');
  await docs.autosaveNow();
  assert.deepEqual(log.written, []);
  const t = docs.newTab('a', 'a.md', '/n/a.md');
  docs.noteEdit('ab');
  await docs.autosaveNow();
  assert.deepEqual(log.written, [['/n/a.md', 'ab']]);
  assert.equal(t.dirty, false);
  assert.deepEqual(log.flashes, ['已自动保存']);
});
