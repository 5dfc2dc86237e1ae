// Unsaved work in the real host: tabs journaled before a kill come back at the next start, and
// open notes follow changes made on disk by other programs, but not the program's own saves.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, startHost, stopHostProcesses } from './webdriver.mjs';

const CTRL = '\uE009';
const hosts = [];
after(async () => {
  for (const h of hosts) await h.close();
});

async function start(options) {
  const host = await startHost(options);
  hosts.push(host);
  await host.session.waitFor('return !!(window.__test && window.__test.recovery)');
  return host;
}

const open = (host, p) =>
  host.session.executeAsync('const done = arguments[1]; window.__test.openFileByPath(arguments[0]).then(done, (e) => done("ERR " + e));', [p]);

test('unsaved tabs survive a kill and come back with their names and paths', async () => {
  const first = await start();
  const dir = fs.mkdtempSync(path.join(first.dirs.tmp, 'notes-'));
  const a = path.join(dir, '甲.md');
  const b = path.join(dir, 'b.md');
  fs.writeFileSync(a, 'a on disk\n');
  fs.writeFileSync(b, 'b on disk\n');
  const s = first.session;
  // Long enough to go to the host in parts; a character outside the BMP falls on some cuts.
  const draft = '未命名的草稿 😀\n'.repeat(40_000);
  await s.execute('window.__test.setDoc(arguments[0])', [draft]);
  assert.equal(await open(first, a), true);
  await s.execute('window.__test.setDoc("a edited")');
  assert.equal(await open(first, b), true);
  await s.execute('window.__test.setDoc("b edited")');
  await s.executeAsync('window.__test.recovery.flush().then(arguments[0])');
  const keys = await s.executeAsync('window.__test.recovery.keys().then(arguments[0])');
  assert.equal(keys.length, 3);
  // The entries were encoded by the journal's worker, not on the page (the journal may have
  // written some of them before, on its own).
  const encoder = await s.execute('return window.__test.recovery.encoder()');
  assert.equal(encoder.broken, false);
  assert.ok(encoder.answered >= 3, `${encoder.answered} entries encoded by the worker`);

  // Killed without a chance to save; meanwhile another program changes one of the notes.
  await stopHostProcesses(first.dirs.config, 0);
  fs.writeFileSync(b, 'b changed elsewhere\n');

  const second = await start({ home: first.dirs.root });
  const shown = await second.session.waitFor('const t = window.__test.recovery.notice(); return t.startsWith("已恢复") && t;');
  assert.equal(shown, '已恢复 3 个上次未保存的文档，其中 1 个的文件在磁盘上已更改（磁盘版本已在旁边打开）');
  const tabs = await second.session.execute('return window.__test.recovery.tabs()');
  assert.deepEqual(tabs, [
    { name: '未命名', path: null, dirty: false, doc: '' },
    { name: '未命名', path: null, dirty: true, doc: draft },
    { name: '甲.md', path: a, dirty: true, doc: 'a edited' },
    { name: 'b.md', path: b, dirty: true, doc: 'b edited' },
    { name: 'b.md（磁盘版本）', path: null, dirty: false, doc: 'b changed elsewhere\n' },
  ]);
  // Each reopened tab keeps its entry: nothing is written twice, nothing is left behind.
  const after = await second.session.executeAsync('window.__test.recovery.keys().then(arguments[0])');
  assert.deepEqual(after, keys);
  assert.equal(fs.readFileSync(b, 'utf8'), 'b changed elsewhere\n', 'nothing is written to the notes');
});

const save = (host) => host.session.execute('document.getElementById("btn-save").click()');

async function quitNormally(host) {
  // With nothing unsaved the window may close before the call answers.
  await host.session.shell('window.close').catch(() => null);
  const end = Date.now() + 15000;
  while (Date.now() < end && (await host.session.title().then(() => true, () => false))) await new Promise((r) => setTimeout(r, 200));
  await host.close();
}

test('reopened tabs edited at once, saved and closed normally leave no journal for the next start', async () => {
  const first = await start();
  const dir = fs.mkdtempSync(path.join(first.dirs.tmp, 'stale-'));
  const notes = ['x.md', 'y.md'].map((n) => path.join(dir, n));
  for (const n of notes) {
    fs.writeFileSync(n, 'on disk\n');
    assert.equal(await open(first, n), true);
    await first.session.execute('window.__test.setDoc(arguments[0])', [`first run ${path.basename(n)}`]);
  }
  await first.session.executeAsync('window.__test.recovery.flush().then(arguments[0])');
  await stopHostProcesses(first.dirs.config, 0);

  // Reopened, typed into at once, every tab saved, closed without a question.
  const second = await start({ home: first.dirs.root });
  await second.session.waitFor('return window.__test.recovery.notice().startsWith("已恢复 2 ")');
  for (const n of notes) {
    assert.equal(await open(second, n), true);
    await second.session.execute('window.__test.setDoc(arguments[0])', [`second run ${path.basename(n)}`]);
    await save(second);
  }
  await second.session.waitFor('return window.__test.getTabs().every((t) => !t.dirty)');
  assert.deepEqual(notes.map((n) => fs.readFileSync(n, 'utf8')), ['second run x.md', 'second run y.md']);
  await second.session.waitFor('return window.__test.recovery.keys().then((k) => k.length === 0)');
  await quitNormally(second);

  // Nothing is reopened, nothing is left in the journal.
  const third = await start({ home: first.dirs.root });
  await third.session.waitFor('return window.__test.recovery.keys().then((k) => k.length === 0)');
  assert.deepEqual(await third.session.execute('return window.__test.getTabs()'), [{ name: '未命名', dirty: false }]);
});

test('a note of nested emphasis opens, and a save writes the shown tab to its own file only', async () => {
  const host = await start();
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'deep-'));
  const other = path.join(dir, 'other.md');
  const deep = path.join(dir, 'deep.md');
  const deepText = '*'.repeat(50_000) + 'a' + '*'.repeat(50_000);
  fs.writeFileSync(other, 'other on disk\n');
  fs.writeFileSync(deep, deepText);
  assert.equal(await open(host, other), true);
  await host.session.execute('window.__test.setDoc("other, unsaved")');
  assert.equal(await open(host, deep), true);
  await host.session.execute('window.__test.cursorToEnd()');
  await host.session.actions([{ type: 'key', id: 'k', actions: [{ type: 'keyDown', value: 'z' }, { type: 'keyUp', value: 'z' }] }]);
  await save(host);
  await host.session.waitFor('return window.__test.getTabs().find((t) => t.name === "deep.md").dirty === false');
  assert.equal(fs.readFileSync(deep, 'utf8'), deepText + 'z');
  assert.equal(fs.readFileSync(other, 'utf8'), 'other on disk\n');
  assert.deepEqual(await host.session.execute('return window.__test.getTabs()'), [
    { name: '未命名', dirty: false },
    { name: 'other.md', dirty: true },
    { name: 'deep.md', dirty: false },
  ]);
});

test('open notes follow changes on disk; the program’s own saves change nothing', async () => {
  const host = await start();
  const s = host.session;
  const page = (script, args) => s.execute(script, args);
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'watched-'));
  const note = path.join(dir, 'c.md');
  const lines = Array.from({ length: 400 }, (_, i) => `line ${i + 1}`);
  fs.writeFileSync(note, lines.join('\n') + '\n');
  assert.equal(await open(host, note), true);
  await page('window.__test.jumpTo(window.__test.getDoc().indexOf("line 200"))');
  const before = await page('return [document.querySelector("#editor .cm-scroller").scrollTop, document.querySelector("#editor .cm-activeLine").textContent]');

  // Another program appends: the clean tab reloads, the cursor's line and the scroll stay. The
  // shell starts watching a moment after the note opened, so the append is made again until the
  // tab has followed one.
  await eventually(async () => {
    fs.appendFileSync(note, 'appended elsewhere\n');
    await s.waitFor('return window.__test.getDoc().endsWith("appended elsewhere\\n")', [], 3000);
  }, 60000);
  const reloaded = await page('return [document.querySelector("#editor .cm-scroller").scrollTop, document.querySelector("#editor .cm-activeLine").textContent, window.__test.getTabs()[1].dirty]');
  assert.deepEqual(reloaded, [...before, false]);

  // Our own save: no reload, no notice.
  await page('window.__test.setDoc("saved by us\\n")');
  await s.actions([{ type: 'key', id: 'k', actions: [{ type: 'keyDown', value: CTRL }, { type: 'keyDown', value: 's' }, { type: 'keyUp', value: 's' }, { type: 'keyUp', value: CTRL }] }]);
  await s.waitFor('return !window.__test.getTabs()[1].dirty');
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal(await page('return document.getElementById("stat-save").textContent'), '已保存');
  assert.equal(await page('return window.__test.recovery.notice()'), '');

  // Unsaved edits stay; the status bar offers the disk version.
  await page('window.__test.setDoc("my unsaved words\\n")');
  fs.writeFileSync(note, 'their words\n');
  const offered = await s.waitFor('return window.__test.recovery.notice()');
  assert.equal(offered, '「c.md」在磁盘上已更改，你的修改尚未保存');
  assert.equal(await page('return window.__test.getDoc()'), 'my unsaved words\n');
  await page('[...document.querySelectorAll("#status-notice button")].find((b) => b.textContent === "查看磁盘版本").click()');
  assert.deepEqual((await page('return window.__test.recovery.tabs()')).slice(1), [
    { name: 'c.md', path: note, dirty: true, doc: 'my unsaved words\n' },
    { name: 'c.md（磁盘版本）', path: null, dirty: false, doc: 'their words\n' },
  ]);

  // Deleted: the tab stays open with its text, unsaved.
  fs.rmSync(note);
  const gone = await s.waitFor('const t = window.__test.recovery.notice(); return t.includes("已在磁盘上删除") && t;');
  assert.equal(gone, '「c.md」已在磁盘上删除，标签页中的内容尚未保存');
  assert.deepEqual((await page('return window.__test.recovery.tabs()'))[1], { name: 'c.md', path: note, dirty: true, doc: 'my unsaved words\n' });
});

test('with autosave on, typing in a note from disk writes it after the pause and leaves its tab clean', async () => {
  const host = await start();
  const s = host.session;
  const page = (script, args) => s.execute(script, args);
  const click = async (css) => s.click(await s.findElement(css));
  // Switched on in the settings, as a user does.
  await click('#btn-settings');
  await s.waitFor('return !document.getElementById("settings-panel").hidden');
  await click('#set-autosave');
  await s.waitFor('return JSON.parse(localStorage.getItem("dbe-settings") || "{}").autosave === true');
  await click('.modal-done');

  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'autosaved-'));
  const note = path.join(dir, 'auto.md');
  fs.writeFileSync(note, 'first line\n');
  assert.equal(await open(host, note), true);
  await page('window.__test.cursorToEnd()');
  const keys = [...'typed'].flatMap((k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]);
  await s.actions([{ type: 'key', id: 'kb', actions: keys }]);
  await s.waitFor('return window.__test.getDoc() === "first line\\ntyped"');

  // No save command: the text reaches the disk by itself, and the tab is clean then.
  await eventually(async () => assert.equal(fs.readFileSync(note, 'utf8'), 'first line\ntyped'), 60000);
  await s.waitFor('return window.__test.getTabs().find((t) => t.name === "auto.md")?.dirty === false');
});
