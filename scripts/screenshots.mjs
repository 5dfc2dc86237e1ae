// Pictures of the real program for the user's guide and the AppStream metainfo. Starts the
// editor under the running X display (`make screenshots` runs it inside Xvfb) with a copy of the
// sample notes in docs/sample-notes, a book made from docs/sample-book.md by pandoc, and
// captures each main view and dialog in the light and the dark theme into docs/images.
// Usage: node scripts/screenshots.mjs [path/to/scrivlet]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost } from '../tests/host/webdriver.mjs';
import { focus, sleep, startDesktop, typePath, waitForWindow, windowGone, xdotool } from '../tests/host/shell_desktop.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.join(repo, 'docs/images');
const binary = path.resolve(process.argv[2] || process.env.SCRIVLET_BIN || path.join(repo, 'build/scrivlet'));
const SIZE = { width: 1280, height: 800 };

// A fixed place, so that the paths in the status bar are the same at every run.
const work = path.join(os.tmpdir(), 'scrivlet-sample');
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work);
const notes = path.join(work, '我的笔记');
fs.cpSync(path.join(repo, 'docs/sample-notes'), notes, { recursive: true });
const book = path.join(work, '山居笔记.epub');
execFileSync('pandoc', [path.join(repo, 'docs/sample-book.md'), '--output', book]);

// The virtual folders shown in the file tree, holding notes of the copied folder.
const note = (rel) => ({ path: path.join(notes, rel), name: path.basename(rel) });
const VFOLDERS = [
  { id: 'vf_1', name: '常看', children: [{ id: 'vf_2', name: '写作素材', children: [], files: [note('读书笔记/瓦尔登湖摘录.md')] }], files: [note('欢迎使用.md')] },
  { id: 'vf_3', name: '本周', children: [], files: [note('工作/周报.md'), note('旅行/京都行程.md')] },
];

const CLIPPINGS = [
  'https://example.com/articles/slow-writing',
  '松风入窗，字句生花。',
  'function wordCount(text) {\n  return Array.from(text).length;\n}',
  '下周三上午十点产品例会，议题：命令面板的改进',
  '京都 · 岚山竹林 · 天龙寺',
];

let desk;
let host;
const page = (script, args = []) => host.session.execute(script, args);
const waitFor = (script, args = [], ms = 15000) => host.session.waitFor(script, args, ms);

async function openFolder() {
  await page('document.getElementById("btn-open-folder").click()');
  const id = await waitForWindow('选择文件夹');
  // The chooser starts on recent files, where a typed folder is not entered: home first.
  await focus(id);
  await xdotool('key', '--clearmodifiers', 'alt+Home');
  await sleep(300);
  await typePath(id, `${notes}/`);
  await sleep(300);
  await xdotool('key', 'Return');
  await windowGone(id);
  await waitFor('return document.querySelectorAll("#filetree .tree-row").length > 3');
}

async function start() {
  desk = await startDesktop();
  host = await startHost({ binary, env: desk.env });
  await waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
  await host.session.cmd('POST', '/window/rect', SIZE).catch(() => {});
  await page('localStorage.setItem("dbe-vfolders", arguments[0]); location.reload();', [JSON.stringify(VFOLDERS)]);
  await waitFor('return document.readyState === "complete" && !!window.__test && document.title === "未命名 - 松窗手账"');
  await openFolder();
  await page('window.__test.clip.addMany(arguments[0])', [CLIPPINGS]);
  await page('return window.__test.openFileByPath(arguments[0])', [path.join(notes, '欢迎使用.md')]);
  await waitFor('return document.title.startsWith("欢迎使用.md")');
  // Only the sample note stays open.
  await page(`[...document.querySelectorAll('#tabs .tab')].find((t) => t.textContent.includes('未命名'))?.querySelector('.tab-close').click();`);
  await waitFor('return window.__test.getTabs().length === 1');
}

// Back to the plain window: no dialog or palette, split mode, the files page of the sidebar,
// the welcome note in front.
async function plain() {
  await page(`window.__test.paletteClose();
    for (const m of document.querySelectorAll('.modal')) m.hidden = true;
    document.querySelector('#mode-seg [data-mode="split"]').click();
    window.__test.showSidebarTab('files');`);
  await page(`const tabs = [...document.querySelectorAll('#tabs .tab')];
    tabs.find((t) => t.textContent.includes('山居笔记'))?.querySelector('.tab-close').click();
    tabs.find((t) => t.textContent.includes('欢迎使用'))?.click();`);
  await waitFor('return document.title.startsWith("欢迎使用.md")');
}

async function setTheme(name) {
  await page(`const s = document.getElementById('theme-select'); s.value = arguments[0];
    s.dispatchEvent(new Event('change', { bubbles: true }));`, [name]);
  await waitFor('return document.body.dataset.theme === arguments[0]', [name]);
}

// Each view: how to bring it up from the plain window.
const VIEWS = {
  split: async () => {
    await page('window.__test.renderPreviewNow()');
    await waitFor('return !!document.querySelector("#preview .katex") && !!document.querySelector("#preview svg")');
  },
  files: async () => {
    // Two folders opened (they stay open from the first theme's pass), each known by a note in it.
    for (const [folder, inside] of [['工作', '会议记录.md'], ['读书笔记', '书单.md']]) {
      await page(`const names = [...document.querySelectorAll('#filetree .tree-row')].map((r) => [r, r.querySelector('.tree-name')?.textContent.trim()]);
        if (names.some(([, n]) => n === arguments[1])) return;
        const row = names.find(([, n]) => n === arguments[0]);
        if (!row) throw new Error('no folder ' + arguments[0]);
        row[0].click();`, [folder, inside]);
      await waitFor('return [...document.querySelectorAll("#filetree .tree-name")].some((n) => n.textContent.trim() === arguments[0])', [inside]);
    }
  },
  outline: async () => {
    await page('window.__test.showSidebarTab("outline")');
    await waitFor('return document.querySelectorAll("#outline-list > *").length > 3');
  },
  palette: async () => {
    await page('window.__test.paletteOpen()');
    await waitFor('return document.activeElement?.id === "palette-input"');
    await host.session.sendKeys(await host.session.findElement('#palette-input'), '视图');
  },
  clip: async () => {
    await page('document.getElementById("btn-clip").click()');
    await waitFor('return !document.getElementById("clip-panel").hidden');
    await host.session.sendKeys(await host.session.findElement('#clip-url'), 'https://example.com/articles/slow-writing');
  },
  clipboard: async () => {
    await page('window.__test.showSidebarTab("clipboard")');
    await waitFor('return document.querySelectorAll(".cb-item").length >= arguments[0]', [CLIPPINGS.length]);
  },
  epub: async () => {
    // A fresh tab each time: plain() closes it again.
    await host.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__test.epub.open(arguments[0]).then(() => done(true), () => done(false));`,
      [book],
    );
    await waitFor('return window.__test.epub.isEpubTab()');
    await page('window.__test.epub.goto(2)');
    await waitFor('return window.__test.epub.info()?.index === 2 && !document.querySelector("#preview .epub-loading")');
    await page('window.__test.showSidebarTab("outline")');
  },
  settings: async () => {
    await page('window.__test.openSettings()');
    await waitFor('return !document.getElementById("settings-panel").hidden');
  },
  print: async () => {
    await page('window.__test.openPrintPanel()');
    await waitFor('return !document.getElementById("print-panel").hidden && document.getElementById("print-sheet").textContent.length > 50');
  },
};

async function main() {
  fs.mkdirSync(out, { recursive: true });
  await start();
  for (const theme of ['light', 'dark']) {
    await setTheme(theme);
    for (const [name, show] of Object.entries(VIEWS)) {
      await plain();
      await show();
      // Fonts, diagrams and transitions settle before the picture.
      await sleep(700);
      const file = path.join(out, `${name}-${theme}.png`);
      await host.session.screenshot(file);
      console.log(path.relative(repo, file));
    }
  }
}

try {
  await main();
} finally {
  await host?.close();
  desk?.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
