// The outline panel follows the note's pauses; a long note is read for its outline only while the
// outline shows, and its headings are still current whenever they are asked for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { HIDDEN_OUTLINE_CHARS, OUTLINE_DELAY_MS, OutlinePanel } from '../../../src/renderer/outline/outline_panel.js';

const { window } = new JSDOM('<!doctype html><body><section id="sb-outline"><ul id="list"></ul></section></body>');
globalThis.document ??= window.document;
// (No layout here: following the cursor scrolls nothing.)
window.HTMLElement.prototype.scrollIntoView = () => {};

// An editor view with just what the panel reads.
function fakeView(text) {
  const doc = {
    get length() {
      return text.length;
    },
    toString: () => text,
    lineAt: () => ({ number: 1 }),
  };
  return { state: { doc, selection: { main: { head: 0 } } }, set: (t) => (text = t) };
}

const wait = (ms) => new Promise((r) => setTimeout(r, ms));

test('a long note changed behind a hidden outline is read when the outline is asked for or shown', async () => {
  const filler = '正文。\n\n'.repeat(Math.ceil(HIDDEN_OUTLINE_CHARS / 5));
  const view = fakeView(`# 第一章\n\n${filler}`);
  const section = window.document.getElementById('sb-outline');
  const panel = new OutlinePanel(window.document.getElementById('list'), { view, activeTab: () => ({}) });
  panel.update(view.state.doc.toString());
  assert.deepEqual(panel.items.map((i) => i.text), ['第一章']);

  section.hidden = true;
  view.set(`# 第一章\n\n${filler}## 第二节\n`);
  panel.refresh();
  await wait(OUTLINE_DELAY_MS + 50);
  assert.deepEqual(panel.items.map((i) => i.text), ['第一章'], 'nothing read while hidden');
  assert.deepEqual(panel.currentItems().map((i) => i.text), ['第一章', '第二节'], 'asked for: read at once');

  view.set(`# 第一章\n\n${filler}## 第三节\n`);
  panel.refresh();
  section.hidden = false;
  panel.rebuild();
  await wait(OUTLINE_DELAY_MS + 50);
  assert.deepEqual(panel.items.map((i) => i.text), ['第一章', '第三节'], 'shown: rebuilt');

  // A short note is followed whether the outline shows or not.
  section.hidden = true;
  view.set('# 短\n## 笔记\n');
  panel.refresh();
  await wait(OUTLINE_DELAY_MS + 50);
  assert.deepEqual(panel.items.map((i) => i.text), ['短', '笔记']);
});
