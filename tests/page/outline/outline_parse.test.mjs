// The outline's heading parser: ATX and setext headings, fences, cleaning, and the section that
// holds a line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseOutline, cleanHeading, sectionIndex } from '../../../src/renderer/outline/outline_parse.js';

const heads = (text) => parseOutline(text).map((it) => [it.level, it.text, it.line]);

test('headings found in a text, as level, text and line', () => {
  const cases = [
    // [name, text, headings]
    ['no text', undefined, []],
    ['ATX levels', '# 一\n## 二\n###### 六\n####### 七', [[1, '一', 0], [2, '二', 1], [6, '六', 2]]],
    ['"#" must be followed by a space or a tab', '#标题\n#\ttab\n#', [[1, 'tab', 1]]],
    ['an ideographic space after "#" makes no heading', '#\u3000标题', []],
    ['closing run after a space is dropped', '# 标题 ##', [[1, '标题', 0]]],
    ['a "#" ending a word is text', '# Learn C#\n## C# and F#', [[1, 'Learn C#', 0], [2, 'C# and F#', 1]]],
    ['only "#"s is no heading', '# #\n## ##  ', []],
    ['up to three leading spaces', '   # 三\n    # 四', [[1, '三', 0]]],
    ['setext level 1 and 2', '标题\n===\n段落\n---', [[1, '标题', 0], [2, '段落', 2]]],
    ['a single hyphen is no underline', '段落\n-', []],
    ['a blank line is no setext text', '\n===', []],
    ['underline is consumed', 'a\n---\n---', [[2, 'a', 0]]],
    ['front matter lists its last line', '---\ntitle: x\n---\n# 正文', [[2, 'title: x', 1], [1, '正文', 3]]],
    ['"#" inside a fence is skipped', '```\n# 不是\n```\n# 是', [[1, '是', 3]]],
    ['a longer fence is not closed by a shorter one', '````\n```\n# 仍在代码中\n````\n# 外', [[1, '外', 4]]],
    ['tildes are not closed by backticks', '~~~\n```\n# 里\n~~~\n# 外', [[1, '外', 4]]],
    ['an indented fence still counts', '  ```js\n# 里\n  ```\n# 外', [[1, '外', 3]]],
    ['CR LF line ends', '# 一\r\n二\r\n---\r\n', [[1, '一', 0], [2, '二', 1]]],
  ];
  for (const [name, text, want] of cases) assert.deepEqual(heads(text), want, name);
});

test('positions are line starts in the text', () => {
  const text = '前言\n\n# 一\n正文\n## 二\n';
  assert.deepEqual(
    parseOutline(text).map((it) => [it.pos, text.slice(it.pos, it.pos + 3)]),
    [[4, '# 一'], [11, '## ']],
  );
});

test('inline marks are removed from heading text', () => {
  const cases = [
    ['**粗体** `代码` [链接](http://x)', '粗体 代码 链接'],
    ['__a__ *b* _c_ ~~d~~ ==e== ++f++', 'a b c d e f'],
    ['![图](a.png) 后', '图 后'],
    ['<span>标签</span> $x^2$', '标签 x^2'],
    ['  spaced  ', 'spaced'],
  ];
  for (const [raw, want] of cases) assert.equal(cleanHeading(raw), want, raw);
  assert.deepEqual(heads('# **粗体** `代码` [链接](u)'), [[1, '粗体 代码 链接', 0]]);
});

test('the section holding a line is the last heading at or above it', () => {
  const items = parseOutline('intro\n# a\ntext\n## b\n\n# c');
  const cases = [[0, -1], [1, 0], [2, 0], [3, 1], [4, 1], [5, 2], [99, 2]];
  for (const [line, want] of cases) assert.equal(sectionIndex(items, line), want, `line ${line}`);
  assert.equal(sectionIndex([], 3), -1);
});
