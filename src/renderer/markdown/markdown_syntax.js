// The Markdown dialect's own syntax: block and inline formulas, ==highlight== and ++underline++,
// and the replaced code-block renderer. Everything here is pure text work on top of marked's
// extension interface, so it runs in node as well as in the page.
//
// markdown.js builds the page's parser from these pieces:
//   new Marked({ gfm: true, breaks: true, extensions: markdownExtensions(sink), renderer: { code } })
// where `sink(tex, display)` turns a formula into the text the parser emits (a formula key).

// Characters replaced by entities wherever source text is put into HTML.
const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export function escapeHtml(text) {
  return String(text).replace(/[&<>"]/g, (c) => ESCAPES[c]);
}

// Formula patterns. Each is anchored at the start of the remaining text.
export const FORMULA_RULES = {
  // "\(" ... "\)", shortest, may span lines.
  parenInline: /^\\\(([\s\S]+?)\\\)/,
  // "$" ... "$": no white space after the opening or before the closing sign, no digit after the
  // closing one; the content is escaped pairs or any character but "\", "$" and line breaks.
  dollarInline: /^\$(?!\s)((?:\\[\s\S]|[^\\$\n])+?)(?<!\s)\$(?!\d)/,
  // "$$" ... "$$" or "\[" ... "\]" (up to three spaces before), then spaces or tabs, then line
  // breaks or the end of the text.
  block: /^ {0,3}(?:\$\$([\s\S]+?)\$\$|\\\[([\s\S]+?)\\\])[ \t]*(?:\n+|$)/,
};

// Index of the first of several markers in `src`, or -1.
function firstIndexOf(src, markers) {
  let best = -1;
  for (const marker of markers) {
    const i = src.indexOf(marker);
    if (i >= 0 && (best < 0 || i < best)) best = i;
  }
  return best;
}

// Index of the first "$$" or "\[" that opens a line after the first one (up to three spaces may
// stand before it), or -1. Block formulas are only looked for there: a candidate in the middle of
// a line would make the parser cut the paragraph in two and join the halves with a line break.
// (The parser calls this with the text after its first character, and tries the block rule at the
// very start of a block by itself.)
export function blockFormulaStart(src) {
  const m = /\n(?= {0,3}(?:\$\$|\\\[))/.exec(src);
  return m ? m.index + 1 : -1;
}

// Matches an inline formula at the start of `src`: { raw, tex }, { raw, text } for a run of
// dollar signs that stays text, or null.
export function matchInlineFormula(src) {
  const paren = FORMULA_RULES.parenInline.exec(src);
  if (paren) return { raw: paren[0], tex: paren[1].trim() };
  // "$$" never opens an inline formula. The whole run is taken as text, so that its second sign
  // cannot open one either ("a $$x$$ b" stays as written).
  if (src.startsWith('$$')) {
    const run = /^\$+/.exec(src)[0];
    return { raw: run, text: run };
  }
  const dollar = FORMULA_RULES.dollarInline.exec(src);
  if (dollar) return { raw: dollar[0], tex: dollar[1] };
  return null;
}

// Matches a block formula at the start of `src`: { raw, tex } or null.
export function matchBlockFormula(src) {
  const m = FORMULA_RULES.block.exec(src);
  if (!m) return null;
  return { raw: m[0], tex: (m[1] ?? m[2]).trim() };
}

const MARK_RULE = /^==([^=\n]+?)==/;
const UNDERLINE_RULE = /^\+\+([^+\n]+?)\+\+/;

// Whether a setext heading (a paragraph underlined with "=" or "-") may start `src`: only when an
// underline appears before the first blank line. The parser's own pattern for these headings
// walks the whole text character by character before it gives up, which in the page's engine
// costs seconds for a paragraph of a few hundred kilobytes; this test answers most texts at once.
export function mayBeSetextHeading(src) {
  const blank = src.search(/\n[ \t]*\n/);
  const head = blank < 0 ? src : src.slice(0, blank + 1);
  return /\n {0,3}(?:=+|-+)[ \t]*(?:\n|$)/.test(head);
}

// The four syntax extensions, in the order they are registered. `sink(tex, display)` answers the
// HTML text that stands for the formula in the parser's output.
export function markdownExtensions(sink) {
  return [
    {
      name: 'mathBlock',
      level: 'block',
      start: blockFormulaStart,
      tokenizer(src) {
        const m = matchBlockFormula(src);
        return m ? { type: 'mathBlock', raw: m.raw, tex: m.tex } : undefined;
      },
      renderer: (token) => `<div class="math-block">${sink(token.tex, true)}</div>\n`,
    },
    {
      name: 'mathInline',
      level: 'inline',
      start: (src) => firstIndexOf(src, ['$', '\\(']),
      tokenizer(src) {
        const m = matchInlineFormula(src);
        if (!m) return undefined;
        if (m.text !== undefined) return { type: 'text', raw: m.raw, text: m.text };
        return { type: 'mathInline', raw: m.raw, tex: m.tex };
      },
      renderer: (token) => sink(token.tex, false),
    },
    {
      name: 'highlightMark',
      level: 'inline',
      start: (src) => src.indexOf('=='),
      tokenizer(src) {
        const m = MARK_RULE.exec(src);
        return m ? { type: 'highlightMark', raw: m[0], content: m[1] } : undefined;
      },
      // The enclosed text goes in as written; the sanitiser treats it like any raw HTML.
      renderer: (token) => `<mark>${token.content}</mark>`,
    },
    {
      name: 'underline',
      level: 'inline',
      start: (src) => src.indexOf('++'),
      tokenizer(src) {
        const m = UNDERLINE_RULE.exec(src);
        return m ? { type: 'underline', raw: m[0], content: m[1] } : undefined;
      },
      renderer: (token) => `<u>${token.content}</u>`,
    },
  ];
}

// The language of a code block: the first word of its info text, lower-cased ('' for none).
export function codeLanguage(info) {
  const m = /^\S+/.exec(String(info ?? '').trim());
  return m ? m[0].toLowerCase() : '';
}

// The replaced code-block renderer. `highlighter` is highlight.js (or anything with its
// getLanguage/highlight pair); languages are only ever taken from the info text, never guessed.
export function codeRenderer(highlighter) {
  return ({ text, lang }) => {
    const language = codeLanguage(lang);
    const source = String(text ?? '');
    if (language === 'mermaid') {
      return `<div class="mermaid-box" data-mermaid="${encodeURIComponent(source)}"></div>\n`;
    }
    let body = null;
    if (language && highlighter.getLanguage(language)) {
      try {
        body = highlighter.highlight(source, { language, ignoreIllegals: true }).value;
      } catch {
        body = null;
      }
    }
    if (body === null) body = escapeHtml(source);
    const cls = language ? ` class="language-${escapeHtml(language)}"` : '';
    return `<pre><code${cls}>${body}\n</code></pre>\n`;
  };
}

// Characters that may open or continue a construct at the start of a line (lists, quotes, tables,
// rules, fences, formulas, HTML, definitions, setext underlines); a piece never starts with one.
const PIECE_START = /^[^\s\-*+>|=_~`$\\<[:!#\d]/;
const FENCE_LINE = /^[ \t]*(`{3,}|~{3,})/;
const PIECE_START_ASCII = Uint8Array.from({ length: 128 }, (_, c) => (PIECE_START.test(String.fromCharCode(c)) ? 1 : 0));

// Notes whose blocks may end by subtler rules than the cuts below can see (raw HTML blocks,
// reference definitions with titles, indented fences as in list items) are read whole.
const READ_WHOLE = /(?:^|\n)(?: {0,3}<| {0,3}\[[^\n]*\]:|[ \t]+(?:```|~~~))/;

// Whether `text` must be read whole (see blockPieces).
export function readWhole(text) {
  return READ_WHOLE.test(text);
}

// Splits a note (line breaks already "\n") into pieces that the block parser can read one after
// the other with the same tokens as from the whole text. A piece starts only at a line of plain
// prose after a blank line, outside any code fence or formula block. Notes whose blocks may end
// by subtler rules (raw HTML blocks, reference definitions with titles, indented fences as in
// list items, fence lines inside formulas) are read whole. Reading pieces keeps each of the
// parser's look-ups short; some regular-expression engines otherwise pay for the whole rest of
// the note on every block, which makes a long note quadratic.
//
// With `paragraphs` (a fresh ParagraphCuts, see paragraph_cuts.js) long paragraphs are cut as
// well, for the preview, which renders the pieces apart; the parser itself never takes those.
export function blockPieces(text, paragraphs = null) {
  if (readWhole(text)) return [text];
  const pieces = [];
  let pieceStart = 0;
  const end = pieceCuts(
    text,
    0,
    (cut) => {
      pieces.push(text.slice(pieceStart, cut));
      pieceStart = cut;
      return false;
    },
    paragraphs,
  );
  if (end === PARAGRAPH_CUTS_INVALID) return blockPieces(text);
  if (end < 0) return [text];
  if (pieceStart < text.length || pieces.length === 0) pieces.push(text.slice(pieceStart));
  return pieces;
}

// What pieceCuts answers when cuts made inside a paragraph turn out to be wrong (the paragraph
// is an underlined heading): the note is to be cut at blank lines only.
export const PARAGRAPH_CUTS_INVALID = -2;

// Walks the places where a piece may start in `text` after `from`, which must be such a place
// itself (or 0), calling `onCut(pos)` for each; a true answer stops the walk there. Answers the
// position it stopped at, `text.length` at the end, -1 when the note must be read whole after
// all (a fence line inside a formula block), or PARAGRAPH_CUTS_INVALID. The caller has checked
// readWhole(text). `paragraphs` (see blockPieces) has been started at `from`.
export function pieceCuts(text, from, onCut, paragraphs = null) {
  const walk = new CutWalk(paragraphs);
  for (let pos = from; pos < text.length; ) {
    let end = text.indexOf('\n', pos);
    if (end < 0) end = text.length;
    const cut = walk.line(text, pos, end, pos > from);
    if (cut < 0) return cut;
    if (cut > 0 && onCut(cut)) return cut;
    pos = end + 1;
  }
  return text.length;
}

// The walk over a note's lines that finds where pieces may start: it follows code fences and
// formula blocks, which a piece never starts inside. Most lines are looked at by their first
// characters only: no line is copied or matched unless it may open or close one of them.
class CutWalk {
  constructor(paragraphs) {
    this.fence = null; // the run (``` or ~~~) that opened a code fence
    this.closer = null; // ends an open formula block
    this.afterBlank = false;
    this.paragraphs = paragraphs;
  }

  // Takes the line text[pos, end); `mayCut` is false for the walk's first line. Answers where a
  // piece may start (this line's `pos`, or with `paragraphs` an earlier line's), 0 for nowhere,
  // -1 when the note must be read whole after all (a fence line inside a formula block), or
  // PARAGRAPH_CUTS_INVALID.
  line(text, pos, end, mayCut) {
    let lead = pos; // first character that is not a space
    while (lead < end && text.charCodeAt(lead) === 32) lead++;
    // Only spaces: a tab keeps a paragraph or a table going.
    const blank = lead === end;
    let cut = !blank && this.afterBlank && !this.fence && !this.closer && mayCut && mayStartPiece(text, pos) ? pos : 0;
    let mark = lead; // first character that is neither a space nor a tab
    while (mark < end && (text.charCodeAt(mark) === 9 || text.charCodeAt(mark) === 32)) mark++;
    const c = text.charCodeAt(mark);
    const f = c === 96 || c === 126 ? FENCE_LINE.exec(text.slice(pos, end)) : null; // ` or ~
    if (this.paragraphs && !this.fence && !this.closer) {
      const inner = this.paragraphs.line(text, pos, end, blank, !!f);
      if (inner < 0) return inner;
      if (inner > 0) cut = inner;
    }
    if (this.fence) {
      const fence = this.fence;
      if (f && f[1][0] === fence[0] && f[1].length >= fence.length && text.slice(pos, end).trim() === f[1]) this.fence = null;
    } else if (this.closer) {
      if (f) return -1;
      if (this.closer(text.slice(pos, end))) this.closer = null;
    } else if (f) {
      this.fence = f[1];
    } else if (lead - pos <= 3 && (c === 36 || c === 92)) {
      // $ or \ after at most three spaces
      this.closer = opener(text.slice(pos, end));
    }
    this.afterBlank = blank;
    return cut;
  }
}

// Whether the line at `pos` (not blank) may start a piece: see PIECE_START.
export function mayStartPiece(text, pos) {
  const c = text.charCodeAt(pos);
  if (c < 128) return PIECE_START_ASCII[c] === 1;
  return PIECE_START.test(text[pos]);
}

// For a line that opens a formula block, which may run over blank lines, a test for the line that
// ends it; null when the line opens none or ends it itself.
function opener(line) {
  const math = /^ {0,3}(\$\$|\\\[)/.exec(line);
  if (math) {
    const close = math[1] === '$$' ? '$$' : '\\]';
    if (line.slice(math[0].length + 1).includes(close)) return null;
    return (next) => next.includes(close);
  }
  return null;
}
