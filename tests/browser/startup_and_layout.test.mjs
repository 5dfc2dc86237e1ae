// Start-up state, body attributes from stored settings, the sidebar and edit-bar toggles, dialogs.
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

const bodyState = (page) =>
  page.evaluate(() => {
    const b = document.body.dataset;
    const box = (id) => {
      const el = document.getElementById(id);
      return el.offsetParent === null && getComputedStyle(el).position !== 'fixed' ? 0 : Math.round(el.getBoundingClientRect().width);
    };
    return {
      theme: b.theme,
      mode: b.mode,
      sidebar: b.sidebar,
      editbar: b.editbar,
      typewriter: b.typewriter,
      zen: b.zen,
      mactraffic: b.mactraffic,
      themeSelect: document.getElementById('theme-select').value,
      activeMode: document.querySelector('#mode-seg .active').dataset.mode,
      fabHidden: document.getElementById('editbar-fab').hidden,
      sidebarWidth: box('sidebar'),
      editorWidth: box('editor-pane'),
      previewWidth: box('preview-pane'),
      editbarWidth: box('editbar'),
      typewriterActive: document.getElementById('btn-typewriter').classList.contains('active'),
    };
  });

test('a first start shows one empty untitled tab and writes the defaults back', async () => {
  const page = await env.open();
  assert.equal(await page.title(), '未命名 - 松窗手账');
  assert.deepEqual(await stripTabs(page), [{ name: '未命名', active: true, dirty: false, title: '未命名' }]);
  const stats = await page.$$eval('#statusbar [id^="stat-"]', (els) => els.map((e) => [e.id, e.textContent]));
  assert.deepEqual(stats, [
    ['stat-file', '未命名'],
    ['stat-pos', '行 1, 列 1'],
    ['stat-lines', '0 行'],
    ['stat-words', '0 字'],
    ['stat-save', '已保存'],
    ['stat-update', ''],
  ]);
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('dbe-settings')));
  assert.equal(stored.theme, 'light');
  assert.equal(Object.keys(stored).length, 23);
  const s = await bodyState(page);
  assert.deepEqual(
    [s.theme, s.mode, s.sidebar, s.editbar, s.typewriter, s.zen, s.mactraffic, s.fabHidden, s.sidebarWidth, s.editbarWidth],
    ['light', 'split', 'open', 'open', 'off', 'off', 'off', true, 240, 46],
  );
  assert.equal(await page.evaluate(() => document.activeElement.closest('#editor') !== null), true);
  assert.deepEqual(env.errors.filter((e) => !e.includes('404')), []);
});

test('stored settings decide the body attributes and control states at start', async () => {
  const stored = {
    theme: 'dark',
    mode: 'preview',
    sidebar: 'closed',
    editbar: 'closed',
    typewriter: true,
    extra: 'kept',
  };
  const page = await env.open({ storage: { 'dbe-settings': JSON.stringify(stored) } });
  const s = await bodyState(page);
  assert.deepEqual(
    [s.theme, s.themeSelect, s.mode, s.activeMode, s.sidebar, s.editbar, s.typewriter, s.typewriterActive, s.fabHidden],
    ['dark', 'dark', 'preview', 'preview', 'closed', 'closed', 'on', true, false],
  );
  assert.deepEqual([s.sidebarWidth, s.editorWidth, s.editbarWidth], [0, 0, 0]);
  const back = JSON.parse(await page.evaluate(() => localStorage.getItem('dbe-settings')));
  assert.equal(back.extra, 'kept');
  assert.equal(back.lineNumbers, true);
});

test('an unreadable stored record starts with the defaults and is replaced', async () => {
  const page = await env.open({ storage: { 'dbe-settings': '{not json' } });
  assert.equal((await bodyState(page)).theme, 'light');
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('dbe-settings'))).mode, 'split');
});

test('the sidebar and edit-bar toggles persist across a reload', async () => {
  const page = await env.open();
  const before = await bodyState(page);
  await page.click('#btn-sidebar');
  await page.click('#btn-editbar');
  let s = await bodyState(page);
  assert.deepEqual([s.sidebar, s.editbar, s.fabHidden, s.sidebarWidth, s.editbarWidth], ['closed', 'closed', false, 0, 0]);
  assert.ok(s.editorWidth + s.previewWidth > before.editorWidth + before.previewWidth + 250, 'main widens');
  await reload(page);
  s = await bodyState(page);
  assert.deepEqual([s.sidebar, s.editbar, s.fabHidden], ['closed', 'closed', false]);
  await page.click('#editbar-fab');
  await page.keyboard.press('Control+Shift+B');
  await reload(page);
  s = await bodyState(page);
  assert.deepEqual([s.sidebar, s.editbar, s.fabHidden, s.sidebarWidth], ['open', 'open', true, 240]);
});

test('Escape, the close buttons and the backdrop close the dialogs', async () => {
  const page = await env.open();
  const openAll = () =>
    page.evaluate(() => {
      for (const id of ['settings-panel', 'print-panel', 'clip-panel', 'font-panel']) document.getElementById(id).hidden = false;
    });
  const openCount = () => page.$$eval('.modal:not(.palette-modal)', (ms) => ms.filter((m) => !m.hidden).length);

  // Escape wherever the focus is: the editor, a field in a dialog, the file search box.
  for (const focus of ['.cm-content', '#clip-url', '#tree-search']) {
    await openAll();
    await page.focus(focus);
    await page.keyboard.press('Escape');
    assert.equal(await openCount(), 0, focus);
  }

  await page.click('#btn-clip');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'clip-url');
  await page.click('#clip-panel .modal-box', { position: { x: 30, y: 60 } });
  assert.equal(await openCount(), 1, 'a click inside the box keeps the dialog');
  await page.mouse.click(5, 400);
  assert.equal(await openCount(), 0, 'a click on the backdrop closes it');

  await page.click('#btn-settings');
  await page.click('#settings-panel .modal-close');
  await page.click('#btn-fonts');
  await page.click('#font-panel [data-close="font"]');
  await page.keyboard.press('Control+,');
  assert.equal(await page.isVisible('#settings-panel'), true);
  await page.click('#settings-panel .modal-done');
  assert.equal(await openCount(), 0);
});

test('sidebar tabs show one panel at a time', async () => {
  const page = await env.open();
  for (const name of ['outline', 'clipboard', 'files']) {
    await page.evaluate((n) => window.__test.showSidebarTab(n), name);
    const shown = await page.$$eval('.sb-panel', (ps) => ps.filter((p) => !p.hidden).map((p) => p.id));
    const active = await page.$$eval('.sb-tab.active', (bs) => bs.map((b) => b.dataset.sbtab));
    assert.deepEqual([shown, active], [[`sb-${name}`], [name]]);
  }
});

test('the custom title-bar buttons stay inert while the style is off', async () => {
  const page = await env.open();
  assert.equal(await page.isVisible('#traffic'), false);
  assert.equal(await page.evaluate(() => document.getElementById('topbar').hasAttribute('data-scrivlet-drag-region')), false);
  const page2 = await env.open({ storage: { 'dbe-settings': '{"macTraffic":true}' } });
  assert.equal(await page2.isVisible('#traffic'), true);
  assert.equal(await page2.evaluate(() => document.body.dataset.mactraffic), 'on');
  assert.equal(await page2.evaluate(() => document.getElementById('topbar').hasAttribute('data-scrivlet-drag-region')), true);
  assert.equal(await page2.evaluate(() => document.getElementById('set-mactraffic').checked), true);
});

test('a file dropped onto the page opens nothing and the page stays', async () => {
  const page = await env.open();
  await page.keyboard.type('不能丢');
  const before = page.url();
  const prevented = await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['x'], 'x.md', { type: 'text/markdown' }));
    const drop = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true });
    document.getElementById('editor-pane').dispatchEvent(drop);
    return drop.defaultPrevented;
  });
  assert.equal(prevented, true);
  assert.equal(page.url(), before);
  assert.equal((await stripTabs(page)).length, 1);
  assert.equal(await page.evaluate(() => window.__test.getDoc()), '不能丢');
});

test('every edit-bar button can be reached: all in view at the default size, by scrolling at the minimum', async () => {
  const page = await env.open();
  // Which buttons lie wholly inside the bar's box, after scrolling each into view when asked.
  const visible = (scroll) =>
    page.evaluate((scrollFirst) => {
      const bar = document.getElementById('editbar');
      return Array.from(bar.querySelectorAll('.eb-btn'), (button) => {
        if (scrollFirst) button.scrollIntoView({ block: 'nearest' });
        const b = button.getBoundingClientRect();
        const box = bar.getBoundingClientRect();
        return b.top >= box.top - 0.5 && b.bottom <= box.bottom + 0.5 ? '' : button.title;
      }).filter(Boolean);
    }, scroll);
  // The default 1200×800 window, less the title bar.
  await page.setViewportSize({ width: 1200, height: 760 });
  assert.deepEqual(await visible(false), []);
  await page.setViewportSize({ width: 820, height: 520 });
  assert.deepEqual(await visible(true), []);
});
