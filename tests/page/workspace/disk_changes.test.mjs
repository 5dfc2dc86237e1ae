// Following changes on disk, with the documents, the editor, the watch service and the status
// notice replaced by small fakes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DiskChanges, diskChangeAction, minimalChange, unwatchedMessage } from '../../../src/renderer/workspace/disk_changes.js';

test('what a change on disk means for a tab', () => {
  const cases = [
    // [tab, text on disk (null: gone), action]
    [{ doc: 'a', disk: 'a', dirty: false }, 'a', 'none'], // the program's own save
    [{ doc: 'ab', disk: 'a', dirty: true }, 'a', 'none'],
    [{ doc: 'a', disk: 'a', dirty: false }, 'b', 'reload'],
    [{ doc: 'ab', disk: 'a', dirty: true }, 'ab', 'same'],
    [{ doc: 'ab', disk: 'a', dirty: true }, 'c', 'offer'],
    [{ doc: 'ab', disk: 'a', dirty: true, offered: 'c' }, 'c', 'none'],
    [{ doc: 'a', disk: 'a', dirty: false }, null, 'deleted'],
    [{ doc: 'ab', disk: 'a', dirty: true }, null, 'deleted'],
    [{ doc: 'ab', disk: null, dirty: true }, null, 'none'],
  ];
  for (const [tab, text, want] of cases) assert.equal(diskChangeAction(tab, text), want, JSON.stringify([tab, text]));
});

test('the smallest replacement between two texts', () => {
  const cases = [
    ['same', 'same', null],
    ['hello world', 'hello brave world', { from: 6, to: 6, insert: 'brave ' }],
    ['line 1\nline 2\n', 'line 1\n', { from: 7, to: 14, insert: '' }],
    ['', 'new', { from: 0, to: 0, insert: 'new' }],
    ['aXa', 'aYa', { from: 1, to: 2, insert: 'Y' }],
    ['x😀y', 'x😁y', { from: 1, to: 3, insert: '😁' }],
  ];
  for (const [from, to, want] of cases) {
    const change = minimalChange(from, to);
    assert.deepEqual(change, want, `${from} -> ${to}`);
    if (change) assert.equal(from.slice(0, change.from) + change.insert + from.slice(change.to), to);
  }
});

function setup(files) {
  const notices = [];
  const flashes = [];
  const refreshed = [];
  const watched = [];
  let onChange = null;
  const tabs = [];
  const view = {
    text: '',
    dispatched: [],
    state: { doc: { toString: () => view.text } },
    dispatch({ changes }) {
      view.dispatched.push(changes);
      view.text = view.text.slice(0, changes.from) + changes.insert + view.text.slice(changes.to);
      const active = docs.tabs.find((t) => t.id === docs.activeId);
      active.doc = view.text;
      active.dirty = true; // what the editor's update listener does
    },
  };
  const docs = {
    tabs,
    activeId: null,
    renders: 0,
    renderTabs() {
      this.renders++;
    },
    onTabsChanged() {},
    newTab(text, name, path, dirty) {
      const t = { id: tabs.length + 1, doc: text, name, path, dirty, disk: path && !dirty ? text : null, epub: null };
      tabs.push(t);
      return t;
    },
  };
  const disk = new DiskChanges({
    docs,
    view,
    fs: {
      watch: async (f, d) => watched.push([f, d]),
      onChange: async (handler) => {
        onChange = handler;
      },
    },
    readFile: async (p) => {
      if (!(p in files)) throw '读取失败: No such file or directory (os error 2)';
      return files[p];
    },
    notice: { show: (text, actions) => notices.push([text, actions.map((a) => a.label)]), clear() {} },
    flash: (m) => flashes.push(m),
    refreshDir: (dir) => refreshed.push(dir),
    folders: () => ['/notes'],
  });
  disk.attach();
  clearInterval(disk.resync);
  const emit = (payload) => onChange({ event: 'fs-change', payload });
  return { docs, view, disk, notices, flashes, refreshed, watched, emit };
}

test('open notes follow the disk: reload, offer, deletion, own saves, folders', async () => {
  const files = { '/notes/a.md': 'one\ntwo\n', '/notes/b.md': 'bee' };
  const env = setup(files);
  const { docs, view, disk, notices, flashes, refreshed, watched, emit } = env;
  const a = docs.newTab('one\ntwo\n', 'a.md', '/notes/a.md', false);
  const b = docs.newTab('bee', 'b.md', '/notes/b.md', false);
  docs.activeId = a.id;
  view.text = a.doc;
  disk.sync();
  assert.deepEqual(watched, [[['/notes/a.md', '/notes/b.md'], ['/notes']]]);

  // The program's own save: the disk holds what the tab last wrote.
  await emit({ path: '/notes/a.md', kind: 'file', exists: true });
  assert.deepEqual([view.dispatched, notices, flashes], [[], [], []]);

  // Another program appends a line: the clean, active tab takes it through the editor.
  files['/notes/a.md'] = 'one\ntwo\nthree\n';
  await emit({ path: '/notes/a.md', kind: 'file', exists: true });
  assert.deepEqual(view.dispatched, [{ from: 8, to: 8, insert: 'three\n' }]);
  assert.deepEqual([a.doc, a.disk, a.dirty], ['one\ntwo\nthree\n', 'one\ntwo\nthree\n', false]);
  assert.deepEqual(flashes, ['已从磁盘重新载入「a.md」']);

  // A tab with unsaved edits keeps them; the status bar offers the disk version, once.
  b.doc = 'bee, edited';
  b.dirty = true;
  files['/notes/b.md'] = 'bee from elsewhere';
  await emit({ path: '/notes/b.md', kind: 'file', exists: true });
  await emit({ path: '/notes/b.md', kind: 'file', exists: true });
  assert.equal(b.doc, 'bee, edited');
  assert.deepEqual(notices, [['「b.md」在磁盘上已更改，你的修改尚未保存', ['查看磁盘版本', '忽略']]]);

  // Deleted: the tab is unsaved from now on.
  delete files['/notes/a.md'];
  await emit({ path: '/notes/a.md', kind: 'file', exists: false });
  assert.deepEqual([a.dirty, a.disk, a.doc], [true, null, 'one\ntwo\nthree\n']);
  assert.match(notices.at(-1)[0], /^「a.md」已在磁盘上删除/);

  // Folders are listed again; paths of no open tab are ignored.
  await emit({ path: '/notes', kind: 'folder', exists: true });
  await emit({ path: '/notes/other.md', kind: 'file', exists: true });
  assert.deepEqual(refreshed, ['/notes']);
  assert.equal(notices.length, 2);
});

test('of two changes read at once, only the newer is applied', async () => {
  const env = setup({});
  const a = env.docs.newTab('v1', 'a.md', '/n/a.md', false);
  const reads = [];
  env.disk.readFile = () => new Promise((resolve) => reads.push(resolve));
  const older = env.disk.onChange({ path: '/n/a.md', kind: 'file', exists: true });
  const newer = env.disk.onChange({ path: '/n/a.md', kind: 'file', exists: true });
  reads[1]('v3');
  await newer;
  reads[0]('v2'); // the older read answers last
  await older;
  assert.equal(a.doc, 'v3');
});

test('notes the shell does not watch are named once, and the watch is not asked again', async () => {
  const env = setup({});
  const calls = [];
  env.disk.fs.watch = async (files, folders) => {
    calls.push([files, folders]);
    return { unwatched: files.slice(1).concat(folders) };
  };
  for (const name of ['a', 'b', 'c', 'd', 'e']) env.docs.newTab('', `${name}.md`, `/n/${name}.md`, false);
  env.disk.sync();
  await new Promise((resolve) => setImmediate(resolve));
  env.disk.sync(); // the periodic re-sync: nothing changed, nothing asked
  assert.equal(calls.length, 1);
  assert.deepEqual(env.flashes, ['无法跟踪磁盘上的更改：b.md、c.md、d.md 等 4 个笔记']);

  // A new tab changes the set: the notes already named are not named again.
  env.docs.newTab('', 'f.md', '/n/f.md', false);
  env.disk.sync();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(calls.length, 2);
  assert.deepEqual(env.flashes.slice(1), ['无法跟踪磁盘上的更改：f.md']);
  assert.equal(unwatchedMessage([]), null);
});
