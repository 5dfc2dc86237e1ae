// The clip dialog and the clipboard panel in the browser-preview page.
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

const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

test('clip dialog: spaces do nothing, a composing Enter does nothing, a failure shows its text', async () => {
  const page = await env.open();
  await page.click('#btn-clip');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'clip-url');
  await page.fill('#clip-url', '   ');
  await page.click('#btn-clip-go');
  assert.equal(await text(page, 'clip-status'), '');

  await page.fill('#clip-url', ' https://a.example/x ');
  await page.$eval('#clip-url', (el) =>
    el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true })),
  );
  assert.equal(await text(page, 'clip-status'), '', 'the Enter ending a composition starts nothing');

  await page.press('#clip-url', 'Enter');
  await page.waitForFunction(() => document.getElementById('clip-status').textContent !== '正在抓取…');
  assert.equal(await text(page, 'clip-status'), '抓取失败：浏览器预览模式不支持抓取');
  assert.equal(await page.$eval('#clip-progress', (e) => e.hidden), true);
  assert.equal(await page.$eval('#clip-panel', (e) => e.hidden), false, 'the dialog stays open for another try');
  assert.deepEqual(env.errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});

test('clipboard panel: cards, selection and bulk delete, trash, restore and the clear question', async () => {
  const page = await env.open();
  await page.click('[data-sbtab="clipboard"]');
  await page.evaluate(() => window.__test.clip.addMany(['第一条', 'second <b>x</b>', 'x'.repeat(25000)]));
  const cards = () => page.$$eval('#clip-list .cb-item', (els) => els.map((e) => e.querySelector('.cb-text').textContent));
  assert.deepEqual((await cards()).map((t) => t.slice(0, 12)), ['x'.repeat(12), 'second <b>x<', '第一条']);
  assert.equal(await page.$eval('#clip-list .cb-item .cb-badge.warn', (e) => e.textContent), '已截断');
  assert.equal(await page.$eval('#clip-list .cb-item .cb-size', (e) => e.textContent), '25.0k 字');
  assert.match(await text(page, 'clip-stats'), /^历史 3 · 回收站 0 · 缓存 \d+\.\d KB$/);

  await page.click('#clip-list .cb-item:nth-child(2) .cb-text');
  await page.click('#clip-list .cb-item:nth-child(3) .cb-text');
  assert.equal(await text(page, 'clip-sel-count'), '已选 2 条');
  await page.click('#btn-clip-del-sel');
  assert.equal(await page.$eval('#clip-bulk', (e) => e.hidden), true);
  assert.equal(await text(page, 'stat-save'), '已删除 2 条');
  assert.equal((await cards()).length, 1);

  await page.click('[data-cbtab="trash"]');
  assert.deepEqual(await cards(), ['second <b>x</b>', '第一条']);
  await page.hover('#clip-list .cb-item:first-child');
  await page.click('#clip-list .cb-item:first-child [data-act="restore"]');
  assert.equal(await text(page, 'stat-save'), '已恢复');
  await page.click('[data-cbtab="history"]');
  assert.equal((await cards())[0], 'second <b>x</b>');

  // The question names what the move would push out of the trash: the oldest history entry, which
  // never gets there, and the oldest deletion; declining keeps all.
  let question = null;
  page.once('dialog', (d) => {
    question = d.message();
    d.dismiss();
  });
  await page.evaluate(() => window.__test.clip.addMany(Array.from({ length: 99 }, (_, i) => `h${i}`)));
  await page.click('#btn-clip-clear');
  await page.waitForFunction(() => true);
  assert.equal(question, '将全部历史移入回收站？\n回收站最多保留 100 条：最早的 1 条历史将直接彻底删除，不进回收站；回收站里最早删除的 1 条将被彻底删除。');
  assert.equal((await page.evaluate(() => window.__test.clip.stats())).history, 101);
  assert.deepEqual(env.errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});
