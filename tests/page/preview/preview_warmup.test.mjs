// The preview's warm-up after start-up: every kind of block is rendered and laid out once, one
// per idle step, and nothing of it stays in the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createMarkdownRenderer } from '../../../src/renderer/markdown/markdown.js';
import { WARMUP_BLOCKS, warmUpPreview } from '../../../src/renderer/preview/preview_warmup.js';
import { loadRenderLibraries } from '../../../src/renderer/markdown/render_libraries.js';

// (The code and formula libraries load on first use; these renders need them.)
await loadRenderLibraries();

function page() {
  const { window } = new JSDOM('<!doctype html><html><body><main id="app">编辑器</main></body></html>');
  const steps = [];
  return { window, doc: window.document, steps, idle: (fn) => steps.push(fn) };
}

test('each sample block is rendered and laid out in a step of its own, and taken out again', async () => {
  const { window, doc, steps, idle } = page();
  const renderer = createMarkdownRenderer(window);
  const laidOut = [];
  // Reading a size lays the box out: it must be in the page then, with the rendered block in it.
  Object.defineProperty(window.HTMLElement.prototype, 'offsetHeight', {
    get() {
      laidOut.push({ inPage: doc.body.contains(this), html: this.innerHTML });
      return 0;
    },
  });
  const rendered = [];
  const done = warmUpPreview({
    doc,
    idle,
    renderBlock: (src) => {
      const out = renderer.renderBlock(src);
      rendered.push(out.fragment.cloneNode(true));
      return out;
    },
  });
  const before = doc.body.innerHTML;
  for (let i = 0; i < WARMUP_BLOCKS.length; i++) {
    assert.equal(steps.length, i + 1, 'one step waits at a time');
    steps[i]();
    assert.equal(rendered.length, i + 1, 'one block per step');
    assert.equal(doc.body.innerHTML, before, 'nothing stays in the page');
  }
  steps[WARMUP_BLOCKS.length]();
  await done;
  assert.equal(laidOut.length, WARMUP_BLOCKS.length);
  assert.ok(laidOut.every((l) => l.inPage && l.html !== ''));
  // The samples reach the costly parts of the renderer: highlighting, formulas, tables.
  const box = doc.createElement('div');
  for (const f of rendered) box.append(f);
  for (const selector of ['h1', 'strong', 'em', 'mark', 'a', 'code', 'pre code .hljs-keyword', '.katex', '.katex-display', 'table', 'blockquote', 'ul', 'ol', 'input[type="checkbox"]']) {
    assert.ok(box.querySelector(selector), `the samples hold ${selector}`);
  }
});

test('a renderer that fails ends the warm-up and leaves the page as it was', async () => {
  const { doc, steps, idle } = page();
  const before = doc.body.innerHTML;
  let calls = 0;
  const errors = [];
  const log = console.error;
  console.error = (...a) => errors.push(a.join(' '));
  try {
    const done = warmUpPreview({ doc, idle, renderBlock: () => { calls++; throw new Error('no renderer'); } });
    while (steps.length) steps.shift()();
    await done;
  } finally {
    console.error = log;
  }
  assert.equal(calls, 1);
  assert.equal(doc.body.innerHTML, before);
  assert.match(errors.join('\n'), /warm-up failed/);
});
