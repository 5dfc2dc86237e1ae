// Tab bookkeeping with the editor, the strip and the bridge replaced by small fakes.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { Documents, successorIndex } from '../../../src/renderer/workspace/documents.js';

globalThis.requestAnimationFrame = (fn) => setTimeout(fn, 0);
const tick = () => new Promise((r) => setTimeout(r, 5));

function setup(bridgeOverrides = {}, settings = { autosave: false }) {
  const log = { flashes: [], alerts: [], renders: 0, written: [], recent: [] };
  const view = { scrollDOM: { scrollTop: 0 }, state: null, setState(s) { this.state = s; }, focus() {} };
  const bridge = {
    readFile: async (p) => `text of ${p}`,
    writeFile: async (p, c) => { log.written.push([p, c]); return null; },
    saveAs: async (name, c) => { log.written.push([`/chosen/${name}`, c]); return `/chosen/${name}`; },
    addRecent: async (p) => { log.recent.push(p); return null; },
    ...bridgeOverrides,
  };
  const docs = new Documents({
    view,
    bridge,
    strip: { render: () => log.renders++ },
    status: { updateStats() {}, setFile() {}, updateCursorPos() {} },
    settings: () => settings,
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
    ['write to a known path', { writeFile: async () => Promise.reject('写入失败: Permission denied (os error 13)') }, '/n/a.md', false, '保存失败：写入失败: 没有权限'],
    ['save as whose write fails', { saveAs: async () => Promise.reject('写入失败: No space left on device (os error 28)') }, '/n/a.md', true, '保存失败：写入失败: 磁盘空间已满'],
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
  assert.deepEqual(log.alerts, ['打开失败：读取失败: 文件或文件夹不存在']);
  assert.equal(docs.tabs.length, 2);
});

test('notes opened from disk or saved go to the recent files; failures, autosaves and repeats do not', async () => {
  const { docs, log } = setup({
    readFile: async (p) => {
      if (p.includes('missing')) throw '读取失败: No such file or directory (os error 2)';
      return 'body';
    },
  }, { autosave: true });
  await docs.openFileByPath('/n/a.md');
  await docs.openFileByPath('/n/a.md');
  await docs.openFileByPath('/n/missing.md');
  docs.newTab();
  docs.noteEdit('fresh');
  await docs.saveActive();
  docs.activateTab(docs.tabs[0].id);
  docs.noteEdit('edited');
  await docs.autosaveNow();
  await tick();
  assert.deepEqual(log.recent, ['/n/a.md', '/chosen/untitled.md']);
  assert.equal(log.written.length, 2, 'the save and the autosave both wrote');
  // A host that cannot list the note still opens it.
  const failing = setup({ addRecent: async () => Promise.reject('recent files are unavailable') });
  const errors = mock.method(console, 'error', () => {});
  assert.ok(await failing.docs.openFileByPath('/n/b.md'));
  await tick();
  assert.equal(errors.mock.callCount(), 1);
  errors.mock.restore();
});

test('a note the editor cannot take leaves the shown tab, the strip and the next save as they were', async () => {
  const { docs, view, log } = setup();
  const strips = [];
  docs.d.strip = { render: (tabs, active) => strips.push([tabs.map((t) => t.name), active]) };
  docs.d.newState = (text) => {
    if (text === 'poison') throw new RangeError('Maximum call stack size exceeded');
    return { text };
  };
  const a = docs.newTab('a text', 'a.md', '/n/a.md');
  docs.noteEdit('a text, edited');
  const shownBefore = view.state;
  const stripBefore = strips.at(-1);
  docs.d.bridge.readFile = async () => 'poison';
  assert.equal(await docs.openFileByPath('/n/bad.md'), null);
  assert.deepEqual(log.alerts, ['打开失败：Maximum call stack size exceeded']);
  assert.deepEqual([docs.tabs.length, docs.activeId, docs.activeTab(), view.state], [1, a.id, a, shownBefore]);
  assert.deepEqual(strips.at(-1), stripBefore);
  // The next edit and save go to the shown tab's own file, with its own text.
  docs.noteEdit('a text, edited again');
  assert.equal(await docs.saveActive(), true);
  assert.deepEqual(log.written, [['/n/a.md', 'a text, edited again']]);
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

test('a second close of a dirty tab while its question is open closes nothing else', async () => {
  const { docs } = setup();
  const [a, b, c] = ['a', 'b', 'c'].map((n) => docs.newTab(n, n, `/n/${n}`));
  docs.activateTab(b.id);
  docs.noteEdit('b edited');
  const questions = [];
  docs.d.confirmClose = (msg) => new Promise((resolve) => questions.push({ msg, resolve }));
  const first = docs.closeTab(b.id);
  const second = docs.closeTab(b.id);
  await tick();
  assert.equal(questions.length, 1, 'one question for one tab');
  questions[0].resolve(true);
  await Promise.all([first, second]);
  assert.deepEqual(docs.tabs.map((t) => t.name), ['a', 'c']);
  assert.equal(docs.activeId, c.id);
  // Once answered, the tab can be asked about again (here: a declined close keeps it).
  docs.noteEdit('c edited');
  docs.d.confirmClose = async () => false;
  await docs.closeTab(c.id);
  await docs.closeTab(c.id);
  assert.deepEqual(docs.tabs.map((t) => t.name), [a.name, 'c']);
});

// Autosave through its own timer: edits go through noteEdit + scheduleAutosave as in the page.
// setImmediate is left to run for real: it lets settled writes reach the tab.
const flush = () => new Promise((r) => setImmediate(r));

function autosaveSetup(writeFile) {
  const settings = { autosave: true };
  const env = setup(writeFile ? { writeFile } : {}, settings);
  const edit = (text) => {
    env.docs.noteEdit(text);
    env.docs.scheduleAutosave();
  };
  return { ...env, settings, edit };
}

test('autosave writes a file-backed tab 3 s after the last edit, never an untitled one', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { docs, log, edit } = autosaveSetup();
  docs.newTab();
  edit('untitled text');
  t.mock.timers.tick(5000);
  await flush();
  assert.deepEqual(log.written, []);
  const tab = docs.newTab('a', 'a.md', '/n/a.md');
  edit('ab');
  t.mock.timers.tick(2000);
  edit('abc');
  t.mock.timers.tick(2999);
  await flush();
  assert.deepEqual(log.written, [], 'not before 3 s after the last edit');
  t.mock.timers.tick(1);
  await flush();
  assert.deepEqual(log.written, [['/n/a.md', 'abc']]);
  assert.equal(tab.dirty, false);
  assert.deepEqual(log.flashes, ['已自动保存']);
});

test('autosave does nothing while the setting is off, also when it is turned off after an edit', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { docs, log, edit, settings } = autosaveSetup();
  const tab = docs.newTab('a', 'a.md', '/n/a.md');
  settings.autosave = false;
  edit('ab');
  t.mock.timers.tick(10000);
  settings.autosave = true;
  edit('abc');
  settings.autosave = false;
  t.mock.timers.tick(10000);
  await flush();
  assert.deepEqual([log.written, tab.dirty], [[], true]);
});

test('a failed autosave says so and keeps the tab unsaved; the next edit tries again', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  let fail = true;
  const written = [];
  const { docs, log, edit } = autosaveSetup(async (p, c) => {
    if (fail) throw '写入失败: No space left on device (os error 28)';
    written.push(c);
  });
  const tab = docs.newTab('a', 'a.md', '/n/a.md');
  edit('ab');
  t.mock.timers.tick(3000);
  await flush();
  assert.deepEqual([tab.dirty, log.flashes], [true, ['自动保存失败：写入失败: 磁盘空间已满']]);
  fail = false;
  edit('abc');
  t.mock.timers.tick(3000);
  await flush();
  assert.deepEqual([tab.dirty, written], [false, ['abc']]);
});

test('an edit made during an autosave write keeps the tab unsaved and is written next', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const writes = [];
  const { docs, edit } = autosaveSetup((p, c) => new Promise((resolve) => writes.push({ c, resolve })));
  const tab = docs.newTab('a', 'a.md', '/n/a.md');
  edit('ab');
  t.mock.timers.tick(3000);
  assert.equal(writes.length, 1);
  edit('abc'); // typed while the write is under way
  writes[0].resolve(null);
  await flush();
  assert.equal(tab.dirty, true, 'the file holds the older text');
  t.mock.timers.tick(3000);
  assert.deepEqual(writes.map((w) => w.c), ['ab', 'abc']);
  writes[1].resolve(null);
  await flush();
  assert.equal(tab.dirty, false);
});
