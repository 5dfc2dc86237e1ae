// Emphasis next to Chinese, Japanese and Korean text, read the CJK-friendly way, and left as
// CommonMark reads it where no CJK character stands beside the marks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createMarkdownRenderer } from '../../../src/renderer/markdown/markdown.js';

const { window } = new JSDOM('<!doctype html><html><body></body></html>');
const render = createMarkdownRenderer(window);

// The inner HTML of the one paragraph a line renders to.
function paragraph(md) {
  const div = window.document.createElement('div');
  div.innerHTML = render(md);
  return div.querySelector('p').innerHTML;
}

test('emphasis closes and opens between punctuation and a CJK character', () => {
  const cases = [
    ['这很**重要。**然后继续', '这很<strong>重要。</strong>然后继续'],
    ['**“你好”**然后', '<strong>“你好”</strong>然后'],
    ['他说**“你好”**然后', '他说<strong>“你好”</strong>然后'],
    ['**该星号不会被识别，而是直接显示。**这是因为它没有被识别为强调符号。', '<strong>该星号不会被识别，而是直接显示。</strong>这是因为它没有被识别为强调符号。'],
    ['これは**私のやりたかったこと。**だからするの。', 'これは<strong>私のやりたかったこと。</strong>だからするの。'],
    ['太郎は**「こんにちわ」**といった', '太郎は<strong>「こんにちわ」</strong>といった'],
    ['正解は**④**です。', '正解は<strong>④</strong>です。'],
    ['**한국어 구문(괄호 포함)**을 강조.', '<strong>한국어 구문(괄호 포함)</strong>을 강조.'],
    ['*这是斜体文字（带括号）。*这句子继续也没问题。', '<em>这是斜体文字（带括号）。</em>这句子继续也没问题。'],
    ['~~旧方法（已废弃）。~~这个句子是正确的。', '<del>旧方法（已废弃）。</del>这个句子是正确的。'],
    ['先頭の**`コード`も注意。**', '先頭の<strong><code>コード</code>も注意。</strong>'],
    // What the edit bar writes renders too.
    ['这很**重要**。然后继续', '这很<strong>重要</strong>。然后继续'],
  ];
  for (const [md, html] of cases) assert.equal(paragraph(md), html, md);
});

test('without a CJK character beside the marks the CommonMark reading stands', () => {
  const cases = [
    // Punctuation inside and a Latin letter outside: no emphasis, as in CommonMark.
    ['foo**"bar"**baz', 'foo**"bar"**baz'],
    ['a**(b)**c', 'a**(b)**c'],
    // White space inside the marks never flanks, CJK text or not.
    ['这是** 带空格 **的文字', '这是** 带空格 **的文字'],
    ['a ** b ** c', 'a ** b ** c'],
    // Plain Latin emphasis is untouched.
    ['a**b**c and *d*', 'a<strong>b</strong>c and <em>d</em>'],
    ['snake_case_name', 'snake_case_name'],
  ];
  for (const [md, html] of cases) assert.equal(paragraph(md), html, md);
});
