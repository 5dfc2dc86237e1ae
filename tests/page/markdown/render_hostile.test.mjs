// Notes built to break the renderer: every block renders without throwing, and a block beyond the
// renderer's bounds comes out as its plain text under the notice, with the blocks around it
// rendered as ever.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createMarkdownRenderer, inlineClosed } from '../../../src/renderer/markdown/markdown.js';
import { LIMITS, TOO_COMPLEX, tooComplex } from '../../../src/renderer/markdown/markdown_budget.js';
import { loadRenderLibraries } from '../../../src/renderer/markdown/render_libraries.js';

// (The code and formula libraries load on first use; these renders need them.)
await loadRenderLibraries();

const { window } = new JSDOM('<!doctype html><html><body></body></html>');
const render = createMarkdownRenderer(window);

const blockText = (src) => {
  const box = window.document.createElement('div');
  box.append(render.renderBlock(src).fragment);
  return box;
};
const isFallback = (box) => box.querySelector('.too-complex-note')?.textContent === TOO_COMPLEX;

const HOSTILE = [
  ['emphasis runs', '*'.repeat(50_000) + 'a' + '*'.repeat(50_000)],
  ['list markers', '- '.repeat(100_000)],
  ['nested brackets', '['.repeat(100_000) + 'a' + ']'.repeat(100_000)],
  ['nested quotes', '>'.repeat(100_000)],
  ['nested elements', '<div>'.repeat(100_000)],
  ['a line of megabytes', 'word '.repeat(1_000_000)],
  ['many emphasis openers', '*a'.repeat(50_000)],
  ['many code spans', '`a'.repeat(50_000)],
  ['many formula openers', '$a'.repeat(50_000)],
  ['open parentheses', '[a]('.repeat(50_000)],
];

test('hostile blocks fall back to their plain text under the notice, in a block and in a whole note', () => {
  for (const [name, src] of HOSTILE) {
    const box = blockText(src);
    assert.ok(isFallback(box), name);
    assert.ok(box.querySelector('pre').textContent.startsWith(src.slice(0, 50)), name);
    // A whole note (export, print): the bad block falls back, the blocks around it render.
    const whole = window.document.createElement('div');
    whole.innerHTML = render(`# 前\n\n${src}\n\n**后**\n`);
    assert.ok(isFallback(whole), name);
    assert.equal(whole.querySelector('h1')?.textContent, '前', name);
    assert.equal(whole.querySelector('strong')?.textContent, '后', name);
  }
});

test('ordinary blocks stay within the bounds', () => {
  const ordinary = [
    '> quote\n>> deeper\n\n- a\n  - b\n    - c',
    'A [link](https://example.org) and ![img](a.png) with *em*, **strong**, `code`, $x^2$.',
    '```c\n' + 'int **p = *q; /* ' + '*'.repeat(3000) + ' */\n'.repeat(3) + '```',
    '<details><summary>s</summary>\n\n' + '<b>bold</b> '.repeat(500) + '\n</details>',
    '|a|b|\n|-|-|\n' + '|x|y|\n'.repeat(200),
    '字'.repeat(100_000),
  ];
  for (const src of ordinary) {
    assert.equal(tooComplex(src), null, src.slice(0, 40));
    assert.equal(isFallback(blockText(src)), false, src.slice(0, 40));
  }
});

test('a formula macro that calls itself ends in a formula error, not a hang', () => {
  for (const src of ['$$\\def\\a{\\a\\a}\\a$$', '$\\def\\a{\\a\\a\\a}\\a$', '$$\\rule{100000em}{100000em}$$']) {
    const box = blockText(src);
    assert.equal(box.querySelector('.katex-error, .katex') !== null || isFallback(box), true, src);
  }
  assert.ok(blockText('$$\\def\\a{\\a\\a}\\a$$').querySelector('.katex-error'));
});

// A small generator (mulberry32) so that a failing case can be replayed from its seed.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Nested constructs: each level wraps the text inside it in one of these.
const WRAPS = [
  (s) => `*${s}*`,
  (s) => `**${s}**`,
  (s) => `_${s}_`,
  (s) => `~~${s}~~`,
  (s) => `[${s}](u)`,
  (s) => `![${s}](i.png)`,
  (s) => `<span>${s}</span>`,
  (s) => `<div>${s}`,
  (s) => `> ${s}`,
  (s) => `- ${s}`,
  (s) => `1. ${s}`,
  (s) => `\`${s}\``,
  (s) => `$${s}$`,
  (s) => `(${s}`,
  (s) => `[${s}`,
  (s) => `${s}\n${s}`,
];

// The deepest element nesting under `node`.
function depthOf(node) {
  let deepest = 0;
  const walk = (n, d) => {
    deepest = Math.max(deepest, d);
    for (const c of n.children) walk(c, d + 1);
  };
  walk(node, 0);
  return deepest;
}

test('random nests of constructs never throw and never nest the output beyond the bounds', () => {
  for (let seed = 1; seed <= 60; seed++) {
    const next = random(seed);
    const levels = 1 + Math.floor(next() * 400);
    let src = 'a';
    for (let i = 0; i < levels && src.length < 200_000; i++) src = WRAPS[Math.floor(next() * WRAPS.length)](src);
    let box;
    assert.doesNotThrow(() => (box = blockText(src)), `seed ${seed}`);
    const limit = LIMITS.containers + LIMITS.brackets + LIMITS.elements + LIMITS.parens + 16;
    assert.ok(depthOf(box) <= limit * 2, `seed ${seed}: depth ${depthOf(box)}`);
    assert.doesNotThrow(() => inlineClosed(src), `seed ${seed}`);
  }
});
