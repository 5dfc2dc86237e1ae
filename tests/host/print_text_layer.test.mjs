// A printed PDF can be searched and copied: its text layer gives back the characters the sheet
// shows, including ideographs whose glyphs CJK fonts share with radicals (一 入 文 用 行 里 香 高
// 黄) and Chinese in the italic comments of code.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost } from './webdriver.mjs';
import { sleep } from './shell_desktop.mjs';

const NOTE = [
  '# 一入文用行里香高黄',
  '',
  '一 入 文 用 行 里 香 高 黄 注 求，还有龙、齿、风、马、鸟、鱼、麦、黑、鼓、鼻。',
  '',
  '松窗下写字，文章入行用心；里巷飘香，高处见黄叶。这是一段普通的中文，用来检查复制与搜索。',
  '',
  'Plain English text with *emphasis* and `inline code` must round-trip too.',
  '',
  '```js',
  '// 注释：求和，返回一个数',
  'function add(a, b) {',
  '  return a + b; /* 求值后注意检查 */',
  '}',
  '```',
  '',
].join('\n');

let root;
let host;
const pdf = () => path.join(root, 'out.pdf');
const page = (script, args) => host.session.execute(script, args);
const squeeze = (text) => text.replace(/\s+/g, '');

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'scrivlet-print-'));
  host = await startHost({
    home: root,
    args: [`--print-to-pdf=${pdf()}`],
    env: { LC_ALL: 'C.UTF-8', LANGUAGE: '' },
  });
  await host.session.waitFor('return !!(window.__test && document.title === "未命名 - 松窗手账")');
});
after(async () => {
  await host?.close();
});

for (const mode of ['styled', 'plain']) {
  test(`the ${mode} print's text layer reads back as the sheet shows it`, async () => {
    fs.rmSync(pdf(), { force: true });
    await page('window.__test.setDoc(arguments[0]); window.__test.renderPreviewNow();', [NOTE]);
    if (await page('return document.getElementById("print-panel").hidden')) {
      await host.session.click(await host.session.findElement('#btn-print'));
    }
    await host.session.click(await host.session.findElement(`#print-mode-seg [data-pmode="${mode}"]`));
    await host.session.waitFor(
      'return document.getElementById("print-sheet").classList.contains(arguments[0]) && !!document.querySelector("#print-sheet .hljs-comment")',
      [mode],
    );
    const shown = await page('return document.getElementById("print-sheet").innerText');
    await host.session.click(await host.session.findElement('#btn-do-print'));
    // The PDF is put in place whole, once printing has finished.
    for (const end = Date.now() + 60000; !fs.existsSync(pdf()); await sleep(200)) {
      if (Date.now() > end) throw new Error('no PDF was printed');
    }
    const text = execFileSync('pdftotext', ['-layout', pdf(), '-'], { encoding: 'utf8' });
    assert.equal(squeeze(text), squeeze(shown));
    for (const phrase of ['一入文用行里香高黄注求', '//注释：求和，返回一个数', '/*求值后注意检查*/']) {
      assert.ok(squeeze(text).includes(phrase), `${phrase} in\n${text}`);
    }
  });
}
