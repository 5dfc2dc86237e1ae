// A long note is read by the block parser piece by piece (blockPieces, through markdown.js's
// lexInPieces) to keep each look-up short. The pieces must give exactly the tokens of reading the
// whole note at once; these notes sit on the borders where a block may run on past a blank line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Lexer } from 'marked';
import { blockPieces } from '../../src/renderer/markdown_syntax.js';
import { lexInPieces, markdownParser } from '../../src/renderer/markdown.js';

// Each read gets its own parser: the footnote extension keeps its list between its hooks.
const sink = (tex, display) => (display ? `[D:${tex}]` : `[I:${tex}]`);

function wholeTokens(text) {
  const parser = markdownParser(sink);
  const tokens = new Lexer(parser.defaults).lex(text);
  parser.walkTokens(tokens, parser.defaults.walkTokens);
  return tokens;
}

const pieceTokens = (text) => lexInPieces(markdownParser(sink), text);

const notes = {
  'prose paragraphs': 'one\n\ntwo\nstill two\n\nthree',
  'a list item continued after a blank line': '- item\n\n  more of the item\n\nafter\n\n1. one\n\n   two\nlazy',
  'a loose list': '- a\n\n- b\n\nText',
  'a setext heading under a paragraph': 'Title\n=====\n\nText\n---\n\nend',
  'a table right after prose': 'Intro\n| a | b |\n| - | - |\n| 1 | 2 |\n\nAfter',
  'indented code across blank lines': 'Text\n\n    code one\n\n    code two\n\nText',
  'a fence holding blank lines and prose': '```\ncode\n\nNot a paragraph\n```\n\nText\n\n~~~md\n# x\n\nprose\n~~~\nend',
  'an unclosed fence': 'Text\n\n```\ncode\n\nStill code',
  'a quote with lazy lines': '> quoted\nlazy\n\nText\n\n> again\n\n> and again',
  'raw HTML spanning blank lines': '<div>\n\nInside\n\n</div>\n\nText',
  'a reference definition used before it': 'See [here][r].\n\nMore\n\n[r]: https://example.com "Title"\n\nEnd',
  'a formula block across blank lines': 'Text\n\n$$\na\n\nProse inside\n$$\n\nText\n\n\\[\nx\n\nY\n\\]\nend',
  'a tab-indented continuation': 'Para\n\n\tcode\n\nText\n\n| a |\n|---|\n\n\t| b |\nend',
  'Chinese prose': '第一段\n\n第二段，==高亮==\n\n- 列表\n\n  续行\n\n第三段',
  'blank lines made of spaces': 'one\n   \ntwo\n\t\nthree',
  'footnotes': 'Text[^1] and[^x].\n\n[^1]: One.\n\nMore\n\n[^x]: Two\n\n    continued.\n\nEnd',
};

test('reading in pieces gives the tokens of reading the whole note', () => {
  for (const [name, text] of Object.entries(notes)) {
    assert.deepEqual(pieceTokens(text), wholeTokens(text), name);
  }
});

test('a long note of prose and lists really is split', () => {
  const note = Array.from({ length: 50 }, (_, i) => `Paragraph ${i}\n\n- item ${i}\n`).join('\n');
  assert.ok(blockPieces(note).length > 10);
  assert.equal(blockPieces(note).join(''), note, 'pieces cover the note exactly');
  assert.deepEqual(pieceTokens(note), wholeTokens(note));
});

test('a note with CRLF or CR line breaks gives the tokens of the same note with LF', () => {
  for (const [name, text] of Object.entries(notes)) {
    const want = pieceTokens(text);
    assert.deepEqual(pieceTokens(text.replace(/\n/g, '\r\n')), want, `${name} (CRLF)`);
    assert.deepEqual(pieceTokens(text.replace(/\n/g, '\r')), want, `${name} (CR)`);
  }
});
