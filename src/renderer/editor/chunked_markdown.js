// The editor's Markdown language, parsed in chunks. The Markdown parser re-reads a document from
// its start after every change, taking the unchanged blocks over one by one, so each keystroke in
// a long note costs time in proportion to the whole note. Here the note is cut into chunks of a
// few kilobytes at lines where no Markdown construct can continue (a line of plain prose after a
// blank line, outside code fences and multi-line HTML blocks); a change parses only its own chunk
// again, and the syntax tree is the chunks' own document trees side by side under the document
// node. (A named node per chunk lets the highlighter pass over the chunks before the view at
// once; through anonymous nodes it would walk every block before the view at each change.)
// Chunks far from the editor's view are left unparsed until it comes to them (see SKIP_MARGIN).
// With `inlineClosed` (markdown.js's), a long paragraph (a note written with single line breaks)
// is cut as well, where nothing inline stays open, at the lines where the preview cuts it (see
// paragraph_cuts.js): a keystroke in it then parses a few kilobytes, not the whole paragraph.
//
// editor.js use:  markdownChunked({}, { inlineClosed })   in place of   markdown()
import { NodeType, Parser, Tree } from '@lezer/common';
import { Language, LanguageSupport, ParseContext } from '@codemirror/language';
import { markdown } from '@codemirror/lang-markdown';
import { mayStartPiece } from '../markdown/markdown_syntax.js';
import { tooComplex } from '../markdown/markdown_budget.js';
import { PARAGRAPH_SIZES, ParagraphCuts, startsMidParagraph } from '../markdown/paragraph_cuts.js';

// A chunk ends at the first place to cut after this many characters.
export const CHUNK_CHARS = 2048;


const FENCE_LINE = /^[ \t]*(`{3,}|~{3,})/;
// HTML blocks that run over blank lines, by the text that ends them.
const HTML_BLOCKS = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:[\s>]|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];

const chunkTrees = new WeakSet(); // the anonymous nodes made for chunks
const skippedTrees = new WeakSet(); // stand-ins for runs of chunks far from the view, not parsed

// Chunks this far (in characters) outside the editor's viewport are not parsed until they come
// near it: a long note just opened is parsed around the view only, and the rest waits until it
// is scrolled to (the editor restarts the parse then), instead of being parsed in the background
// while the user types.
export const SKIP_MARGIN = 16 * 1024;

// Where the next chunk may start at or after `from` (a chunk start): the start of the first line
// at which a cut is allowed (a line of plain prose after a blank line, as where a piece of the
// preview may start, outside code fences and HTML blocks; with `paragraphs`, a ParagraphCuts
// started at `from`, a line inside a long paragraph as well) once `minChars` are behind, or at a
// cut where `stopAt(pos)` is true; `text.length` at the end. `text` is the document from `from`
// on (or more than enough of it).
export function nextCut(text, minChars = CHUNK_CHARS, stopAt = () => false, base = 0, paragraphs = null) {
  let fence = null;
  let closer = null;
  let afterBlank = false;
  // Most lines are looked at by their first characters only (see CutWalk in markdown_syntax.js).
  for (let pos = 0; pos < text.length; ) {
    let end = text.indexOf('\n', pos);
    if (end < 0) end = text.length;
    let mark = pos; // first character that is neither a space nor a tab
    while (mark < end && (text.charCodeAt(mark) === 32 || text.charCodeAt(mark) === 9)) mark++;
    const blank = mark === end;
    if (pos > 0 && afterBlank && !fence && !closer && mayStartPiece(text, pos)) {
      if (pos >= minChars || stopAt(base + pos)) return pos;
    }
    const c = text.charCodeAt(mark);
    const f = c === 96 || c === 126 ? FENCE_LINE.exec(text.slice(pos, end)) : null; // ` or ~
    if (paragraphs && !fence && !closer) {
      const cut = paragraphs.line(text, pos, end, blank, !!f);
      if (cut > 0 && (cut >= minChars || stopAt(base + cut))) return cut;
      // (A cut paragraph that an underline makes a heading shows as one in its last chunk only.)
      if (cut < 0) paragraphs = null;
    }
    if (fence) {
      if (f && f[1][0] === fence[0] && f[1].length >= fence.length && text.slice(pos, end).trim() === f[1]) fence = null;
    } else if (closer) {
      if (closer.test(text.slice(pos, end))) closer = null;
    } else if (f) {
      fence = f[1];
    } else if (c === 60) {
      // <
      const line = text.slice(pos, end);
      for (const [open, close] of HTML_BLOCKS) {
        if (open.test(line)) {
          // The block may end on its own first line.
          if (!close.test(line.replace(open, ''))) closer = close;
          break;
        }
      }
    }
    afterBlank = blank;
    pos = end + 1;
  }
  return text.length;
}

// The chunks of earlier trees that a parse may take over: new start -> { tree, end }. A chunk is
// taken only when its text and the characters on either side of it are unchanged.
function reusableChunks(fragments) {
  const found = new Map();
  for (const f of fragments) {
    const { tree } = f;
    for (let i = 0; i < tree.children.length; i++) {
      const child = tree.children[i];
      const start = tree.positions[i] - f.offset;
      const end = start + child.length;
      const skipped = skippedTrees.has(child);
      if (!skipped && !chunkTrees.has(child)) continue;
      // (A stand-in may end where the fragment does: nothing after it was read.)
      if ((start > f.from || (start === 0 && f.from === 0 && !f.openStart)) && (end < f.to || (skipped && end === f.to))) {
        found.set(start, { tree: child, end, skipped });
      }
    }
  }
  return found;
}

class ChunkedParse {
  constructor(owner, input, fragments) {
    this.owner = owner;
    this.input = input;
    this.length = input.length;
    this.reuse = reusableChunks(fragments);
    this.pos = 0;
    this.children = [];
    this.positions = [];
    this.stoppedAt = null;
  }

  get parsedPos() {
    return this.pos;
  }

  stopAt(pos) {
    this.stoppedAt = pos;
  }

  // One chunk per call; the tree once the text (or the stop position) is reached.
  advance() {
    if (this.pos >= this.length || (this.stoppedAt !== null && this.pos >= this.stoppedAt)) {
      return new Tree(this.owner.topType, this.children, this.positions, this.pos);
    }
    const near = this.nearView(SKIP_MARGIN);
    const reused = this.reuse.get(this.pos);
    // A stand-in is taken over while its text is still some way from the view (the editor still
    // knows it was skipped); once the view has come half-way to it, its chunks are parsed.
    const closer = reused?.skipped ? this.nearView(SKIP_MARGIN / 2) : null;
    if (reused && !(closer && reused.end > closer.from && this.pos < closer.to)) {
      this.add(reused.tree, reused.end);
      return null;
    }
    if (near && this.pos < near.from) {
      // Far before the view: skipped up to a place to cut near it.
      return this.skip(this.cutAfter(this.pos, near.from - this.pos));
    }
    if (near && this.pos >= near.to) return this.skip(this.length);
    const end = this.cutAfter(this.pos);
    const chunk = this.owner.parseChunk(this.input.read(this.pos, end));
    chunkTrees.add(chunk);
    this.add(chunk, end);
    return null;
  }

  add(tree, end) {
    this.children.push(tree);
    this.positions.push(this.pos);
    this.pos = end;
  }

  // Leaves [pos, end) unparsed, to be parsed once the editor shows it.
  skip(end) {
    const cx = ParseContext.get();
    const stand = new Tree(NodeType.none, [], [], end - this.pos);
    skippedTrees.add(stand);
    cx.skipUntilInView(this.pos, end);
    this.add(stand, end);
    return null;
  }

  // The range `margin` around the editor's viewport, or null when there is no viewport to go by
  // (a parse outside the editor's view, which parses everything).
  nearView(margin) {
    const cx = ParseContext.get();
    if (!cx?.viewport) return null;
    return { from: cx.viewport.from - margin, to: cx.viewport.to + margin };
  }

  // The end of the chunk that starts at `from`, at least `minChars` long (unless an earlier
  // chunk can be taken over there): read in growing windows until a cut is found.
  cutAfter(from, minChars = CHUNK_CHARS) {
    let size = minChars + CHUNK_CHARS * 4;
    const { inlineClosed } = this.owner;
    const before = from > 0 ? this.input.read(Math.max(0, from - 512), from) : '';
    const midParagraph = startsMidParagraph(before, before.length);
    for (;;) {
      const to = Math.min(this.length, from + size);
      const text = this.input.read(from, to);
      const paragraphs = inlineClosed ? new ParagraphCuts(inlineClosed, { midParagraph, sizes: PARAGRAPH_SIZES }) : null;
      const cut = nextCut(text, minChars, (pos) => this.reuse.has(pos), from, paragraphs);
      if (cut < text.length || to === this.length) return from + cut;
      size *= 4;
    }
  }
}

class ChunkedParser extends Parser {
  constructor(inner, inlineClosed) {
    super();
    this.inner = inner;
    this.inlineClosed = inlineClosed;
    this.topType = inner.parse('').type;
  }

  // The tree of one chunk. A chunk beyond the renderer's bounds (nesting thousands deep, a line
  // of megabytes) would overflow the parser's stack or hold the page: it stays plain text, as
  // does a chunk the parser fails on.
  parseChunk(text) {
    if (!tooComplex(text)) {
      try {
        return this.inner.parse(text);
      } catch (err) {
        console.error('chunk left unhighlighted:', err);
      }
    }
    return new Tree(this.topType, [], [], text.length);
  }

  createParse(input, fragments, ranges) {
    // Only a whole document is cut in chunks; a nested range goes to the parser itself.
    if (ranges.length !== 1 || ranges[0].from !== 0 || ranges[0].to !== input.length) {
      return this.inner.createParse(input, fragments, ranges);
    }
    return new ChunkedParse(this, input, fragments);
  }
}

// Markdown support (as markdown() gives it) whose parser works in chunks; `inlineClosed` lets it
// cut long paragraphs.
export function markdownChunked(config = {}, { inlineClosed = null } = {}) {
  const support = markdown(config);
  const base = support.language;
  const language = new Language(base.data, new ChunkedParser(base.parser, inlineClosed), [], base.name);
  return new LanguageSupport(language, support.support);
}
