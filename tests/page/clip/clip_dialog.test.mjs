import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { ClipDialog } from '../../../src/renderer/clip/clip_dialog.js';

const MARKUP = `
  <div id="clip-panel" class="modal" hidden><input id="clip-url"><button id="btn-clip-go"></button>
    <span id="clip-status"></span><div id="clip-progress" hidden></div></div>
  <div id="settings-panel" class="modal" hidden></div>`;

// A dialog whose host calls wait until the test settles them, one by one.
function setUp() {
  const { window } = new JSDOM(MARKUP);
  const doc = window.document;
  const calls = [];
  const tabs = [];
  const flashes = [];
  const bridge = {
    fetchArticle: (url) =>
      new Promise((resolve, reject) => {
        calls.push({ url, resolve, reject });
      }),
  };
  const docs = {
    newTab: (text, name, path) => tabs.push({ text, name, path, dirty: false }),
    activeTab: () => tabs.at(-1),
    renderTabs: () => {},
  };
  const dialog = new ClipDialog(doc, {
    bridge,
    docs,
    showDialog: (id) => (doc.getElementById(id).hidden = false),
    flash: (m) => flashes.push(m),
  });
  const $ = (id) => doc.getElementById(id);
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { window, doc, dialog, calls, tabs, flashes, $, settle };
}

test('overlapping clips each settle their own outcome; a late success closes only the clip dialog', async () => {
  const { dialog, calls, tabs, flashes, $, settle } = setUp();
  dialog.open();
  $('clip-url').value = ' https://a.example/1 ';
  dialog.run();
  $('clip-url').value = 'https://a.example/2';
  dialog.run();
  assert.deepEqual(calls.map((c) => c.url), ['https://a.example/1', 'https://a.example/2']);
  assert.equal($('clip-status').textContent, '正在抓取…');
  assert.equal($('clip-progress').hidden, false);

  calls[1].reject('HTTP 404 Not Found');
  await settle();
  assert.equal($('clip-status').textContent, '抓取失败：HTTP 404 Not Found');
  assert.equal($('clip-progress').hidden, true);

  // The user closes the clip dialog and opens another before the first answer arrives.
  $('clip-panel').hidden = true;
  $('settings-panel').hidden = false;
  calls[0].resolve({ title: '周报', markdown: '正文', source: 'ignored' });
  await settle();
  assert.deepEqual(tabs, [{ text: '# 周报\n\n> 来源：https://a.example/1\n\n正文\n', name: '周报.md', path: null, dirty: true }]);
  assert.equal($('settings-panel').hidden, false, 'the dialog opened since stays open');
  assert.equal($('clip-panel').hidden, true);
  assert.deepEqual(flashes, ['剪藏完成']);
});

test('an empty body keeps the dialog open; Enter starts a clip unless it ends a composition', async () => {
  const { window, dialog, calls, tabs, $, settle } = setUp();
  dialog.open();
  $('clip-url').value = 'https://a.example/';
  const enter = (init) => $('clip-url').dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Enter', ...init }));
  enter({ isComposing: true });
  enter({ keyCode: 229 });
  assert.equal(calls.length, 0);
  enter({});
  assert.equal(calls.length, 1);
  calls[0].resolve({ title: 't', markdown: '' });
  await settle();
  assert.equal($('clip-status').textContent, '未提取到正文');
  assert.equal($('clip-panel').hidden, false);
  assert.equal(tabs.length, 0);
});
