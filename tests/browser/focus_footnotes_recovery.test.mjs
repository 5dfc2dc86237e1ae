// Focus mode's layout, footnote links that scroll the preview pane only, and unsaved tabs that
// come back after a reload (the browser keeps the journal in the tab's session storage).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPageEnv, reload, stripTabs } from './page_server.mjs';

let env;
before(async () => {
  env = await startPageEnv();
});
after(async () => {
  await env?.stop();
});

const visible = (page, selector) =>
  page.$$eval(selector, (els) =>
    els.map((el) => {
      const r = el.getBoundingClientRect();
      return [el.id || el.className, r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden'];
    }),
  );

test('focus mode leaves the writing surface, the status bar and the way back', async () => {
  const page = await env.open();
  await page.click('#btn-zen');
  assert.equal(await page.getAttribute('body', 'data-zen'), 'on');
  const shown = Object.fromEntries(
    await visible(page, '#sidebar, #tabbar, #editbar, #editbar-fab, #statusbar, #topbar .brand, #btn-sidebar, #topbar .toolbar > *'),
  );
  const stillShown = Object.entries(shown).filter(([, v]) => v).map(([k]) => k);
  assert.deepEqual(stillShown.sort(), ['btn-sidebar', 'btn-zen', 'statusbar']);

  // The preview column is at most 720 px wide; the sidebar toggle only changes its setting.
  await page.evaluate(() => window.__test.setMode('split'));
  await page.setViewportSize({ width: 2400, height: 900 });
  const previewWidth = await page.$eval('#preview', (el) => el.getBoundingClientRect().width);
  assert.equal(previewWidth, 720);
  await page.click('#btn-sidebar');
  assert.equal(await page.getAttribute('body', 'data-sidebar'), 'closed');
  await page.click('#btn-sidebar');
  assert.equal(await page.getAttribute('body', 'data-sidebar'), 'open');
  assert.equal(await page.$eval('#sidebar', (el) => el.getBoundingClientRect().width), 0);

  await page.click('#btn-zen');
  assert.equal(await page.$eval('#sidebar', (el) => el.getBoundingClientRect().width), 240);
  assert.ok(await page.$eval('#tabbar', (el) => el.getBoundingClientRect().height > 0));
  await page.setViewportSize({ width: 1400, height: 860 });
});

test('footnote links scroll the preview pane, never the page', async () => {
  const page = await env.open();
  const filler = Array.from({ length: 120 }, (_, i) => `段落 ${i + 1}`).join('\n\n');
  await page.evaluate((md) => {
    window.__test.setMode('preview');
    window.__test.setDoc(md);
    window.__test.renderPreviewNow();
  }, `开头的引用[^note]。\n\n${filler}\n\n[^note]: 脚注的内容。`);
  const state = () =>
    page.evaluate(() => {
      const pane = document.getElementById('preview-pane');
      const paneBox = pane.getBoundingClientRect();
      const inPane = (sel) => {
        const r = document.querySelector(sel).getBoundingClientRect();
        return r.top >= paneBox.top && r.bottom <= paneBox.bottom;
      };
      return {
        pane: pane.scrollTop,
        page: [document.scrollingElement.scrollTop, document.body.scrollTop, window.scrollY],
        hash: location.hash,
        noteShown: inPane('#fn-note'),
        refShown: inPane('#fn-ref-note'),
      };
    });
  assert.deepEqual(await state(), { pane: 0, page: [0, 0, 0], hash: '', noteShown: false, refShown: true });

  await page.click('#preview a[data-fn-ref]');
  const down = await state();
  assert.ok(down.pane > 1000, JSON.stringify(down));
  assert.deepEqual([down.page, down.hash, down.noteShown], [[0, 0, 0], '', true]);

  await page.click('#preview a[data-fn-backref]');
  const back = await state();
  assert.deepEqual([back.page, back.hash, back.refShown], [[0, 0, 0], '', true]);
});

test('unsaved tabs come back after a reload, with a notice in the status bar', async () => {
  const page = await env.open();
  await page.evaluate(async () => {
    window.__test.setDoc('一段还没保存的文字');
    await window.__test.recovery.flush();
  });
  await reload(page);
  await page.waitForFunction(() => window.__test.recovery.notice().startsWith('已恢复'));
  assert.equal(await page.evaluate(() => window.__test.recovery.notice()), '已恢复 1 个上次未保存的文档');
  assert.deepEqual(
    (await stripTabs(page)).map((t) => [t.name, t.dirty]),
    [['未命名', false], ['未命名', true]],
  );
  assert.equal(await page.evaluate(() => window.__test.recovery.tabs()[1].doc), '一段还没保存的文字');
  // Dismissed and saved: nothing comes back a second time.
  await page.click('#status-notice button');
  assert.equal(await page.evaluate(() => window.__test.recovery.notice()), '');
  page.once('dialog', (d) => d.accept());
  await page.click('#tabs .tab:nth-child(2) .tab-close');
  await page.waitForFunction(() => document.querySelectorAll('#tabs .tab').length === 1);
  await page.evaluate(() => window.__test.recovery.flush());
  await reload(page);
  assert.equal(await page.evaluate(() => window.__test.recovery.notice()), '');
  assert.equal((await stripTabs(page)).length, 1);
});
