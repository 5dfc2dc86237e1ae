// The page in the real host: files on disk opened and saved through the bridge, and a failed
// save shown to the user.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';


let host;
before(async () => {
  host = await startHost();
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
});

const page = (script, args) => host.session.execute(script, args);
const pageAsync = (script, args) => host.session.executeAsync(script, args);

const pressCtrl = (key) => host.session.pressCtrl(key);
const openPath = (p) => host.session.openNote(p);

test('a note on disk opens in a tab and Ctrl+S writes the edited text back', async () => {
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'notes-'));
  const note = path.join(dir, '笔记.md');
  fs.writeFileSync(note, '# 旧标题\n');
  assert.equal(await openPath(note), true);
  assert.equal(await page('return window.__test.getDoc()'), '# 旧标题\n');
  assert.deepEqual(await page('return [document.title, document.getElementById("stat-file").textContent]'), [
    '笔记.md - 松窗手账',
    note,
  ]);

  await page('window.__test.setDoc("# 新标题\\n\\n正文 <b>&</b>\\n")');
  assert.equal(await page('return document.title'), '● 笔记.md - 松窗手账');
  await pressCtrl('s');
  await host.session.waitFor('return !document.querySelector("#tabs .tab.dirty")');
  assert.equal(fs.readFileSync(note, 'utf8'), '# 新标题\n\n正文 <b>&</b>\n');
  assert.equal(await page('return document.getElementById("stat-save").textContent'), '已保存');

  // Opening the same path again activates the tab and does not read the file again. (A clean
  // tab follows changes on disk by itself; an edited one keeps the user's text.)
  await page('window.__test.setDoc("# 新标题\\n\\n再改一次\\n")');
  fs.writeFileSync(note, 'changed on disk');
  await pressCtrl('t');
  assert.equal(await openPath(note), true);
  assert.equal(await page('return window.__test.getDoc()'), '# 新标题\n\n再改一次\n');
  assert.equal(await page('return document.querySelectorAll("#tabs .tab").length'), 3);
});

test('a save that fails says so and leaves the tab unsaved', async () => {
  const dir = fs.mkdtempSync(path.join(host.dirs.tmp, 'gone-'));
  const sub = path.join(dir, 'sub');
  fs.mkdirSync(sub);
  const note = path.join(sub, 'a.md');
  fs.writeFileSync(note, 'a');
  assert.equal(await openPath(note), true);
  // The folder turns into a file: writing below it cannot succeed, not even as root.
  fs.rmSync(sub, { recursive: true });
  fs.writeFileSync(sub, 'in the way');
  await page('window.__test.setDoc("my words")');
  await pressCtrl('s');
  const shown = await host.session.waitFor(
    'const t = document.getElementById("stat-save").textContent; return t.startsWith("保存失败：") && t;',
  );
  // The reason is told in Chinese; the host's own text is the field's tooltip.
  assert.equal(shown, '保存失败：写入失败: 路径中的某一级不是文件夹');
  assert.match(await page('return document.getElementById("stat-save").title'), /^保存失败：写入失败: .+ \(os error 20\)$/);
  assert.deepEqual(await page('return window.__test.getTabs().find((t) => t.name === "a.md")'), { name: 'a.md', dirty: true });
  assert.equal(await page('return window.__test.getDoc()'), 'my words');
});
