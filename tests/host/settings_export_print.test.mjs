// The settings dialog, the font library, the HTML export and printing in the real host: settings
// survive a restart, the library tells the truth about this machine's fonts, a rich note exports
// to a file that Chromium shows like the preview, and printing puts only the sheet on paper.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startHost } from './webdriver.mjs';
import { answerSaveChooser, sleep, startDesktop } from './shell_desktop.mjs';

// A 2 × 2 red PNG, so the note's image needs no file next to it.
const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEX/AAAZ4gk3AAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC';
const MARKER = '松涛入窗独有的一句话';
const RICH_NOTE = [
  '# 富文本导出',
  '',
  `${MARKER}，含 **粗体** 与 ==高亮==。`,
  '',
  '```js',
  'function add(a, b) {',
  '  return a + b;',
  '}',
  '```',
  '',
  '$$E = mc^2$$',
  '',
  '| 名称 | 数量 |',
  '| --- | --- |',
  '| 苹果 | 3 |',
  '',
  `![红点](${PNG})`,
  '',
].join('\n');

let desk;
let root;
let host;
const pdf = () => path.join(root, 'print', 'out.pdf');
const page = (script, args) => host.session.execute(script, args);
const pageAsync = (script, args) => host.session.executeAsync(script, args);

async function start() {
  host = await startHost({
    home: root,
    args: [`--print-to-pdf=${pdf()}`],
    env: { ...desk.env, LC_ALL: 'C.UTF-8', LANGUAGE: '' },
  });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
}

before(async () => {
  desk = await startDesktop();
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'scrivlet-host-'));
  fs.mkdirSync(path.join(root, 'print'));
  await start();
});
after(async () => {
  await host?.close();
  desk?.stop();
});

const click = async (css) => host.session.click(await host.session.findElement(css));
const flashed = (text) => host.session.waitFor('return document.getElementById("stat-save").textContent === arguments[0]', [text]);

// Sets a control's value and fires the event the user's hand would.
const setControl = (id, value, event) =>
  page(
    `const el = document.getElementById(arguments[0]);
     if (el.type === 'checkbox') el.checked = arguments[1]; else el.value = arguments[1];
     el.dispatchEvent(new Event(arguments[2], { bubbles: true }));`,
    [id, value, event],
  );

test('settings survive a restart; the library picks an installed font', async () => {
  await click('#btn-settings');
  await host.session.waitFor('return !document.getElementById("settings-panel").hidden');
  assert.equal(await page('return document.getElementById("about-ver").textContent'), 'v1.0.3.0.3');

  await setControl('set-fontsize', '18', 'input');
  await setControl('set-indent', '0', 'input');
  await click('#set-autosave');
  await click('#set-justify');
  assert.deepEqual(
    await page(`return ['set-fontsize-val', 'set-indent-val'].map((id) => document.getElementById(id).textContent)
      .concat(getComputedStyle(document.documentElement).getPropertyValue('--doc-fontsize').trim())`),
    ['18px', '关闭', '18px'],
  );
  // A first colour change under the light theme switches to the custom theme and keeps it.
  assert.equal(await page('return window.__test.setCustomColor("accent", "#aa3311")'), true);
  assert.equal(await page('return document.body.dataset.theme'), 'custom');
  assert.equal(await page('return window.__test.getThemeVar("--accent")'), '#aa3311');
  // A mistyped hex value is not stored: leaving the field brings back the picker's colour.
  const hexBg = await host.session.findElement('#hex-bg');
  await page('document.getElementById("hex-bg").value = ""');
  await host.session.sendKeys(hexBg, '#12zz');
  await page('document.getElementById("hex-bg").blur()');
  assert.equal(await page('return document.getElementById("hex-bg").value'), '#faf7f2');
  assert.equal(await page('return window.__test.getCustomColors().bg'), '#faf7f2');
  await click('.modal-done');

  // The library marks by the installed families: DejaVu Sans is here, Arial is not (fontconfig
  // would only alias it), nor is Microsoft YaHei.
  await click('#btn-fonts');
  await host.session.waitFor('return [...document.querySelectorAll(".font-card")].some((c) => c.textContent.includes("✓ 可用"))');
  const marks = await page(`const out = {};
    for (const c of document.querySelectorAll('.font-card')) out[c.querySelector('.font-name').textContent] = c.querySelector('.font-meta span').textContent;
    return out;`);
  assert.equal(marks['DejaVu Sans'], '✓ 可用');
  assert.equal(marks['Noto Sans CJK 黑体'], '✓ 可用');
  assert.equal(marks.Arial, '未安装');
  assert.equal(marks['微软雅黑'], '未安装');
  // Installed families that are no candidate are listed too, and a Chinese monospace one is
  // found under "中文 + 等宽".
  assert.equal(marks['Noto Sans Mono CJK SC'], '✓ 可用');
  await setControl('font-lang', 'zh', 'change');
  await setControl('font-style', 'mono', 'change');
  assert.ok((await page('return [...document.querySelectorAll(".font-name")].map((n) => n.textContent)')).includes('Noto Sans Mono CJK SC'));
  await setControl('font-search', 'no such font', 'input');
  assert.equal(await page('return document.querySelector("#font-list .font-empty")?.textContent'), '没有符合条件的字体');
  await setControl('font-lang', 'all', 'change');
  await setControl('font-style', 'all', 'change');
  await setControl('font-search', 'dejavu sans', 'input');
  const dejavu = await page('return [...document.querySelectorAll(".font-name")].map((n) => n.textContent)');
  assert.deepEqual(dejavu.slice(0, 2), ['DejaVu Sans', 'DejaVu Sans Mono']);
  assert.ok(dejavu.every((name) => name.toLowerCase().includes('dejavu sans')), dejavu.join(', '));
  await click('.font-card[data-family="\'DejaVu Sans\'"]');
  await flashed('已应用字体：DejaVu Sans');
  assert.equal(await page('return document.documentElement.style.getPropertyValue("--doc-font").replace(/[\'"]/g, "")'), 'DejaVu Sans');
  await page('document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))');

  await host.close();
  await start();
  const stored = await page('return JSON.parse(localStorage.getItem("dbe-settings"))');
  assert.equal(stored.theme, 'custom');
  assert.equal(stored.fontSize, 18);
  assert.equal(stored.firstLineIndent, 0);
  assert.equal(stored.autosave, true);
  assert.equal(stored.justify, true);
  assert.equal(stored.docFont, "'DejaVu Sans'");
  assert.equal(stored.customColors.accent, '#aa3311');
  await page('window.__test.openSettings()');
  await host.session.waitFor('return document.getElementById("set-font").value === "\'DejaVu Sans\'"');
  assert.deepEqual(
    await page(`const $ = (id) => document.getElementById(id);
      return [$('set-theme').value, $('set-fontsize-val').textContent, $('set-indent-val').textContent,
        $('set-autosave').checked, $('hex-accent').value, document.body.dataset.theme, document.body.dataset.justify]`),
    ['custom', '18px', '关闭', true, '#aa3311', 'custom', 'on'],
  );
  await click('.modal-done');
});

test('a rich note exports to a file that Chromium shows like the preview', async () => {
  await page('window.__test.setDoc(arguments[0]); window.__test.renderPreviewNow();', [RICH_NOTE]);
  const dir = fs.mkdtempSync(path.join(root, 'export-'));
  await click('#btn-export');
  // A bare name: the dialog adds the HTML filter's extension.
  await answerSaveChooser('另存为', path.join(dir, '富文本'), desk.env);
  // The flash lasts 1.8 s; the file itself is what counts. It is written to a temporary name
  // and renamed, so once it is there it is whole.
  const file = path.join(dir, '富文本.html');
  for (const end = Date.now() + 60000; !fs.existsSync(file); await sleep(100)) {
    if (Date.now() > end) throw new Error('no HTML file was exported');
  }
  const html = fs.readFileSync(file, 'utf8');
  assert.ok(html.startsWith('<!DOCTYPE html>\n<html lang="zh-CN">'));
  assert.ok(html.includes('<title>未命名</title>'));
  for (const absent of ['media-fs', '全屏', '<script', 'onerror']) assert.ok(!html.includes(absent), absent);

  const preview = await page(`const p = document.getElementById('preview');
    return { headings: [...p.querySelectorAll('h1')].map((h) => h.textContent),
      cells: [...p.querySelectorAll('td, th')].map((c) => c.textContent),
      code: p.querySelector('pre code').textContent,
      marks: [...p.querySelectorAll('mark')].map((m) => m.textContent) }`);

  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const tab = await browser.newPage();
    await tab.goto(`file://${file}`);
    const shown = await tab.evaluate(() => {
      const math = document.querySelector('.katex-display math');
      const box = math.getBoundingClientRect();
      const img = document.querySelector('img');
      return {
        headings: [...document.querySelectorAll('h1')].map((h) => h.textContent),
        cells: [...document.querySelectorAll('td, th')].map((c) => c.textContent),
        code: document.querySelector('pre code').textContent,
        marks: [...document.querySelectorAll('mark')].map((m) => m.textContent),
        mathShown: box.width > 10 && box.height > 5,
        htmlCopyShown: getComputedStyle(document.querySelector('.katex-html')).display !== 'none',
        mathText: math.querySelector('semantics > mrow, mrow')?.textContent,
        imageLoaded: img.complete && img.naturalWidth === 2,
        visibleText: document.body.innerText,
      };
    });
    assert.deepEqual(
      { headings: shown.headings, cells: shown.cells, code: shown.code, marks: shown.marks },
      preview,
    );
    assert.ok(shown.mathShown, 'the formula is laid out from its MathML');
    assert.equal(shown.htmlCopyShown, false);
    assert.equal(shown.mathText, 'E=mc2');
    assert.ok(shown.imageLoaded);
    // The formula reads once, from its MathML (mathematical italic letters), and KaTeX's plain
    // HTML copy stays hidden.
    assert.equal(shown.visibleText.split('𝑚').length - 1, 1, shown.visibleText);
    assert.equal(shown.visibleText.split('mc').length - 1, 0, shown.visibleText);
  } finally {
    await browser.close();
  }
});

test('printing writes a PDF with only the sheet, inside the page margins', async () => {
  await page('window.__test.setDoc(arguments[0]); window.__test.renderPreviewNow();', [RICH_NOTE]);
  await click('#btn-print');
  await host.session.waitFor('return document.getElementById("print-sheet").textContent.includes(arguments[0])', [MARKER]);
  assert.equal(await page('return document.querySelectorAll("#print-sheet .media-fs").length'), 0);
  await click('#btn-do-print');
  const end = Date.now() + 30000;
  let text = '';
  for (;;) {
    if (fs.existsSync(pdf()) && fs.statSync(pdf()).size > 0) {
      try {
        text = execFileSync('pdftotext', ['-layout', pdf(), '-'], { encoding: 'utf8' });
        if (text.includes(MARKER)) break;
      } catch {
        /* still being written */
      }
    }
    if (Date.now() > end) throw new Error('no PDF was printed ');
    await sleep(300);
  }
  // The document once: no editor, no preview, no toolbar on paper.
  assert.equal(text.split(MARKER).length - 1, 1, text);
  for (const absent of ['新建', '打印预览', '未命名', '分屏', '当前样式']) assert.ok(!text.includes(absent), `${absent} in\n${text}`);
  assert.ok(text.includes('苹果') && text.includes('return a + b;'));

  // Every word lies inside the page margins (18 mm top and bottom, 16 mm at the sides).
  const bbox = execFileSync('pdftotext', ['-bbox', pdf(), '-'], { encoding: 'utf8' });
  const pageBox = /<page width="([\d.]+)" height="([\d.]+)"/.exec(bbox);
  const [width, height] = [Number(pageBox[1]), Number(pageBox[2])];
  const mm = 72 / 25.4;
  const words = [...bbox.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">/g)].map((m) => m.slice(1).map(Number));
  assert.ok(words.length > 10);
  for (const [x0, y0, x1, y1] of words) {
    assert.ok(x0 >= 16 * mm - 1 && x1 <= width - 16 * mm + 1, `word at x ${x0}..${x1} of ${width}`);
    assert.ok(y0 >= 18 * mm - 1 && y1 <= height - 18 * mm + 1, `word at y ${y0}..${y1} of ${height}`);
  }
});
