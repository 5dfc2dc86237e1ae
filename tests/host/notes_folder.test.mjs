// The notes folder in the real program: a generated folder opened through the native folder
// dialog, browsed, searched and revealed; a note opened, put into a virtual folder through the
// picker and by dragging it with the mouse; the outline jump; the folders kept across a restart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import { answerChooser, focus, sleep, startDesktop, waitForWindow, xdotool } from './shell_desktop.mjs';

const BIG = 10000;
let desk;
let host;
let notes;

// A long note: headings far apart, so that a jump has to scroll.
const LONG_NOTE = ['# 开篇', '', ...Array.from({ length: 120 }, (_, i) => `第 ${i} 行正文。`), '## 中段', '',
  ...Array.from({ length: 120 }, (_, i) => `后 ${i} 行。`), '## 结尾', '', '完。', ''].join('\n');

before(async () => {
  desk = await startDesktop();
  host = await startHost({ env: desk.env });
  notes = path.join(host.dirs.tmp, 'notes');
  const write = (rel, text = '# note\n') => {
    fs.mkdirSync(path.dirname(path.join(notes, rel)), { recursive: true });
    fs.writeFileSync(path.join(notes, rel), text);
  };
  write('日记/2024/春天.md', LONG_NOTE);
  write('日记/2024/夏天.md');
  write('日记/read me.txt');
  write('.git/HEAD.md');
  write('图片/pic.png', 'png');
  write('顶层.md');
  fs.mkdirSync(path.join(notes, 'big'));
  for (let i = 0; i < BIG; i++) fs.writeFileSync(path.join(notes, 'big', `n${String(i).padStart(5, '0')}.md`), '');
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  await host.session.shell('window.setTitle', 'Notes under test');
});
after(async () => {
  await host?.close();
  desk?.stop();
});

const page = (script, args) => host.session.execute(script, args);
const treeNames = () => page("return [...document.querySelectorAll('#filetree .tree-name')].map((n) => n.textContent)");
const waitFor = (script, args, ms = 15000) => host.session.waitFor(script, args, ms);
const click = async (css) => host.session.click(await host.session.findElement(css));
const rowOf = (dir) => `#filetree .tree-row[data-dir="${path.join(notes, dir)}"]`;

// The centre of an element on the screen, for the real mouse.
async function screenPoint(css) {
  const at = (await host.session.shell('window.innerPosition')).value;
  const scale = (await host.session.shell('window.scaleFactor')).value;
  const r = await page(
    'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];',
    [css],
  );
  return [Math.round(at.x / scale + r[0]), Math.round(at.y / scale + r[1])];
}

test('a notes folder is browsed, searched, organised and outlined', async () => {
  const s = host.session;

  // Open the folder through the native dialog, as a person would.
  // The click answers only once the dialog is gone, so it is not waited for here.
  const clicked = click('#btn-open-folder');
  await answerChooser(await waitForWindow('选择文件夹'), notes, { folder: true });
  await clicked;
  await waitFor('return document.querySelectorAll("#filetree .tree-row").length > 1');
  assert.deepEqual(await treeNames(), ['notes', 'big', '图片', '日记', '顶层.md'], 'folders first, hidden ones left out');

  // Folders open and close; what is open survives a redraw.
  await click(rowOf('日记'));
  await waitFor(`return !!document.querySelector(${JSON.stringify(rowOf('日记/2024'))})`);
  await click(rowOf('日记/2024'));
  await waitFor(`return !!document.querySelector('#filetree .tree-row[data-path$="春天.md"]')`);
  await click(rowOf('图片'));
  await waitFor('return [...document.querySelectorAll("#filetree .tree-empty")].some((e) => e.textContent === "空目录")');
  await click(rowOf('图片'));
  await waitFor('return !document.querySelector("#filetree .tree-empty")');
  assert.deepEqual(await treeNames(), ['notes', 'big', '图片', '日记', '2024', '夏天.md', '春天.md', 'read me.txt', '顶层.md']);

  // A folder of ten thousand notes: the rows near the view are drawn, the rest as the tree
  // scrolls down to the last one; the folder below it still opens.
  await click(rowOf('big'));
  await waitFor(`return !!document.querySelector('#filetree .tree-row[data-path$="/big/n00000.md"]')`, [], 60000);
  const drawn = await page('return document.querySelectorAll(\'#filetree .tree-row[data-path*="/big/"]\').length');
  assert.ok(drawn > 10 && drawn < 200, `only the rows near the view are drawn (${drawn})`);
  await page('const t = document.getElementById("filetree"); t.scrollTop = t.scrollHeight;');
  await waitFor(`return !!document.querySelector('#filetree .tree-row[data-path$="/big/n${String(BIG - 1).padStart(5, '0')}.md"]')`);
  await click(rowOf('日记'));
  await waitFor(`return !document.querySelector(${JSON.stringify(rowOf('日记/2024'))})`);
  assert.deepEqual((await treeNames()).slice(-4), ['n09999.md', '图片', '日记', '顶层.md']);
  await click(rowOf('日记'));
  await waitFor(`return !!document.querySelector(${JSON.stringify(rowOf('日记/2024'))})`);
  await page('document.getElementById("filetree").scrollTop = 0');
  await waitFor(`return !!document.querySelector(${JSON.stringify(rowOf('big'))})`);
  await click(rowOf('big'));
  await waitFor('return !document.querySelector(\'#filetree .tree-row[data-path*="/big/"]\')', [], 30000);

  // Search by name: the count, wrap-around with Enter and Shift+Enter, reveal of the result.
  await page("const n = document.querySelector('#filetree .tree-row[data-dir$=\"/日记\"]'); n.click();");
  await waitFor(`return !document.querySelector(${JSON.stringify(rowOf('日记/2024'))})`);
  const box = await s.findElement('#tree-search');
  await s.sendKeys(box, '天');
  await waitFor('return document.getElementById("search-count").textContent === "1/2"');
  assert.deepEqual(await treeNames(), ['夏天.md — 日记/2024', '春天.md — 日记/2024']);
  await s.sendKeys(box, '\uE007'); // Enter
  await waitFor('return document.getElementById("search-count").textContent === "2/2"');
  await s.sendKeys(box, '\uE007');
  await waitFor('return document.getElementById("search-count").textContent === "1/2"');
  await s.sendKeys(box, '\uE008\uE007\uE008'); // Shift+Enter
  await waitFor('return document.getElementById("search-count").textContent === "2/2"');
  await s.sendKeys(box, '\uE007');
  await waitFor('return document.getElementById("search-count").textContent === "1/2"');
  await s.sendKeys(box, '\uE00C'); // Escape: the tree again, unfolded down to the revealed note
  await waitFor('return document.getElementById("search-count").textContent === "" && !document.querySelector("#filetree .match")');
  assert.deepEqual(await treeNames(), ['notes', 'big', '图片', '日记', '2024', '夏天.md', '春天.md', 'read me.txt', '顶层.md']);
  assert.equal(await page('return document.querySelectorAll("#filetree .tree-row.active").length'), 0, 'a revealed note is not open');

  // Open a note from the tree: a tab, marked active in the tree.
  const spring = path.join(notes, '日记/2024/春天.md');
  await click(`#filetree .tree-row[data-path="${spring}"]`);
  await waitFor('return window.__test.getTabs().some((t) => t.name === "春天.md")');
  await waitFor(`return document.querySelector('#filetree .tree-row.active')?.dataset.path === ${JSON.stringify(spring)}`);

  // A virtual folder, made inline, and the note assigned through the picker.
  await click('#btn-new-vfolder');
  await s.sendKeys(await s.findElement('.vfold-input'), '  季节  \uE007');
  await waitFor('return document.querySelector("#vfold-tree .vfold-name")?.textContent === "季节"');
  await page(`document.querySelector('#filetree .tree-row[data-path="${spring}"] .tree-assign').click()`);
  await waitFor('return document.querySelectorAll(".vfold-picker-item").length === 2');
  await click('.vfold-picker-item[data-folder^="vf_"]');
  await waitFor('return document.querySelector("#vfold-tree .vfold-file .vfold-name")?.textContent === "春天.md"');
  assert.equal(await page('return document.getElementById("stat-save").textContent'), '已归入「季节」');
  assert.equal(await page('return window.__test.getTabs().length'), 2, 'the assign button opens no note');

  // Drag another note from the tree onto the folder with the real mouse.
  const summer = path.join(notes, '日记/2024/夏天.md');
  await focus(await waitForWindow('Notes under test'));
  const from = await screenPoint(`#filetree .tree-row[data-path="${summer}"] .tree-name`);
  const to = await screenPoint('#vfold-tree .vfold-row[data-id] .vfold-name');
  await xdotool('mousemove', '--sync', ...from);
  await xdotool('mousedown', '1');
  for (let i = 1; i <= 20; i++) {
    await xdotool('mousemove', Math.round(from[0] + ((to[0] - from[0]) * i) / 20), Math.round(from[1] + ((to[1] - from[1]) * i) / 20));
    await sleep(40);
  }
  // A few small moves over the target, so that the page has answered a drag-over there
  // before the button is let go.
  for (const dx of [2, -2, 1, 0]) {
    await xdotool('mousemove', to[0] + dx, to[1]);
    await sleep(150);
  }
  await sleep(500);
  await xdotool('mouseup', '1');
  await waitFor('return document.querySelectorAll("#vfold-tree .vfold-file").length === 2');
  assert.deepEqual(await page('return [...document.querySelectorAll("#vfold-tree .vfold-file")].map((r) => r.dataset.filePath)'), [spring, summer]);

  // The outline of the open note, and a jump to a heading far below.
  await page('window.__test.showSidebarTab("outline")');
  await waitFor('return window.__test.getOutline().length === 3');
  assert.deepEqual(await page('return window.__test.getOutline()'), [
    { level: 1, text: '开篇', line: 0 },
    { level: 2, text: '中段', line: 122 },
    { level: 2, text: '结尾', line: 244 },
  ]);
  assert.equal(await page('return document.getElementById("outline-count").textContent'), '3 个标题');
  await click('.ol-row[data-idx="1"]');
  await waitFor('return document.getElementById("stat-pos").textContent === "行 123, 列 1"');
  const placed = await page(`
    const line = [...document.querySelectorAll('.cm-line')].find((l) => l.textContent === '## 中段');
    const pane = document.querySelector('.cm-scroller').getBoundingClientRect();
    const r = line.getBoundingClientRect();
    return { offCentre: Math.abs((r.top + r.bottom) / 2 - (pane.top + pane.bottom) / 2), height: pane.height,
             active: document.querySelector('.ol-row.active')?.dataset.idx };`);
  assert.ok(placed.offCentre < placed.height / 4, JSON.stringify(placed));
  assert.equal(placed.active, '1');
});

test('the virtual folders are there again after a restart', async () => {
  const home = host.dirs.root;
  await host.close();
  host = await startHost({ env: desk.env, home });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  assert.deepEqual(
    await page('return [...document.querySelectorAll("#vfold-tree .vfold-name")].map((n) => n.textContent)'),
    ['季节', '春天.md', '夏天.md'],
  );
  assert.equal(await page('return document.getElementById("filetree").textContent'), '尚未打开文件夹点击上方「打开文件夹」开始', 'no folder is open at start');
});
