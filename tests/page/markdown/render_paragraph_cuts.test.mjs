// Long paragraphs (notes written with single line breaks) are cut into preview blocks at line
// breaks. Rendered apart, the parts must give the paragraph's own HTML: the test hook joins them
// back ("</p><p>" to "<br>") and compares with a full render, after random edits, for text with
// constructs that run over lines, hard breaks, tables, underlined headings and lists.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text } from '@codemirror/state';
import { inlineClosed } from '../../../src/renderer/markdown/markdown.js';
import { BlockView, notePieces } from '../../../src/renderer/preview/block_view.js';
import { PARAGRAPH_CUTS_INVALID, pieceCuts } from '../../../src/renderer/markdown/markdown_syntax.js';
import { ParagraphCuts, lineKind } from '../../../src/renderer/markdown/paragraph_cuts.js';
import { fullHtml, random, render, window } from '../preview/render_fixtures.mjs';

// Small sizes, so that a note of a few kilobytes is cut in many places.
const SIZES = { first: 300, min: 80, max: 300, limit: 3000, every: 3, recheck: 60 };

function view() {
  const element = window.document.createElement('article');
  const blocks = new BlockView(element, render.renderBlock, { inlineClosed, paragraphSizes: SIZES, windowChars: 200 });
  return { element, blocks };
}

// Line starts and pieces of prose: plain ones, and ones that open something on one line and
// close it on a later one (emphasis, code, links, raw HTML, formulas, strike-through).
const STARTS = ['松风入窗', '　　全角缩进', '今天', 'Morning', '2024年12月16日', '“引号”', '**周一**', '*斜体*起头', '`代码`起头', '[链接](https://e.org)', '#标签', '$x$ 起头', '-5°C', '==高亮==', '  缩进两格', '    缩进四格'];
const MIDDLES = ['字句生花', '花了$5', 'www.e.org/a`b www.e.org/c`d', 'a_b_c', 'x * y', '**加粗**', '`码`', '$a^2$', '<b>粗</b>', '~~删~~', '++下划线++', '[参考](https://e.org/p)', 'www.e.org', '&amp;'];
// (Text that may still open something, such as "[" or "<" left as text, keeps the rest of its
// paragraph whole; edits put some in.)
const OPENS = ['*开', '**开', '`开', '<span title="x">开', '~开', '_开', '<!-- 开', '\\(开'];
const CLOSES = ['合*', '合**', '合`', '合</span>', '合~', '合_', '合 -->', '合\\)'];

function journal(rnd, lines, opening = 0.08) {
  const out = [];
  let open = -1;
  for (let i = 0; i < lines; i++) {
    const parts = [STARTS[Math.floor(rnd() * STARTS.length)]];
    for (let j = 0; j < 3; j++) parts.push(MIDDLES[Math.floor(rnd() * MIDDLES.length)]);
    if (open < 0 && rnd() < opening) {
      open = Math.floor(rnd() * OPENS.length);
      parts.push(OPENS[open]);
    } else if (open >= 0 && rnd() < 0.3) {
      parts.push(CLOSES[open]);
      open = -1;
    }
    out.push(parts.join(' '));
  }
  return out.join('\n');
}

// Edits that matter at line level: line breaks, blank lines, hard breaks, lines that end a
// paragraph (underlines, table rows, list items, headings, quotes, fences, formula blocks).
const SNIPPETS = ['\n', '\n\n', '字', '*', '`', '[', '](x)', '<b>', '\\', '  \n', '\n---\n', '\n===', '\n| a | b |\n|---|---|\n', '\n- 项\n', '\n# 题\n', '\n> 引\n', '\n```\n', '\n$$\n', '[^1]', '\n[^1]: 注\n', '\n1. 一\n'];

function randomChange(text, rnd) {
  const at = Math.floor(rnd() * (text.length + 1));
  const kind = rnd();
  if (kind < 0.3) return { from: at, to: Math.min(text.length, at + 1 + Math.floor(rnd() * 60)), insert: '' };
  const insert = SNIPPETS[Math.floor(rnd() * SNIPPETS.length)];
  return { from: at, to: kind > 0.9 ? Math.min(text.length, at + Math.floor(rnd() * 20)) : at, insert };
}

const cutsOf = (text) => notePieces(text, new ParagraphCuts(inlineClosed, { sizes: SIZES }));

test('a long paragraph is cut, and its parts give the HTML of a full render', () => {
  const rnd = random(3);
  const notes = [
    journal(rnd, 200),
    `# 日记\n${journal(rnd, 200)}\n`,
    `${journal(rnd, 120)}\n\n${journal(rnd, 120)}\n`,
    `前言\n\n${journal(rnd, 150)}\n---\n`, // underlined into a heading: no cuts in it
    `${journal(rnd, 150)}\n| a | b |\n|---|---|\n| 1 | 2 |\n${journal(rnd, 60)}`,
    `${journal(rnd, 150)}\n- 项\n${journal(rnd, 60)}`,
    journal(rnd, 300, 0),
  ];
  for (const [n, note] of notes.entries()) {
    const { blocks } = view();
    blocks.update(note);
    assert.equal(blocks.html(), fullHtml(note), `note ${n}`);
    const continued = blocks.blocks.filter((b) => b.continues).length;
    if (n === 3) assert.equal(continued, 0, 'an underlined paragraph stays whole');
    else assert.ok(continued >= 1, `note ${n} is cut inside its paragraph`);
    // Prose that opens nothing across lines is cut all along.
    if (n === 6) assert.ok(continued >= 20, `${continued} cuts`);
  }
});

test('after random edits the cut paragraphs still give the HTML of a full render', () => {
  for (let n = 0; n < 3; n++) {
    const rnd = random(50 + n);
    const fromText = view().blocks;
    const fromDoc = view().blocks;
    let text = journal(rnd, 120);
    let doc = Text.of(text.split('\n'));
    for (let step = 0; step < 30; step++) {
      fromText.update(text);
      fromDoc.updateDoc(doc);
      const want = fullHtml(text);
      assert.equal(fromText.html(), want, `note ${n}, step ${step}:\n${JSON.stringify(text)}`);
      assert.equal(fromDoc.html(), want, `note ${n}, step ${step}, from the editor document`);
      const { from, to, insert } = randomChange(text, rnd);
      text = text.slice(0, from) + insert + text.slice(to);
      doc = doc.replace(from, to, Text.of(insert.split('\n')));
    }
  }
});

test('typing finds the cuts after it again, as a walk over the whole note does', () => {
  const rnd = random(11);
  const { blocks } = view();
  let text = journal(rnd, 300);
  blocks.update(text);
  for (let step = 0; step < 15; step++) {
    // A character typed inside a word: only the block around it changes.
    const words = [...text.matchAll(/字句/g)];
    const at = words[Math.floor(rnd() * words.length)].index + 1;
    text = `${text.slice(0, at)}字${text.slice(at)}`;
    const old = blocks.blocks.slice();
    blocks.update(text);
    assert.deepEqual(
      blocks.blocks.map((b) => b.src),
      cutsOf(text),
      `step ${step}`,
    );
    const kept = blocks.blocks.filter((b) => old.includes(b)).length;
    assert.ok(kept >= old.length - 2, `step ${step}: ${kept} of ${old.length} blocks kept`);
  }
});

test('a part that continues a paragraph is marked, and unmarked when it no longer does', () => {
  const rnd = random(5);
  const { element, blocks } = view();
  const note = journal(rnd, 200);
  blocks.update(note);
  const marked = () => element.querySelectorAll('p[data-continues]').length;
  const continued = blocks.blocks.filter((b) => b.continues).length;
  assert.ok(continued > 0);
  assert.equal(marked(), continued);
  // A blank line put before a part makes it a paragraph of its own; its nodes stay.
  const index = blocks.blocks.findIndex((b) => b.continues);
  const start = blocks.blocks.slice(0, index).reduce((n, b) => n + b.src.length, 0);
  const nodes = blocks.blocks[index].nodes;
  const text = `${note.slice(0, start)}\n${note.slice(start)}`;
  blocks.update(text);
  const same = blocks.blocks.find((b) => b.nodes === nodes);
  assert.ok(same, 'the part keeps its nodes');
  assert.equal(same.continues, false);
  assert.equal(nodes.find((node) => node.nodeType === 1).hasAttribute('data-continues'), false);
  assert.equal(blocks.html(), fullHtml(text));
});

test('which lines may end a paragraph', () => {
  const cases = [
    ['松风', 1],
    ['2024年', 1],
    ['**粗**起头', 2],
    ['#标签', 2],
    ['-5°C', 2],
    ['    缩进', 2],
    ['# 题', 3],
    ['> 引', 3],
    ['- 项', 3],
    ['* 项', 3],
    ['1. 一', 3],
    ['12) 一', 3],
    ['---', 3],
    ['===', 3],
    ['* * *', 3],
    ['|---|', 3],
    ['--|--', 3],
    [':--|--:', 3],
    ['$$', 3],
    ['\\[', 3],
    ['<div>', 3],
  ];
  for (const [line, kind] of cases) assert.equal(lineKind(line, 0, line.length), kind, line);
});

test('a cut paragraph that turns out to be a heading makes the walk cut at blank lines only', () => {
  const rnd = random(8);
  const paragraph = journal(rnd, 200);
  assert.ok(cutsOf(paragraph).length > 3);
  const text = `${paragraph}\n===\n\n后记\n`;
  const walk = new ParagraphCuts(inlineClosed, { sizes: SIZES });
  assert.equal(
    pieceCuts(text, 0, () => false, walk),
    PARAGRAPH_CUTS_INVALID,
  );
  assert.deepEqual(cutsOf(text), notePieces(text));
});
