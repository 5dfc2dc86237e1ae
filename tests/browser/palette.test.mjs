// The command palette in the page: keys, mouse, composition, failures and commands by name.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPageEnv } from './page_server.mjs';

let env;
before(async () => {
  env = await startPageEnv();
});
after(async () => {
  await env?.stop();
});

const activeLabel = (page) => page.$eval('#palette-list .pal-row.active .pal-label', (e) => e.textContent);
const openPalette = async (page) => {
  await page.evaluate(() => window.__test.paletteOpen());
  await page.waitForFunction(() => document.activeElement?.id === 'palette-input');
};
const isOpen = (page) => page.evaluate(() => !document.getElementById('palette-panel').hidden);

test('Ctrl+Shift+P opens the palette with every command; arrows wrap; Escape closes', async () => {
  const page = await env.open();
  await page.keyboard.press('Control+Shift+P');
  await page.waitForFunction(() => document.activeElement?.id === 'palette-input');
  assert.equal(await page.$$eval('#palette-list .pal-row', (r) => r.length), 57);
  assert.equal(await activeLabel(page), '新建文件');
  await page.keyboard.press('ArrowUp');
  assert.equal(await activeLabel(page), '检查更新', 'ArrowUp on the first row goes to the last');
  await page.keyboard.press('ArrowDown');
  assert.equal(await activeLabel(page), '新建文件');
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page), false);
});

test('typing filters, Enter runs the active command after closing the palette', async () => {
  const page = await env.open();
  await page.click('#btn-palette');
  await page.waitForFunction(() => document.activeElement?.id === 'palette-input');
  await page.keyboard.type('仅预览');
  assert.deepEqual(await page.$$eval('#palette-list .pal-label', (r) => r.map((e) => e.textContent)), ['视图：仅预览']);
  await page.keyboard.press('Enter');
  assert.equal(await isOpen(page), false);
  assert.equal(await page.evaluate(() => document.body.dataset.mode), 'preview');

  await openPalette(page);
  await page.keyboard.type('zyx');
  assert.equal(await page.$eval('#palette-list', (e) => e.textContent), '没有匹配的命令');
});

test('an Enter that ends an input-method composition runs nothing', async () => {
  const page = await env.open();
  await openPalette(page);
  await page.keyboard.type('深色');
  await page.evaluate(() => {
    const input = document.getElementById('palette-input');
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }));
  });
  assert.equal(await isOpen(page), true);
  assert.notEqual(await page.evaluate(() => document.body.dataset.theme), 'dark');
});

test('the mouse picks rows; running the palette command keeps it open', async () => {
  const page = await env.open();
  await openPalette(page);
  await page.keyboard.type('主题');
  await page.hover('#palette-list .pal-row[data-idx="1"]');
  assert.equal(await activeLabel(page), '主题：深色');
  await page.click('#palette-list .pal-row[data-idx="1"]');
  await page.waitForFunction(() => document.body.dataset.theme === 'dark');
  assert.equal(await isOpen(page), false);

  assert.equal(await page.evaluate(() => window.__test.paletteQuery('打开命令面板').length), 1);
  assert.equal(await page.evaluate(() => window.__test.paletteRun('打开命令面板')), true);
  assert.equal(await page.evaluate(() => window.__test.paletteIsOpen()), true);
  assert.equal(await page.$eval('#palette-input', (e) => e.value), '');

  assert.equal(await page.evaluate(() => window.__test.paletteCount()), 57);
});
