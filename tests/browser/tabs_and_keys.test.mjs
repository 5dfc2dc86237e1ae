// Documents and tabs in the page, saved through the browser-preview bridge, and the keyboard map.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPageEnv, stripTabs } from './page_server.mjs';

const WELCOME = 'C:\\mock\\notes\\欢迎.md';

let env;
before(async () => {
  env = await startPageEnv();
});
after(async () => {
  await env?.stop();
});

const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
const names = async (page) => (await stripTabs(page)).map((t) => t.name);
const activeName = async (page) => (await stripTabs(page)).find((t) => t.active)?.name;

test('typing marks the tab unsaved once and the title follows', async () => {
  const page = await env.open();
  await page.evaluate(() => {
    window.__stripChanges = 0;
    new MutationObserver(() => window.__stripChanges++).observe(document.getElementById('tabs'), { childList: true });
  });
  await page.keyboard.type('写下 a 𝄞');
  await page.waitForTimeout(50);
  assert.equal(await page.evaluate(() => window.__stripChanges), 1);
  assert.deepEqual(await stripTabs(page), [{ name: '未命名', active: true, dirty: true, title: '未命名' }]);
  assert.equal(await page.title(), '● 未命名 - 松窗手账');
  assert.deepEqual(
    [await text(page, 'stat-lines'), await text(page, 'stat-words'), await text(page, 'stat-save'), await text(page, 'stat-pos')],
    ['1 行', '5 字', '未保存', '行 1, 列 8'],
  );
  assert.equal(await page.evaluate(() => window.__test.getDoc()), '写下 a 𝄞');
});

test('Ctrl+S saves an untitled tab through the save dialog, then in place; the file reads back', async () => {
  const page = await env.open();
  await page.keyboard.type('第一稿');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => document.getElementById('stat-file').textContent.endsWith('untitled.md'));
  assert.deepEqual(await stripTabs(page), [
    { name: 'untitled.md', active: true, dirty: false, title: 'C:\\mock\\notes\\untitled.md' },
  ]);
  assert.equal(await text(page, 'stat-save'), '已保存');
  assert.equal(await page.title(), 'untitled.md - 松窗手账');

  await page.keyboard.type('，第二稿');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => !document.querySelector('#tabs .tab.dirty'));
  assert.equal(await names(page).then((n) => n.length), 1, 'saving in place opens no dialog and no tab');

  // Close the saved tab and open its path again: the text comes back from the mock folder.
  await page.click('#tabs .tab-close');
  await page.evaluate(() => window.__test.openFileByPath('C:\\mock\\notes\\untitled.md'));
  assert.equal(await page.evaluate(() => window.__test.getDoc()), '第一稿，第二稿');

  await page.keyboard.press('Control+Shift+S');
  await page.waitForTimeout(50);
  assert.deepEqual(await names(page), ['未命名', 'untitled.md']);
});

test('opening a path that is already open activates its tab without reading again', async () => {
  const page = await env.open();
  await page.keyboard.press('Control+o');
  await page.waitForFunction(() => document.querySelectorAll('#tabs .tab').length === 2);
  assert.equal(await text(page, 'stat-file'), WELCOME);
  await page.evaluate(() => window.__test.setDoc('在内存里改过'));
  await page.click('#tabs .tab:first-child .tab-label');
  await page.keyboard.press('Control+o');
  await page.waitForTimeout(100);
  assert.deepEqual(await stripTabs(page).then((ts) => ts.map((t) => [t.name, t.active, t.dirty])), [
    ['未命名', false, false],
    ['欢迎.md', true, true],
  ]);
  assert.equal(await page.evaluate(() => window.__test.getDoc()), '在内存里改过');
});

test('closing the middle, the last and the only tab', async () => {
  const page = await env.open();
  for (const n of ['一', '二']) {
    await page.keyboard.press('Control+t');
    await page.keyboard.type(n);
  }
  // Tabs: 未命名 (empty, clean), 未命名 "一", 未命名 "二"; make them distinguishable by saving.
  await page.click('#tabs .tab:nth-child(2) .tab-label');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => !document.querySelector('#tabs .tab:nth-child(2)').classList.contains('dirty'));
  assert.deepEqual(await names(page), ['未命名', 'untitled.md', '未命名']);

  // The middle tab is active; closing it activates its right neighbour, which is unsaved: no question for the clean one.
  await page.click('#tabs .tab:nth-child(2) .tab-close');
  assert.deepEqual(await stripTabs(page).then((ts) => ts.map((t) => [t.name, t.active])), [
    ['未命名', false],
    ['未命名', true],
  ]);
  assert.equal(await page.evaluate(() => window.__test.getDoc()), '二');

  // Closing an unsaved tab asks first; declining keeps it.
  page.once('dialog', (d) => {
    assert.equal(d.message(), '「未命名」有未保存的修改，确定关闭吗？');
    d.dismiss();
  });
  await page.click('#tabs .tab:nth-child(2) .tab-close');
  assert.equal((await names(page)).length, 2);

  page.once('dialog', (d) => d.accept());
  await page.keyboard.press('Control+w');
  await page.waitForFunction(() => document.querySelectorAll('#tabs .tab').length === 1);
  assert.deepEqual(await stripTabs(page).then((ts) => ts.map((t) => [t.name, t.active])), [['未命名', true]]);

  // Closing a non-active tab leaves the editor's text alone.
  await page.keyboard.type('留着');
  await page.keyboard.press('Control+t');
  await page.click('#tabs .tab:first-child .tab-label');
  await page.click('#tabs .tab:nth-child(2) .tab-close');
  assert.equal(await page.evaluate(() => window.__test.getDoc()), '留着');

  // The only tab closed leaves a fresh untitled one.
  page.once('dialog', (d) => d.accept());
  await page.click('#tabs .tab .tab-close');
  await page.waitForFunction(() => window.__test.getDoc() === '');
  assert.deepEqual(await stripTabs(page), [{ name: '未命名', active: true, dirty: false, title: '未命名' }]);
});

test('a tab switch starts with empty undo history at the start, with the scroll offset restored', async () => {
  const page = await env.open();
  const long = Array.from({ length: 300 }, (_, i) => `第 ${i + 1} 行`).join('\n');
  await page.evaluate((t) => window.__test.setDoc(t), long);
  await page.evaluate(() => window.__test.jumpTo(window.__test.getDoc().indexOf('第 200 行')));
  await page.waitForTimeout(100);
  const scrolled = await page.$eval('.cm-scroller', (s) => s.scrollTop);
  assert.ok(scrolled > 1000, `scrolled to ${scrolled}`);

  await page.keyboard.press('Control+t');
  await page.keyboard.type('x');
  await page.click('#tabs .tab:first-child .tab-label');
  await page.waitForTimeout(100);
  assert.equal(await page.$eval('.cm-scroller', (s) => s.scrollTop), scrolled);
  assert.equal(await text(page, 'stat-pos'), '行 1, 列 1');
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => window.__test.getDoc()), long, 'undo has no history');

  await page.click('#tabs .tab:nth-child(2) .tab-label');
  await page.waitForTimeout(50);
  assert.equal(await page.$eval('.cm-scroller', (s) => s.scrollTop), 0);
  assert.equal(await page.evaluate(() => window.__test.getDoc()), 'x');
});

test('the keyboard map: Ctrl+Shift+T is typewriter mode, Ctrl+T a new tab', async () => {
  const page = await env.open();
  await page.keyboard.press('Control+Shift+T');
  assert.equal(await page.evaluate(() => document.body.dataset.typewriter), 'on');
  assert.equal((await names(page)).length, 1);
  await page.keyboard.press('Control+t');
  assert.equal((await names(page)).length, 2);
  await page.keyboard.press('Control+n');
  assert.equal((await names(page)).length, 3);

  for (const [key, mode] of [['Control+1', 'edit'], ['Control+3', 'preview'], ['Control+2', 'split']]) {
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => document.body.dataset.mode), mode, key);
  }
  await page.keyboard.press('Control+Shift+E');
  assert.equal(await page.evaluate(() => document.body.dataset.editbar), 'closed');
  await page.keyboard.press('Control+Shift+F');
  assert.equal(await page.evaluate(() => document.body.dataset.zen), 'on');

  // Keys work from the file search box too: Ctrl+S saves the active tab.
  await page.keyboard.type('从搜索框保存');
  await page.focus('#tree-search');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => document.querySelector('#tabs .tab.active .tab-label').textContent === 'untitled.md');

  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('dbe-settings')));
  assert.deepEqual([stored.typewriter, stored.zen, stored.mode, stored.editbar], [true, true, 'split', 'closed']);
});

test('the search panel speaks Chinese', async () => {
  const page = await env.open();
  await page.keyboard.press('Control+f');
  await page.waitForSelector('.cm-search');
  const shown = await page.$eval('.cm-search', (p) =>
    [...p.querySelectorAll('input[placeholder]')].map((i) => i.placeholder)
      .concat([...p.querySelectorAll('button, label')].map((b) => (b.textContent || b.getAttribute('aria-label')).trim())),
  );
  for (const phrase of ['查找', '替换', '下一个', '上一个', '全部', '区分大小写', '正则', '全词', '全部替换']) {
    assert.ok(shown.includes(phrase), `${phrase} in ${shown}`);
  }
  assert.equal(await page.$eval('.cm-search button[name="close"]', (b) => b.getAttribute('aria-label')), '关闭');
});
