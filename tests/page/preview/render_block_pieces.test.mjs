// A long note is read by the block parser piece by piece (blockPieces, through markdown.js's
// lexInPieces) to keep each look-up short. The pieces must give exactly the tokens of reading the
// whole note at once; these notes sit on the borders where a block may run on past a blank line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Lexer, Marked } from 'marked';
import { blockPieces, markdownExtensions } from '../../../src/renderer/markdown/markdown_syntax.js';
import { lexInPieces, markdownParser, trialLexer } from '../../../src/renderer/markdown/markdown.js';
import { INLINE_SEGMENT_CHARS, inlineInSegments } from '../../../src/renderer/markdown/markdown_inline_segments.js';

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

// A long paragraph (single line breaks only) is read inline in segments: random paragraphs whose
// constructs run over line breaks, open without closing, or end a line in a hard break.
const FRAGMENTS = [
  'plain words here', '松风入窗，字句生花', '**bold**', '*em*', '`code`', '[link](https://example.org)',
  '$a^2$', '==mark==', '++under++', '~~gone~~', 'snake_case', '5 * 3', 'price $5', 'www.example.com',
  '<span class="x">raw</span>', 'a\\*b', '[^n]', '[ref]', '![pic](p.png)', '`open code', 'close code`',
  '**open bold', 'close bold**', '[open link', 'text](https://example.org)', '<span', 'class="y">', '\\',
  '[see [^n]](https://example.org)', '`[^n]`',
];

// `lines` lines of plain words, one word in `rarity` drawn from all the fragments.
function randomParagraph(seed, lines, rarity) {
  let state = seed;
  const next = (n) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state % n;
  };
  const out = [];
  for (let i = 0; i < lines; i++) {
    const words = [];
    for (let w = 1 + next(4); w > 0; w--) words.push(next(rarity) === 0 ? FRAGMENTS[next(FRAGMENTS.length)] : FRAGMENTS[next(2)]);
    out.push(words.join(' ') + ['', '', '  ', ' '][next(4)]);
  }
  return out.join('\n');
}

test('a long paragraph read in segments gives the tokens of reading it whole', () => {
  // Dense fragments keep most segments open; sparse ones let most be taken, with now and then a
  // construct that runs from one segment into a later one.
  for (const rarity of [3, 40, 150]) {
    for (let seed = 1; seed <= 16; seed++) {
      const text = `Before\n\n${randomParagraph(seed, 600, rarity)}\n\n[ref]: https://example.com\n\n[^n]: Note.\n`;
      assert.deepEqual(pieceTokens(text), wholeTokens(text), `seed ${seed}, one word in ${rarity}`);
    }
  }
  // Prose with single line breaks only, and the same with one opener that never closes.
  const prose = Array.from({ length: 2000 }, (_, i) => `第 ${i} 行，**加粗**与 \`代码\`。`).join('\n');
  for (const text of [prose, prose.replace('第 7 行', '第 7 行 *未闭合')]) {
    assert.deepEqual(pieceTokens(text), wholeTokens(text));
  }
});

test('a construct running over a line break gives the tokens of a whole read wherever the segments end', () => {
  const plain = (i) => `第 ${i} 行是平常的文字，**加粗**与 \`代码\` 都在行内。`;
  // Each case: the end of one line and the start of the next, with something open between them.
  const cases = [
    ['`code', 'span`'],
    ['*em', 'phasis*'],
    ['**str', 'ong**'],
    ['_em', 'phasis_'],
    ['~~gone', 'away~~'],
    ['[link', 'text](https://example.org)'],
    ['![pic', 'ture](p.png)'],
    ['<span', 'class="x">raw</span>'],
    ['hard break\\', 'after'],
    ['$a +', 'b$'],
    ['\\(a +', 'b\\)'],
    // Delimiters that cannot open anything, before ones that might close.
    ['snake_case', 'more_ words'],
    ['5 * 3', 'x* y'],
    ['a ~ b', 'c~~ d'],
    ['中_文', '_x'],
    // A backtick inside an autolink: the parser still pairs it with the next one when it hides
    // code spans from its search for emphasis.
    ['www.example.org/a`b', 'next'],
  ];
  for (const [end, start] of cases) {
    // The pair is put at each line around the first place a segment may end.
    const first = Math.round(INLINE_SEGMENT_CHARS / plain(0).length);
    for (let at = first - 8; at < first + 8; at++) {
      const lines = Array.from({ length: 8 * first }, (_, i) => plain(i));
      lines[at] += ` ${end}`;
      lines[at + 1] = `${start} ${lines[at + 1]}`;
      const text = lines.join('\n');
      assert.deepEqual(pieceTokens(text), wholeTokens(text), `${end} | ${start} at line ${at}`);
    }
  }
});

test('a long paragraph of prose really is read in segments, and one left open is read whole', () => {
  const prose = Array.from({ length: 2000 }, (_, i) => `第 ${i} 行，**加粗**与 \`代码\`。`).join('\n');
  const reads = (text) => {
    const lexer = new Lexer(markdownParser(sink).defaults);
    const lengths = [];
    const inline = lexer.inlineTokens.bind(lexer);
    lexer.inlineTokens = (src, tokens) => {
      lengths.push(src.length);
      return inline(src, tokens);
    };
    inlineInSegments(lexer, text, [], () => trialLexer(lexer));
    return lengths;
  };
  // (Delimiters that cannot open anything do not hold a segment open.)
  for (const text of [prose, prose.replaceAll('行，', '行 snake_case 与 5 * 3，')]) {
    const segments = reads(text);
    assert.ok(segments.length > 10 && Math.max(...segments) < 2 * INLINE_SEGMENT_CHARS, `segments of ${segments}`);
  }
  // An emphasis opened at the start never closes: no segment can be taken alone for a while.
  const open = reads(`*${prose}`);
  assert.ok(open.some((n) => n > 8 * INLINE_SEGMENT_CHARS), `segments of ${open}`);
});

test('headings underlined with = or - are read as the parser itself reads them', () => {
  // The parser's own reading, without the quick test for an underline.
  const reference = new Marked({ gfm: true, breaks: true, extensions: markdownExtensions(sink) });
  const texts = [
    'Title\n===', 'Title\n---\n\nText', 'one\ntwo\n  ==  \nafter', 'a\n\n===', 'a\n- b\n===',
    'a\n    ===', 'a\n\t===', 'a\n=== x', '> q\n===', 'a\n   -\n', '[r]: /u\nTitle\n===\n', 'a\nb\n \n===',
    'Title  \n---  \nText', '```\nx\n```\n===', '# h\n===', 'a\n***\n---', 'a\n|b|\n|-|\n===',
    `${'long line of prose\n'.repeat(3000)}===\n`, `${'long line of prose\n'.repeat(3000)}\n===\n`,
  ];
  for (const text of texts) {
    // (Less the footnote list, which only this dialect has.)
    const ours = new Lexer(markdownParser(sink).defaults).lex(text).filter((t) => t.type !== 'footnotes');
    assert.deepEqual([...ours], [...reference.lexer(text)], JSON.stringify(text.slice(0, 40)));
  }
});
