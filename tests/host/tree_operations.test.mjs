// Notes renamed and moved to the trash from the tree's menu and keys in the real program: the
// open tab follows a rename, a taken name is refused with nothing changed, and the trash is the
// desktop's. A note dragged onto a folder moves there, and the status bar offers to undo it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import { clickAt, focus, readDialog, startDesktop, waitForWindow, xdotool } from './shell_desktop.mjs';

let desk;
let host;
let notes;

before(async () => {
  desk = await startDesktop();
  host = await startHost({ env: desk.env });
  notes = path.join(host.dirs.tmp, 'notes');
  fs.mkdirSync(path.join(notes, 'sub'), { recursive: true });
  fs.writeFileSync(path.join(notes, 'keep.md'), 'keep\n');
  fs.writeFileSync(path.join(notes, 'old.md'), '# old\n');
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  await host.session.shell('window.setTitle', 'Tree under test');
});
after(async () => {
  await host?.close();
  desk?.stop();
});

const page = (script, args) => host.session.execute(script, args);
const waitFor = (script, args, ms = 30000) =>
  host.session.waitFor(script, args, ms).catch(async (e) => {
    const said = await page('return [document.getElementById("status-notice")?.textContent, document.getElementById("stat-save").textContent]');
    throw new Error(`${e.message}; notice and status: ${JSON.stringify(said)}`);
  });
const row = (name) => `#filetree .tree-row[data-path="${path.join(notes, name)}"]`;
// Clicks the element `selector` finds at the moment of the click: the tree draws its rows anew
// whenever the folder changes on disk, so an element found earlier may be gone by then.
const clickNow = (selector) =>
  waitFor('const el = document.querySelector(arguments[0]); if (!el) return false; el.click(); return true;', [selector]);
// Records every text the status bar's message field shows: a passing message may be gone
// before a busy machine lets the test look.
const recordStatus = () =>
  page(`window.__said = [];
    const said = document.getElementById('stat-save');
    new MutationObserver(() => window.__said.push(said.textContent)).observe(said, { childList: true, characterData: true, subtree: true });`);
const statusSaid = (text) => waitFor('return window.__said.some((t) => t.includes(arguments[0]))', [text]);

// Answers the native text question with `text`.
async function answerPrompt(text) {
  const id = await waitForWindow('松窗手账');
  await focus(id);
  await xdotool('key', '--clearmodifiers', 'ctrl+a');
  await xdotool('type', '--delay', '15', text);
  await xdotool('key', 'Return');
}

test('a note is renamed with its tab open, a taken name is refused, and it goes to the trash', async () => {
  const s = host.session;
  await recordStatus();
  await page('return window.__test.setNotesFolder(arguments[0])', [notes]);
  await waitFor(`return !!document.querySelector(${JSON.stringify(row('old.md'))})`);
  await clickNow(row('old.md'));
  await waitFor('return window.__test.getTabs().some((t) => t.name === "old.md")');

  // The row's menu, and a rename through it.
  await page(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    document.querySelector(arguments[0]).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 20, clientY: r.top + 10 }));`, [row('old.md')]);
  await waitFor('return !!document.querySelector(".tree-menu")');
  assert.deepEqual(await page('return [...document.querySelectorAll(".tree-menu-item")].map((b) => b.textContent)'),
    ['新建笔记', '新建文件夹', '重命名', '移到回收站', '在文件管理器中显示', '复制路径']);
  await s.click(await s.findElement('.tree-menu-item[data-action="rename"]'));
  await answerPrompt('new.md');
  await waitFor(`return !!document.querySelector(${JSON.stringify(row('new.md'))})`);
  await waitFor('return window.__test.getTabs().some((t) => t.name === "new.md")');
  assert.equal(fs.readFileSync(path.join(notes, 'new.md'), 'utf8'), '# old\n');
  assert.equal(fs.existsSync(path.join(notes, 'old.md')), false);
  assert.equal(await page('return window.__test.getTabs().some((t) => t.name === "old.md")'), false, 'no tab of the old name');

  // F2 with a name that is taken: refused, nothing changed.
  await page('document.getElementById("filetree").focus()');
  await s.sendKeys(await s.findElement('#filetree'), '\uE032'); // F2
  await answerPrompt('keep.md');
  await statusSaid('重命名失败: 已存在同名项目: keep.md');
  assert.equal(fs.readFileSync(path.join(notes, 'keep.md'), 'utf8'), 'keep\n');
  assert.equal(fs.readFileSync(path.join(notes, 'new.md'), 'utf8'), '# old\n');

  // Delete asks first, then moves the note to the desktop's trash.
  await focus(await waitForWindow('Tree under test'));
  await page('document.getElementById("filetree").focus()');
  await s.sendKeys(await s.findElement('#filetree'), '\uE017'); // Delete
  const dialog = await readDialog('将笔记「new.md」移到回收站？', desk.env);
  const ok = dialog.buttons.find((b) => b.name === '确定');
  await clickAt(ok.x, ok.y);
  await waitFor(`return !document.querySelector(${JSON.stringify(row('new.md'))})`);
  await statusSaid('已移到回收站');
  assert.equal(fs.existsSync(path.join(notes, 'new.md')), false);
  assert.equal(fs.readFileSync(path.join(host.dirs.data, 'Trash', 'files', 'new.md'), 'utf8'), '# old\n');
  // The open tab is told its note is gone from the disk; the notice is read and put away.
  await waitFor('return document.getElementById("status-notice")?.textContent.includes("「new.md」已在磁盘上删除")');
  await clickNow('#status-notice button');
});

// Drags the row `from` over the row `onto` and drops it there, with the page's own drag events;
// answers whether the row took the drag and was marked while the drag was over it.
const dragOnto = (from, onto) =>
  page(`const dt = new DataTransfer();
    const src = document.querySelector(arguments[0]);
    const dst = document.querySelector(arguments[1]);
    const fire = (el, type) => { const e = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }); el.dispatchEvent(e); return e; };
    fire(src, 'dragstart');
    const over = fire(dst, 'dragover');
    const lit = dst.classList.contains('drop-target');
    if (over.defaultPrevented) fire(dst, 'drop');
    fire(src, 'dragend');
    return { took: over.defaultPrevented, lit };`, [from, onto]);

test('a note dragged onto a folder moves there with its tab, and the undo brings it back unless its place is taken', async () => {
  fs.writeFileSync(path.join(notes, 'drag.md'), '# drag\n');
  await page('return window.__test.setNotesFolder(arguments[0])', [notes]);
  await waitFor(`return !!document.querySelector(${JSON.stringify(row('drag.md'))})`);
  await clickNow(row('drag.md'));
  await waitFor('return window.__test.getTabs().some((t) => t.name === "drag.md")');
  // The offer to undo stays until the test has read it, however slow the machine.
  await page('window.__test.setUndoMoveMs(600000)');
  await recordStatus();
  const folderRow = (dir) => `#filetree .tree-row[data-dir="${dir}"]`;

  // Its own folder takes nothing.
  assert.deepEqual(await dragOnto(row('drag.md'), folderRow(notes)), { took: false, lit: false });
  assert.ok(fs.existsSync(path.join(notes, 'drag.md')));

  assert.deepEqual(await dragOnto(row('drag.md'), folderRow(path.join(notes, 'sub'))), { took: true, lit: true });
  await waitFor('return document.getElementById("status-notice")?.textContent === "已移动到「sub」撤销"');
  assert.equal(fs.readFileSync(path.join(notes, 'sub', 'drag.md'), 'utf8'), '# drag\n');
  assert.equal(fs.existsSync(path.join(notes, 'drag.md')), false);
  await waitFor(`return document.querySelector(${JSON.stringify(row('sub/drag.md'))})?.classList.contains('active') === true`);
  assert.ok(await page('return window.__test.getTabs().some((t) => t.name === "drag.md")'));
  assert.equal(await page('return document.querySelectorAll("#filetree .drop-target").length'), 0, 'no mark left');

  // Undo brings it back.
  await clickNow('#status-notice button');
  await statusSaid('已撤销移动');
  assert.equal(fs.readFileSync(path.join(notes, 'drag.md'), 'utf8'), '# drag\n');
  assert.equal(fs.existsSync(path.join(notes, 'sub', 'drag.md')), false);

  // Moved again, and its old place taken meanwhile: the undo is refused and nothing is replaced.
  await waitFor(`return !!document.querySelector(${JSON.stringify(row('drag.md'))})`);
  assert.equal((await dragOnto(row('drag.md'), folderRow(path.join(notes, 'sub')))).took, true);
  await waitFor('return document.getElementById("status-notice")?.textContent === "已移动到「sub」撤销"');
  fs.writeFileSync(path.join(notes, 'drag.md'), 'newcomer\n');
  await clickNow('#status-notice button');
  await statusSaid('无法撤销：移动失败: 已存在同名项目: drag.md');
  assert.equal(fs.readFileSync(path.join(notes, 'drag.md'), 'utf8'), 'newcomer\n');
  assert.equal(fs.readFileSync(path.join(notes, 'sub', 'drag.md'), 'utf8'), '# drag\n');

  // The offer to undo goes by itself after a few seconds.
  await page('window.__test.setUndoMoveMs(3000)');
  assert.equal((await dragOnto(row('keep.md'), folderRow(path.join(notes, 'sub')))).took, true);
  await waitFor('return document.getElementById("status-notice")?.textContent === "已移动到「sub」撤销"');
  await waitFor('return document.getElementById("status-notice").hidden === true', [], 30000);
});
