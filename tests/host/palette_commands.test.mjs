// Every command of the palette, run in the real host the way a person runs it: Ctrl+Shift+P, the
// command's name typed into the palette, Enter. Each one must leave a visible trace: a dialog, a
// panel, a mode, a theme, a tab, a change in the text or a status line. Native file choosers are
// answered with the keyboard through xdotool, as the dialog tests do.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import {
  answerChooser as answerChooserWindow,
  answerSaveChooser,
  sleep,
  startDesktop,
  tempDir,
  waitForWindow,
} from './shell_desktop.mjs';
import { richBook } from '../page/epub/epub_books.mjs';
import { COMMAND_TABLE } from '../../src/renderer/palette/command_list.js';

const KEY = { ctrl: '\uE009', shift: '\uE008', enter: '\uE007' };
const TABLE_NOTE = '| 名称 | 数量 |\n| --- | --- |\n| 苹果 | 3 |\n| 梨 | 5 |\n';

let desk;
let host;
let work;
let notes;
let book;

// An address where nothing listens, so the update check fails quickly and says so.
async function deadOrigin() {
  const srv = net.createServer();
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  const { port } = srv.address();
  await new Promise((r) => srv.close(r));
  return `http://127.0.0.1:${port}`;
}

before(async () => {
  desk = await startDesktop();
  work = tempDir('scrivlet-palette-');
  notes = path.join(work, 'notes');
  fs.mkdirSync(notes);
  fs.writeFileSync(path.join(notes, 'first.md'), '# first\n\nfirst note\n');
  fs.writeFileSync(path.join(notes, 'second.md'), '# second\n');
  book = path.join(work, 'book.epub');
  fs.writeFileSync(book, await richBook());
  host = await startHost({
    env: { ...desk.env, LC_ALL: 'C.UTF-8', LANGUAGE: '', SCRIVLET_UPDATE_SERVER: await deadOrigin() },
  });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
  desk?.stop();
});

const page = (script, args) => host.session.execute(script, args);
const waitFor = (script, args, ms) => host.session.waitFor(script, args, ms);
const body = (name) => page('return document.body.dataset[arguments[0]]', [name]);
const tabCount = () => page('return window.__test.getTabs().length');
const docText = () => page('return window.__test.getDoc()');

async function press(...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = keys.map((value) => ({ type: 'keyUp', value })).reverse();
  await host.session.actions([{ type: 'key', id: 'keyboard', actions: [...down, ...up] }]);
}

// A fresh note with `text`, and `needle` selected in the editor (or the cursor at its start
// when `caret` is set).
async function note(text, needle, caret = false) {
  await page('if (window.__test.epub.isEpubTab()) document.getElementById("btn-new").click()');
  await page('window.__test.setDoc(arguments[0])', [text]);
  if (needle) {
    await page(
      `const [needle, caret] = arguments;
       window.__test.selectText(needle);
       if (caret) window.__test.jumpTo(window.__test.getDoc().indexOf(needle));`,
      [needle, caret],
    );
  }
}

// Answers the native file chooser titled `title` with `file`, a folder when `folder` is set. A
// save chooser is answered through its name box on the accessibility bus.
async function answerChooser(title, file, folder = false) {
  if (title === '另存为') return answerSaveChooser(title, file, desk.env);
  await answerChooserWindow(await waitForWindow(title), file, { folder });
}

// Edit commands on a selected word: the text after the command.
const edit = (label, from, needle, expected, caret = false) => ({
  label,
  prepare: () => note(from, needle, caret),
  check: async () => {
    await waitFor('return window.__test.getDoc() === arguments[0]', [expected], 30000).catch(async () => {
      throw new Error(`the text is ${JSON.stringify(await docText())}`);
    });
    return true;
  },
});

// A body switch that flips: the value before, then the value after.
const flips = (label, key) => ({
  label,
  prepare: async (ctx) => {
    ctx.before = await body(key);
  },
  check: async (ctx) => {
    await waitFor('return document.body.dataset[arguments[0]] !== arguments[1]', [key, ctx.before], 30000);
    return true;
  },
});

const sidebarTab = (label, name) => ({
  label,
  prepare: () => page('document.body.dataset.sidebar === "open" && document.getElementById("btn-sidebar").click()'),
  check: () =>
    waitFor(
      'return document.body.dataset.sidebar === "open" && document.querySelector(".sb-tab.active")?.dataset.sbtab === arguments[0]',
      [name],
      5000,
    ),
});

const modal = (label, id) => ({ label, check: () => waitFor('return !document.getElementById(arguments[0]).hidden', [id], 30000) });
const mode = (label, name) => ({ label, check: () => waitFor('return document.body.dataset.mode === arguments[0]', [name], 30000) });
const theme = (label, name, from) => ({
  label,
  prepare: () =>
    page(`const s = document.getElementById('theme-select'); s.value = arguments[0];
          s.dispatchEvent(new Event('change', { bubbles: true }));`, [from]),
  check: () => waitFor('return document.body.dataset.theme === arguments[0]', [name], 30000),
});

// Waits for `file` to hold `text`; answers false, saying what is there, when it never does.
async function fileHas(file, text) {
  for (const end = Date.now() + 30000; Date.now() < end; await sleep(100)) {
    if (fs.existsSync(file) && fs.readFileSync(file, 'utf8').includes(text)) return true;
  }
  throw new Error(`${file} ${fs.existsSync(file) ? `holds ${JSON.stringify(fs.readFileSync(file, 'utf8').slice(0, 200))}` : 'is missing'}; ${fs.readdirSync(path.dirname(file))}`);
}

const epubAt = (n) => waitFor('return window.__test.epub.info()?.index === arguments[0]', [n], 30000);

const COMMANDS = [
  {
    label: '新建文件',
    prepare: async (ctx) => {
      ctx.tabs = await tabCount();
    },
    check: async (ctx) => waitFor('return window.__test.getTabs().length === arguments[0]', [ctx.tabs + 1], 30000),
  },
  {
    label: '打开文件…',
    native: async () => answerChooser('打开文件', path.join(notes, 'second.md')),
    check: () => waitFor('return window.__test.getTabs().some((t) => t.name === "second.md") && document.title.startsWith("second.md")', [], 30000),
  },
  {
    label: '打开 EPUB 电子书…',
    native: async () => answerChooser('打开文件', book),
    check: () => epubAt(0),
  },
  {
    label: 'EPUB：上一章',
    prepare: async () => {
      await page('window.__test.epub.goto(2)');
      await epubAt(2);
    },
    check: () => epubAt(1),
  },
  { label: 'EPUB：下一章', check: () => epubAt(2) },
  {
    label: '保存',
    prepare: async () => {
      await page('return window.__test.openFileByPath(arguments[0])', [path.join(notes, 'first.md')]);
      await waitFor('return document.title.startsWith("first.md")');
      await note('# first\n\nsaved from the palette\n');
    },
    check: () => fileHas(path.join(notes, 'first.md'), 'saved from the palette'),
  },
  {
    label: '另存为…',
    // The name field holds the proposed name with its stem selected: a bare name keeps the
    // extension.
    native: async () => answerChooser('另存为', path.join(notes, 'copy')),
    check: async () => {
      await waitFor('return document.title.startsWith("copy.md")', [], 30000).catch(async () => {
        throw new Error(`the title is ${await page('return document.title')}`);
      });
      return fileHas(path.join(notes, 'copy.md'), 'first');
    },
  },
  {
    label: '关闭当前标签',
    prepare: async (ctx) => {
      ctx.tabs = await tabCount();
    },
    check: async (ctx) => waitFor('return window.__test.getTabs().length === arguments[0]', [ctx.tabs - 1], 30000),
  },
  {
    label: '打开文件夹…',
    native: async () => answerChooser('选择文件夹', notes, true),
    check: () =>
      waitFor(
        'return [...document.querySelectorAll("#filetree .tree-name")].map((n) => n.textContent.trim()).includes("second.md")',
        [],
        10000,
      ),
  },
  {
    label: '版本历史',
    prepare: async () => {
      const file = path.join(work, '历史.md');
      fs.writeFileSync(file, '# 历史\n');
      await page('return window.__test.openFileByPath(arguments[0])', [file]);
    },
    check: () => waitFor('return document.getElementById("history-panel")?.hidden === false', [], 30000),
  },
  modal('最近删除的笔记', 'deleted-panel'),
  {
    label: '合并冲突',
    // A note with a Syncthing copy beside it: the command opens the merge view for the two.
    prepare: async () => {
      const file = path.join(work, '冲突.md');
      fs.writeFileSync(file, '# 冲突\n\n本机\n');
      fs.writeFileSync(path.join(work, '冲突.sync-conflict-20261216-120000-ABCDEFG.md'), '# 冲突\n\n手机\n');
      await page('return window.__test.openFileByPath(arguments[0])', [file]);
      await waitFor('return document.getElementById("status-conflict")?.hidden === false', [], 30000);
    },
    check: () => waitFor('return document.getElementById("merge-panel")?.hidden === false', [], 30000),
  },
  {
    label: '导出 HTML',
    prepare: () => note('# 导出\n\n正文\n'),
    native: async () => answerChooser('另存为', path.join(work, 'exported')),
    check: () => fileHas(path.join(work, 'exported.html'), '正文'),
  },
  modal('打印预览', 'print-panel'),
  mode('视图：仅编辑', 'edit'),
  mode('视图：分屏', 'split'),
  mode('视图：仅预览', 'preview'),
  flips('切换侧边栏', 'sidebar'),
  flips('切换编辑工具栏', 'editbar'),
  sidebarTab('切换大纲面板', 'outline'),
  sidebarTab('切换文件树面板', 'files'),
  sidebarTab('切换剪贴板面板', 'clipboard'),
  {
    label: '插入选中文本到剪贴板历史',
    prepare: () => note('一段要收进剪贴板历史的话\n', '要收进剪贴板历史的话'),
    check: () =>
      waitFor('return [...document.querySelectorAll(".cb-item")].some((c) => c.textContent.includes("要收进剪贴板历史的话"))', [], 30000),
  },
  {
    label: '打开命令面板',
    check: () => waitFor('return window.__test.paletteIsOpen() && document.getElementById("palette-input").value === ""', [], 30000),
  },
  flips('打字机模式', 'typewriter'),
  flips('专注模式', 'zen'),
  theme('主题：浅色', 'light', 'dark'),
  theme('主题：深色', 'dark', 'light'),
  theme('主题：暖米色', 'warm', 'light'),
  theme('主题：护眼绿', 'green', 'light'),
  modal('打开设置', 'settings-panel'),
  edit('加粗', 'alpha beta\n', 'beta', 'alpha **beta**\n'),
  edit('斜体', 'alpha beta\n', 'beta', 'alpha *beta*\n'),
  edit('删除线', 'alpha beta\n', 'beta', 'alpha ~~beta~~\n'),
  edit('下划线', 'alpha beta\n', 'beta', 'alpha ++beta++\n'),
  edit('高亮', 'alpha beta\n', 'beta', 'alpha ==beta==\n'),
  edit('行内代码', 'alpha beta\n', 'beta', 'alpha `beta`\n'),
  edit('一级标题', 'alpha beta\n', 'beta', '# alpha beta\n'),
  edit('二级标题', 'alpha beta\n', 'beta', '## alpha beta\n'),
  edit('三级标题', 'alpha beta\n', 'beta', '### alpha beta\n'),
  edit('引用', 'alpha beta\n', 'beta', '> alpha beta\n'),
  edit('无序列表', 'alpha beta\n', 'beta', '- alpha beta\n'),
  edit('有序列表', 'alpha beta\n', 'beta', '1. alpha beta\n'),
  edit('任务列表', 'alpha beta\n', 'beta', '- [ ] alpha beta\n'),
  edit('代码块', 'alpha beta\n', 'beta', 'alpha \n\n```\nbeta\n```\n'),
  edit('插入链接', 'alpha beta\n', 'beta', 'alpha [beta](https://)\n'),
  edit('插入图片', 'alpha beta\n', 'beta', 'alpha ![beta](路径)\n'),
  edit('插入表格', 'alpha beta\n', 'beta', '| 列 1 | 列 2 | 列 3 |\n| --- | --- | --- |\n|  |  |  |\n\nalpha beta\n'),
  edit('分割线', 'alpha beta\n', 'beta', '---\n\nalpha beta\n'),
  {
    label: '查找 / 替换',
    prepare: () => note('alpha beta\n', 'beta'),
    check: () => waitFor('return !!document.querySelector(".cm-search")', [], 30000),
  },
  edit('表格：表头上方插入行', TABLE_NOTE, '苹果', `|  |  |\n| --- | --- |\n| 名称 | 数量 |\n${TABLE_NOTE.split('\n').slice(2).join('\n')}`, true),
  edit('表格：删除当前行', TABLE_NOTE, '苹果', '| 名称 | 数量 |\n| --- | --- |\n| 梨 | 5 |\n', true),
  edit('表格：删除当前列', TABLE_NOTE, '苹果', '| 数量 |\n| --- |\n| 3 |\n| 5 |\n', true),
  edit('表格：对齐各列（源码）', TABLE_NOTE, '苹果', '| 名称 | 数量 |\n| ---- | ---- |\n| 苹果 | 3    |\n| 梨   | 5    |\n', true),
  modal('链接剪藏…', 'clip-panel'),
  modal('字体库…', 'font-panel'),
  {
    label: '检查更新',
    check: async () => {
      await waitFor('return !document.getElementById("settings-panel").hidden', [], 30000);
      await waitFor('return !["未检查", "正在检查…"].includes(document.getElementById("update-status").textContent)', [], 30000);
      return true;
    },
  },
];

// Back to a plain state: no dialog, panel or palette open, the editor focused.
async function settle() {
  await page(`window.__test.paletteClose();
    for (const m of document.querySelectorAll('.modal')) m.hidden = true;
    document.querySelector('.cm-search')?.querySelector('button[name=close]')?.click();`);
  await page('document.querySelector(".cm-content").focus()');
}

// Opens the palette with its key, types the command's name and checks that it is the one
// Enter will run.
async function runFromPalette(label) {
  await press(KEY.ctrl, KEY.shift, 'p');
  await waitFor('return document.activeElement?.id === "palette-input"', [], 30000);
  const input = await host.session.findElement('#palette-input');
  await host.session.sendKeys(input, label);
  await waitFor(
    'return document.querySelector("#palette-list .pal-row.active .pal-label")?.textContent === arguments[0]',
    [label],
    5000,
  );
  await press(KEY.enter);
}

test('the table names every command of the palette, in its order', () => {
  assert.deepEqual(
    COMMANDS.map((c) => c.label),
    COMMAND_TABLE.map((c) => c.label),
  );
});

test('every command run from the palette by its name shows its effect', async () => {
  const failed = [];
  for (const cmd of COMMANDS) {
    const ctx = {};
    await settle();
    await cmd.prepare?.(ctx);
    await runFromPalette(cmd.label);
    if (cmd.native) await cmd.native(ctx);
    const ok = await cmd.check(ctx).catch((e) => {
      failed.push(`${cmd.label}: ${e.message}`);
      return null;
    });
    if (ok === false) failed.push(`${cmd.label}: no effect`);
    assert.equal(await page('return document.getElementById("stat-save").textContent.startsWith("命令执行失败")'), false, cmd.label);
  }
  assert.deepEqual(failed, []);
});
