// Local history and sync-conflict merging in the real program: versions made by saves and by a
// deletion outside the program are listed newest first, and the oldest is restored through the
// panel as one undo step; a Syncthing conflict copy beside an open note is merged one chunk at a
// time, and once the note is saved the copy goes to the trash with its text kept in the history.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';

let host;
let notes;
before(async () => {
  host = await startHost();
  notes = path.join(host.dirs.tmp, 'notes');
  fs.mkdirSync(notes, { recursive: true });
  await host.session.waitFor('return !!(window.__test && window.__test.history && window.__test.started)');
});
after(async () => {
  await host?.close();
});

const page = (script, args) => host.session.execute(script, args);
const waitFor = (script, args, ms = 30000) => host.session.waitFor(script, args, ms);
// Runs an async page function body (`return <promise>`) and answers what it settles to.
const pageAsync = (body, args = []) =>
  host.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     Promise.resolve().then(() => { ${body} }).then((v) => done({ ok: true, v }), (e) => done({ ok: false, v: String(e) }));`,
    args,
  ).then((r) => {
    if (!r.ok) throw new Error(r.v);
    return r.v;
  });
const doc = () => page('return window.__test.getDoc()');
const activeDirty = () => page('return window.__test.getTabs().find((t) => t.name === arguments[0])?.dirty', ['周记.md']);
const save = async (text) => {
  await page('window.__test.setDoc(arguments[0]); document.getElementById("btn-save").click();', [text]);
  await waitFor('return window.__test.getTabs().some((t) => t.name === arguments[0] && !t.dirty)', ['周记.md']);
};
const versions = (p) => pageAsync('return window.__test.history.versions(arguments[0]);', [p]);

test('versions from saves and a deletion outside are listed, and the oldest is restored as one undo step', async () => {
  const note = path.join(notes, '周记.md');
  fs.writeFileSync(note, '草稿\n');
  assert.equal(await host.session.openNote(note), true);

  await save('第一稿\n');
  await waitFor('return window.__test.history.versions(arguments[0]).then((v) => v.length === 1)', [note]);
  // Another program deletes the note: the page keeps the text it knew from disk. Until the
  // shell's watch of the note is in place a deletion goes unheard, so the note is put back and
  // deleted again until the page has seen it.
  const deadline = Date.now() + 30000;
  let seen = false;
  do {
    fs.rmSync(note, { force: true });
    seen = await waitFor('return window.__test.history.versions(arguments[0]).then((v) => v.length === 2)', [note], 3000).catch(() => false);
    if (!seen) fs.writeFileSync(note, '第一稿\n');
  } while (!seen && Date.now() < deadline);
  assert.ok(seen, 'the deletion was heard');
  await waitFor('return window.__test.getTabs().some((t) => t.name === "周记.md" && t.dirty)');
  await save('第三稿\n');
  await waitFor('return window.__test.history.versions(arguments[0]).then((v) => v.length === 3)', [note]);
  const listed = await versions(note);
  assert.deepEqual(listed.map((v) => v.reason), ['save', 'deleted', 'save']);
  assert.ok(listed[0].time >= listed[1].time && listed[1].time >= listed[2].time, 'newest first');
  assert.equal(listed[2].bytes, Buffer.byteLength('第一稿\n'));

  // The panel: the versions in Chinese, the oldest chosen and restored by its button.
  await pageAsync('return window.__test.history.show(arguments[0]);', [note]);
  const panel = await page('return window.__test.history.panel()');
  assert.equal(panel.ids.length, 3);
  assert.match(panel.labels[1], /删除前/);
  assert.match(panel.labels[2], /保存/);
  await pageAsync('return window.__test.history.select(2);');
  await waitFor('return window.__test.history.panel().chunks > 0');
  await page('document.getElementById("history-restore").click()');
  await waitFor('return !window.__test.history.panel().open');
  assert.equal(await doc(), '第一稿\n');
  assert.equal(await activeDirty(), true, 'restored, not saved');
  assert.equal(fs.readFileSync(note, 'utf8'), '第三稿\n', 'nothing written until the user saves');

  await page('document.querySelector("#editor .cm-content").focus()');
  await host.session.pressCtrl('z');
  await waitFor('return window.__test.getDoc() === arguments[0]', ['第三稿\n']);
});

test('a Syncthing copy is merged a chunk at a time; after the save the copy goes to the trash, kept in the history', async () => {
  const note = path.join(notes, '书单.md');
  const copy = path.join(notes, '书单.sync-conflict-20241205-093000-ABCDEFG.md');
  fs.writeFileSync(note, '# 书单\n\n- 山海经\n\n- 水经注\n\n- 梦溪笔谈\n\n- 天工开物\n\n- 徐霞客游记\n');
  fs.writeFileSync(copy, '# 书单\n\n- 山海经（已读）\n\n- 水经注\n\n- 梦溪笔谈\n\n- 天工开物\n\n- 农政全书\n');
  await page('return window.__test.setNotesFolder(arguments[0])', [notes]);
  assert.deepEqual(await pageAsync('return window.__test.history.conflicts();'), [{ note, copy, kind: 'syncthing' }]);
  // The tree marks the note and its copy.
  await waitFor('return document.querySelectorAll("#filetree .tree-conflict").length === 2');

  assert.equal(await host.session.openNote(note), true);
  await waitFor('return document.getElementById("status-conflict")?.hidden === false');
  assert.match(await page('return document.getElementById("status-conflict").textContent'), /同步冲突副本.*合并冲突/);
  await page('document.getElementById("btn-merge-conflict").click()');
  await waitFor('return window.__test.history.mergeState().open && window.__test.history.mergeState().chunks === 2');

  // Take the copy's first chunk through its arrow; the second stays as the note has it.
  await waitFor('const b = document.querySelector("#merge-view .cm-merge-revert button[data-chunk=\\"0\\"]"); if (!b) return false; b.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })); return true;');
  const merged = '# 书单\n\n- 山海经（已读）\n\n- 水经注\n\n- 梦溪笔谈\n\n- 天工开物\n\n- 徐霞客游记\n';
  await waitFor('return window.__test.history.mergeState().result === arguments[0]', [merged]);
  await page('document.getElementById("merge-finish").click()');
  await waitFor('return !window.__test.history.mergeState().open');
  assert.equal(await doc(), merged);
  assert.ok(fs.existsSync(copy), 'the copy stays until the note is saved');

  await page('document.getElementById("btn-save").click()');
  await waitFor('return window.__test.getTabs().some((t) => t.name === "书单.md" && !t.dirty)');
  assert.equal(fs.readFileSync(note, 'utf8'), merged);
  await waitFor('return !document.querySelector("#filetree .tree-conflict")');
  assert.equal(fs.existsSync(copy), false, 'moved to the trash');
  const trashed = fs.readdirSync(path.join(host.dirs.data, 'Trash', 'files'));
  assert.ok(trashed.some((n) => n.startsWith('书单.sync-conflict-')), JSON.stringify(trashed));
  const kept = await versions(copy);
  assert.equal(kept[0].reason, 'deleted');
  assert.match(await pageAsync('return window.__test.history.conflictStatus();'), /^$/);
});
