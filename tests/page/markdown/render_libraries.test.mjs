// The code and formula libraries load on first use: what a render draws before they are in, and
// that nothing drawn meanwhile is kept once they are. (A file of its own: the libraries load once
// per process.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createMarkdownRenderer } from '../../../src/renderer/markdown/markdown.js';
import { loadRenderLibraries, needsRenderLibraries, renderLibraries } from '../../../src/renderer/markdown/render_libraries.js';

const NOTE = '```js\nconst a = 1;\n```\n\n行内 $x^2$ 与\n\n$$\\frac{1}{2}$$\n';

test('before the libraries load, code is plain and formulas show their source; after, both are drawn', async () => {
  const { window } = new JSDOM('<!doctype html><body></body>');
  const render = createMarkdownRenderer(window);
  assert.equal(renderLibraries(), null);
  assert.deepEqual(
    ['plain text', 'a `span`', 'a ~~strike~~', 'costs $5', 'a \\( x \\)', ''].map(needsRenderLibraries),
    [false, true, true, true, true, false],
  );

  const before = new JSDOM(render(NOTE)).window.document;
  assert.equal(before.querySelector('pre code.language-js').innerHTML, 'const a = 1;\n');
  assert.deepEqual([...before.querySelectorAll('.katex-pending')].map((n) => n.textContent), ['x^2', '\\frac{1}{2}']);
  assert.equal(before.querySelectorAll('.katex').length, 0);

  await loadRenderLibraries();
  assert.equal(needsRenderLibraries('$x$'), false);
  // The same renderer, the same formulas: typeset now, not taken from what it drew before.
  const after = new JSDOM(render(NOTE)).window.document;
  assert.ok(after.querySelector('pre code.language-js [class^="hljs-"]'));
  assert.equal(after.querySelectorAll('.katex-pending').length, 0);
  assert.equal(after.querySelectorAll('.katex').length, 2);
});
