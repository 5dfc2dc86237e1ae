// The page in the real host: files on disk opened and saved through the bridge, a failed save
// shown to the user, and the quit question with unsaved tabs through the shell's native dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const CTRL = '\uE009';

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

async function pressCtrl(key) {
  await host.session.actions([
    {
      type: 'key',
      id: 'keyboard',
      actions: [
        { type: 'keyDown', value: CTRL },
        { type: 'keyDown', value: key },
        { type: 'keyUp', value: key },
        { type: 'keyUp', value: CTRL },
      ],
    },
  ]);
}

const openPath = (p) =>
  pageAsync('const done = arguments[1]; window.__test.openFileByPath(arguments[0]).then(done, (e) => done("ERR " + e));', [p]);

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

  // Opening the same path again activates the tab and does not read the changed file.
  fs.writeFileSync(note, 'changed on disk');
  await pressCtrl('t');
  assert.equal(await openPath(note), true);
  assert.equal(await page('return window.__test.getDoc()'), '# 新标题\n\n正文 <b>&</b>\n');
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
  assert.match(shown, /^保存失败：写入失败: .+ \(os error \d+\)$/);
  assert.deepEqual(await page('return window.__test.getTabs().find((t) => t.name === "a.md")'), { name: 'a.md', dirty: true });
  assert.equal(await page('return window.__test.getDoc()'), 'my words');
});

// The native question dialog of the shell, found and answered with xdotool on the X display.
function findWindow(title, timeoutMs = 8000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const out = execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' }).trim();
      if (out) return out.split('\n').at(-1);
    } catch {
      /* not there yet */
    }
    if (Date.now() > end) return null;
    execFileSync('sleep', ['0.2']);
  }
}

function answerDialog(id, key) {
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', '--window', id, key]);
}

test('closing with two unsaved tabs asks first; cancel keeps the window, OK closes it', async (t) => {
  const ready = await page('return !!(window.scrivletShell && window.scrivletShell.window && window.scrivletShell.dialog)');
  if (!ready) {
    t.skip('the window shell services are not in this build');
    return;
  }
  await page('window.__test.setDoc("eins")');
  await pressCtrl('t');
  await page('window.__test.setDoc("zwei")');
  const dirty = await page('return window.__test.getTabs().filter((t) => t.dirty).length');
  assert.ok(dirty >= 2);

  page('window.scrivletShell.window.close()').catch(() => {});
  let dialog = findWindow('退出确认');
  assert.ok(dialog, 'the quit question is shown with its title');
  answerDialog(dialog, 'Escape');
  await sleep(500);
  assert.equal(await page('return window.__test.getTabs().filter((t) => t.dirty).length'), dirty, 'cancel keeps the window');

  page('window.scrivletShell.window.close()').catch(() => {});
  dialog = findWindow('退出确认');
  assert.ok(dialog);
  answerDialog(dialog, 'Return');
  const end = Date.now() + 8000;
  let closed = false;
  while (!closed && Date.now() < end) {
    closed = await host.session.title().then(() => false, () => true);
    if (!closed) await sleep(200);
  }
  assert.ok(closed, 'confirming closes the window');
});
