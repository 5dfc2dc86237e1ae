// The editor's Markdown parsed in chunks: after any series of edits the syntax tree has the nodes
// of a whole-document parse, a change parses its own chunk again, not the note, and chunks far
// from the view are parsed once it comes to them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { markdown } from '@codemirror/lang-markdown';
import { ChangeSet, EditorState } from '@codemirror/state';
import { ParseContext } from '@codemirror/language';
import { TreeFragment } from '@lezer/common';
import { SKIP_MARGIN, markdownChunked, nextCut } from '../../../src/renderer/editor/chunked_markdown.js';
import { inlineClosed } from '../../../src/renderer/markdown/markdown.js';
import { random } from '../preview/render_fixtures.mjs';

const plain = markdown().language.parser;
const chunked = markdownChunked().language.parser;

// Every node with its place; the chunks' document nodes are left out.
function nodes(tree) {
  const out = [];
  tree.iterate({
    enter: (n) => {
      if (n.from === 0 && n.to === tree.length && n.type.isTop) return;
      if (n.type.isTop && n.node.parent) return;
      out.push(`${n.name}@${n.from}-${n.to}`);
    },
  });
  return out;
}

const SECTION = `## 第 N 节

正文一段，**加粗** 与 \`代码\`，链接 [x](http://a)。
第二行。

- 列表
- 列表二

  列表里的段落

    缩进的代码

> 引用
继续的引用

\`\`\`js
let a = 1;

let b = 2;
\`\`\`

<div>
块级 HTML
</div>

<!-- 注释

跨过空行 -->

| a | b |
| - | - |
| 1 | 2 |

另一段
===

`;

const note = Array.from({ length: 24 }, (_, i) => SECTION.replaceAll('N', String(i))).join('');

const INSERTS = ['x', '\n', '\n\n', '```\n', '~~~', '<!--', '-->', '<pre>', '</pre>', '    ', '- ', '> ', '# ', '字', '='];

test('after random edits the chunked tree has the nodes of a whole parse', () => {
  const rnd = random(42);
  let text = note;
  let tree = chunked.parse(text);
  let fragments = TreeFragment.addTree(tree);
  for (let step = 0; step < 150; step++) {
    const at = Math.floor(rnd() * text.length);
    const to = rnd() < 0.3 ? Math.min(text.length, at + Math.floor(rnd() * 30)) : at;
    const insert = rnd() < 0.8 ? INSERTS[Math.floor(rnd() * INSERTS.length)] : '';
    const changes = ChangeSet.of([{ from: at, to, insert }], text.length);
    text = text.slice(0, at) + insert + text.slice(to);
    fragments = TreeFragment.applyChanges(fragments, changedRanges(changes));
    tree = chunked.parse(text, fragments);
    fragments = TreeFragment.addTree(tree, fragments);
    assert.deepEqual(nodes(tree), nodes(plain.parse(text)), `step ${step}`);
  }
});

function changedRanges(changes) {
  const ranges = [];
  changes.iterChangedRanges((fromA, toA, fromB, toB) => ranges.push({ fromA, toA, fromB, toB }));
  return ranges;
}

test('a one-character change parses one chunk again', () => {
  let parsed = 0;
  const counting = markdownChunked().language.parser;
  const inner = counting.inner;
  const original = inner.parse.bind(inner);
  inner.parse = (input, ...rest) => {
    parsed += typeof input === 'string' ? input.length : 0;
    return original(input, ...rest);
  };
  const tree = counting.parse(note);
  assert.ok(parsed >= note.length, 'the first parse reads the note');
  parsed = 0;
  const at = note.indexOf('第二行', note.length / 2);
  const changes = ChangeSet.of([{ from: at, insert: 'x' }], note.length);
  const text = note.slice(0, at) + 'x' + note.slice(at);
  const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), changedRanges(changes));
  const again = counting.parse(text, fragments);
  assert.ok(parsed > 0 && parsed < 3 * 4096, `${parsed} characters parsed again`);
  assert.deepEqual(nodes(again), nodes(plain.parse(text)));
});

test('chunks are cut only before prose after a blank line, outside fences and HTML blocks', () => {
  const cases = [
    // [text, where the first cut falls with no minimum size]
    ['a\n\nb\n', 3],
    ['a\n\n- b\n\nc\n', 8],
    ['a\n\n    code\n\nb\n', 13],
    ['```\na\n\nb\n```\n\nc\n', 14],
    ['<!-- a\n\nb -->\n\nc\n', 15],
    ['<pre>\na\n\nb\n</pre>\n\nc\n', 19],
    ['<div>\na\n\nb\n', 9],
    ['a\nb\nc\n', 6],
  ];
  for (const [text, cut] of cases) assert.equal(nextCut(text, 0), cut, JSON.stringify(text));
});

test('chunks far from the view wait until it comes to them, then parse as a whole parse does', () => {
  const long = Array.from({ length: 12 }, () => note).join('');
  const state = EditorState.create({ doc: long });
  const named = (tree, from) => nodes(tree).filter((n) => Number(n.split('@')[1].split('-')[0]) >= from);
  // The editor's parse of the note with the view at its top (as the editor runs it).
  const cx = ParseContext.create(chunked, state, { from: 0, to: 1000 });
  assert.equal(cx.work(() => false), true);
  assert.equal(cx.tree.length, long.length, 'the tree spans the note');
  assert.ok(named(cx.tree, 0).length > 0, 'the view is parsed');
  assert.deepEqual(named(cx.tree, 1000 + 2 * SKIP_MARGIN), [], 'nothing far below the view is');
  // Scrolled to the end, the parse is restarted and the end is parsed; the whole note in view has
  // the nodes of a whole-document parse.
  cx.updateViewport({ from: long.length - 1000, to: long.length });
  assert.equal(cx.work(() => false), true);
  assert.ok(named(cx.tree, long.length - 1000).length > 0, 'the end is parsed once in view');
  cx.updateViewport({ from: 0, to: long.length });
  assert.equal(cx.work(() => false), true);
  assert.deepEqual(nodes(cx.tree), nodes(plain.parse(long)));
});

test('a long paragraph is cut where nothing inline stays open: the same inline nodes, and a keystroke parses a chunk', () => {
  // A journal of single line breaks, with markup on single lines and some running over lines.
  const marks = ['**加粗**', '*斜体*', '`代码`', '[链接](http://a)', '~~删~~', '<b>粗</b>', '$x$'];
  const lines = Array.from({ length: 1500 }, (_, i) => {
    const mark = marks[i % marks.length];
    if (i % 97 === 5) return `第 ${i} 行 _跨行的`;
    if (i % 97 === 60) return `强调_ 第 ${i} 行`;
    return `第 ${i} 行，松风入窗，${mark} 字句生花。`;
  });
  const journal = `# 日记\n${lines.join('\n')}\n`;
  let parsed = 0;
  const cutting = markdownChunked({}, { inlineClosed }).language.parser;
  const original = cutting.inner.parse.bind(cutting.inner);
  cutting.inner.parse = (input, ...rest) => {
    parsed += typeof input === 'string' ? input.length : 0;
    return original(input, ...rest);
  };
  // The inline nodes of a whole parse; paragraphs are cut into several.
  const inline = (tree) => nodes(tree).filter((n) => !n.startsWith('Paragraph@'));
  const tree = cutting.parse(journal);
  assert.ok(tree.children.length > 5, `${tree.children.length} chunks`);
  assert.deepEqual(inline(tree), inline(plain.parse(journal)));
  parsed = 0;
  const at = journal.indexOf('第 700 行');
  const text = `${journal.slice(0, at)}字${journal.slice(at)}`;
  const changes = ChangeSet.of([{ from: at, insert: '字' }], journal.length);
  const again = cutting.parse(text, TreeFragment.applyChanges(TreeFragment.addTree(tree), changedRanges(changes)));
  assert.ok(parsed > 0 && parsed < 3 * 8192, `${parsed} characters parsed again`);
  assert.deepEqual(inline(again), inline(plain.parse(text)));
});
