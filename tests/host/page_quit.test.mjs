// The quit question of the page in the real host: a close request with unsaved tabs shows the
// shell's native question; "取消" keeps the window and its tabs, "仍要退出" closes it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import { clickAt, readDialog, sleep, startDesktop } from './shell_desktop.mjs';

let desk;
let host;
before(async () => {
  // A host started earlier on this display left the address of its own, now gone, accessibility
  // bus on the root window; without removing it the dialog could not be read.
  execFileSync('xprop', ['-root', '-remove', 'AT_SPI_BUS']);
  desk = await startDesktop();
  host = await startHost({ env: desk.env });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
  desk?.stop();
});

const page = (script, args) => host.session.execute(script, args);
const QUESTION = '「未命名、第二篇.md」尚未保存，退出后修改将丢失。\n确定要退出松窗手账吗？';

async function requestClose() {
  // The shell raises the close request as the title-bar button would; the call itself answers at once.
  await host.session.shell('window.close');
  return readDialog(QUESTION, desk.env);
}

async function press(dialog, label) {
  const button = dialog.buttons.find((b) => b.name === label);
  assert.ok(button, `${label} among ${dialog.buttons.map((b) => b.name)}`);
  await clickAt(button.x, button.y);
}

test('closing with unsaved tabs asks; cancel keeps the window, confirming closes it', async () => {
  const note = path.join(fs.mkdtempSync(path.join(host.dirs.tmp, 'quit-')), '第二篇.md');
  fs.writeFileSync(note, '原文\n');
  await page('window.__test.setDoc("一")');
  await host.session.executeAsync('const done = arguments[1]; window.__test.openFileByPath(arguments[0]).then(done);', [note]);
  await page('window.__test.setDoc("二")');
  await page('document.getElementById("btn-newtab").click()'); // clean: not named in the question
  assert.deepEqual(await page('return window.__test.getTabs()'), [
    { name: '未命名', dirty: true },
    { name: '第二篇.md', dirty: true },
    { name: '未命名', dirty: false },
  ]);

  let dialog = await requestClose();
  assert.deepEqual(dialog.buttons.map((b) => b.name), ['取消', '仍要退出']);
  await press(dialog, '取消');
  await sleep(800);
  assert.equal(await page('return window.__test.getTabs().filter((t) => t.dirty).length'), 2, 'the window stays');

  dialog = await requestClose();
  await press(dialog, '仍要退出');
  const end = Date.now() + 30000;
  let closed = false;
  while (!closed && Date.now() < end) {
    closed = await host.session.title().then(() => false, () => true);
    if (!closed) await sleep(200);
  }
  assert.ok(closed, 'confirming closes the window');
  assert.equal(fs.readFileSync(note, 'utf8'), '原文\n', 'unsaved changes are discarded, not written');
});
