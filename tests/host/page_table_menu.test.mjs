// The table menu and the new-table questions in the real host: a right-click with the real mouse
// inside a table opens the page's own menu, elsewhere the web view's menu shows only editing
// items (never Reload), and prompt() is the shell's native text question.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { startHost } from './webdriver.mjs';
import { clickAt, focus, readDialog, sleep, startDesktop, waitForWindow, xdotool } from './shell_desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// The web view's own item names, in English or in the program's Chinese.
const PASTE = /^(Paste|粘贴)/;
const NAVIGATION = /^(Reload|Back|Forward|Stop|重新载入|重新加载|后退|前进|停止)/;
const TABLE = '# 表格\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\nplain line\n';

let desk;
let host;
before(async () => {
  desk = await startDesktop();
  host = await startHost({ env: { ...desk.env, LC_ALL: 'C.UTF-8', LANGUAGE: '' } });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  // The main window by a name of its own (the native title otherwise follows the note).
  await host.session.shell('window.setTitle', 'Table menu under test');
});
after(async () => {
  await host?.close();
  desk?.stop();
});

const page = (script, args) => host.session.execute(script, args);

// The names of the items of the popup menu on screen ([] when none shows).
async function shownMenu(timeoutSeconds = 3) {
  const { stdout } = await promisify(execFile)(
    '/usr/bin/python3',
    [path.join(here, 'shell_menu_a11y.py'), 'menu', String(timeoutSeconds)],
    { env: { ...process.env, ...desk.env } },
  );
  return JSON.parse(stdout);
}

// Right-clicks with the real mouse at a point of the page.
async function rightClick(r) {
  const at = (await host.session.shell('window.innerPosition')).value;
  await focus(await waitForWindow('Table menu under test'));
  await xdotool('mousemove', '--sync', Math.round(at.x + r[0]), Math.round(at.y + r[1]));
  await xdotool('click', '3');
  await sleep(500);
}

// Right-clicks on the editor line holding `text`.
async function rightClickOnLine(text) {
  const r = await page(
    `const line = [...document.querySelectorAll('#editor .cm-line')].find((l) => l.textContent.includes(arguments[0]));
     const b = line.getBoundingClientRect();
     return [b.left + 12, b.top + b.height / 2];`,
    [text],
  );
  await rightClick(r);
}

async function rightClickAt(selector) {
  const r = await page(
    `const b = document.querySelector(arguments[0]).getBoundingClientRect();
     return [b.left + 8, b.top + b.height / 2];`,
    [selector],
  );
  await rightClick(r);
}

test('a right-click in a table opens the table menu, which inserts a row; no menu offers Reload', async () => {
  await page('window.__test.setDoc(arguments[0])', [TABLE]);

  // Outside a table the web view's own menu shows, with its editing items only.
  await rightClickOnLine('plain line');
  const native = await shownMenu();
  assert.equal(await page("return document.getElementById('table-menu').hidden"), true);
  assert.ok(native.some((n) => PASTE.test(n)), `editing items stay: ${native}`);
  assert.ok(!native.some((n) => NAVIGATION.test(n)), String(native));
  await xdotool('key', 'Escape');
  await sleep(300);
  // On the rendered preview (nothing to edit there) the web view would offer only navigation.
  await rightClickAt('#preview h1');
  const preview = await shownMenu();
  assert.ok(!preview.some((n) => NAVIGATION.test(n)), String(preview));
  if (preview.length > 0) await xdotool('key', 'Escape');
  await sleep(300);

  // Inside the table: the page's menu, and no native one.
  await rightClickOnLine('| 1 | 2 |');
  assert.equal(await page("return document.getElementById('table-menu').hidden"), false);
  assert.deepEqual(await shownMenu(1), []);
  const labels = await page("return [...document.querySelectorAll('#table-menu .ctx-item')].map((e) => e.textContent)");
  assert.ok(!labels.some((l) => NAVIGATION.test(l) || /刷新/.test(l)), String(labels));

  const entry = await page(
    `const r = document.querySelector('#table-menu .ctx-item[data-act="row-below"] .ctx-text').getBoundingClientRect();
     return [r.left + r.width / 2, r.top + r.height / 2];`,
  );
  const at = (await host.session.shell('window.innerPosition')).value;
  await clickAt(Math.round(at.x + entry[0]), Math.round(at.y + entry[1]));
  await host.session.waitFor("return document.getElementById('table-menu').hidden");
  assert.equal(
    await page('return window.__test.getDoc()'),
    '# 表格\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n|  |  |\n\nplain line\n',
  );
  // The preview shows the new row.
  await host.session.waitFor("return document.querySelectorAll('#preview table tbody tr').length === 2");
});

test('new table asks its two questions natively; a cancel inserts nothing', async () => {
  await page('window.__test.setDoc(arguments[0]); window.__test.cursorToEnd()', ['end\n']);
  const answer = async (message, keys) => {
    const dialog = await readDialog(message, desk.env);
    assert.deepEqual(dialog.buttons.map((b) => b.name), ['取消', '确定']);
    await focus(await waitForWindow('松窗手账'));
    await xdotool('key', '--clearmodifiers', 'ctrl+a');
    await xdotool('type', '--delay', '20', keys);
    await xdotool('key', 'Return');
  };
  await page('window.__made = window.__test.runTableAction("new-table")');
  await answer('列数（1-50）', '2');
  await answer('数据行数（1-50）', '1');
  assert.equal(await host.session.executeAsync('window.__made.then(arguments[0])'), true);
  assert.equal(await page('return window.__test.getDoc()'), 'end\n\n| 列名 | 列名 |\n| --- | --- |\n|  |  |\n');

  await page('window.__made = window.__test.runTableAction("new-table")');
  await answer('列数（1-50）', '3');
  await readDialog('数据行数（1-50）', desk.env);
  await xdotool('key', 'Escape');
  assert.equal(await host.session.executeAsync('window.__made.then(arguments[0])'), false);
  assert.equal(await page('return window.__test.getDoc()'), 'end\n\n| 列名 | 列名 |\n| --- | --- |\n|  |  |\n');
});
