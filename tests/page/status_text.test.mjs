import { test } from 'node:test';
import assert from 'node:assert/strict';
import { countLines, countChars, pageTitle, quitMessage, baseName, failureText } from '../../src/renderer/status_text.js';

test('line and character counts', () => {
  const cases = [
    // text, lines, characters
    ['', 0, 0],
    ['\n', 2, 0],
    ['a b', 1, 2],
    ['one\ntwo\n', 3, 6],
    ['中文\u3000全角', 1, 4], // the ideographic space is white space
    ['\t \r\n', 2, 0],
    ['𝄞x', 1, 3], // outside the Basic Multilingual Plane: two UTF-16 units
    ['a\u00a0b', 1, 2],
  ];
  for (const [text, lines, chars] of cases) {
    assert.equal(countLines(text), lines, `lines of ${JSON.stringify(text)}`);
    assert.equal(countChars(text), chars, `characters of ${JSON.stringify(text)}`);
  }
});

test('page title follows the active tab', () => {
  assert.equal(pageTitle(null), '松窗手账');
  assert.equal(pageTitle({ name: '笔记.md', dirty: false }), '笔记.md - 松窗手账');
  assert.equal(pageTitle({ name: '笔记.md', dirty: true }), '● 笔记.md - 松窗手账');
  assert.equal(pageTitle({ name: '未命名', dirty: false }), '未命名 - 松窗手账');
});

test('the quit question names at most three dirty tabs', () => {
  const second = '\n确定要退出松窗手账吗？';
  assert.equal(quitMessage([]), null);
  assert.equal(quitMessage(['a']), `「a」尚未保存，退出后修改将丢失。${second}`);
  assert.equal(quitMessage(['a', 'b', 'c']), `「a、b、c」尚未保存，退出后修改将丢失。${second}`);
  assert.equal(quitMessage(['a', 'b', 'c', 'd', 'e']), `「a、b、c」 等 5 个文档尚未保存，退出后修改将丢失。${second}`);
});

test('names of paths and texts of failures', () => {
  assert.equal(baseName('C:\\mock\\notes\\欢迎.md'), '欢迎.md');
  assert.equal(baseName('/home/u/notes/a.md'), 'a.md');
  assert.equal(baseName('mixed/dir\\b.md'), 'b.md');
  assert.equal(failureText('写入失败: Permission denied (os error 13)'), '写入失败: Permission denied (os error 13)');
  assert.equal(failureText(new Error('浏览器预览模式不支持抓取')), '浏览器预览模式不支持抓取');
  assert.equal(failureText(null), 'null');
});
