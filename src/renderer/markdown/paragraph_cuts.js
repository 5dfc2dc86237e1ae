// Cuts inside long paragraphs, for the preview. A note written with single line breaks (a
// journal, a pasted log) is one paragraph, which the preview would otherwise have to render,
// sanitise and lay out as one block, again after every pause in typing. Such a paragraph is cut
// before a line when a piece that ends there and one that starts there, each rendered alone, give
// the paragraph's own HTML but for "</p><p>" where a single render has "<br>" (the dialect turns
// every line break into one):
//  - the paragraph starts after a blank line, a heading or nothing, and no line up to the one
//    after the cut may end it (see lineKind), so that neither piece starts a table or an
//    underlined heading that the whole would not;
//  - the line is a plain prose line, which would start a paragraph on its own;
//  - the line before does not end in a backslash (a hard break, which ends no paragraph);
//  - the text from the paragraph's start (or its last cut) up to there leaves no inline
//    construct open: `closed(text)` says so (markdown.js's inlineClosed).
// A paragraph is cut only once it is long (`first`), then every few kilobytes (`min`, `max`), at
// lines chosen by a hash of their text: an edit moves only the cuts near it, and the walk after
// it comes upon the old cuts again, so the pieces after an edit are found unchanged.
//
// A paragraph with cuts that an underline turns into a heading makes the walk answer
// PARAGRAPH_CUTS_INVALID: the note is then cut at blank lines only.
//
// block_view.js use (one instance per walk):
//   pieceCuts(text, from, onCut, new ParagraphCuts(closed, { midParagraph }))
import { PARAGRAPH_CUTS_INVALID, mayStartPiece } from './markdown_syntax.js';

export const PARAGRAPH_SIZES = {
  first: 8 * 1024, // a paragraph's text before its first cut
  min: 2 * 1024, // the shortest piece after that
  max: 4 * 1024, // past `min` by this much, a cut is taken at any closed line, hash or not
  limit: 64 * 1024, // past `first` or `min`, a paragraph that never closed is left whole
  every: 32, // on average one line in `every` is a chosen line
  recheck: 1024, // how far apart forced tries at a closed line are
};

// A line that starts an ordered list item (a number, "." or ")", then a space or the end).
const ORDERED_ITEM = /^\d{1,9}[.)](?:[ \t]|$)/;
// A line that underlines the paragraph above it into a heading.
const UNDERLINE = /^ {0,3}(?:=+|-+)[ \t]*$/;
// A heading line, which ends the paragraph before it and starts no paragraph itself.
const HEADING = /^ {0,3}#{1,6}(?:[ \t]|$)/;
// A line that starts with brackets closed on it and not followed by ":", which makes no link
// definition.
const LINK_TEXT = /^\[[^[\]\\\n]*\](?!:)/;
// After at most three spaces: a list item's bullet, or a line of one of "-*_=" alone (a rule or
// an underline), or the start of a table's delimiter row.
const BREAKS_PARAGRAPH = /^(?:[-*+](?:[ \t]|$)|([-*_=])[ \t]*(?:\1[ \t]*)*$|[-:][-|:])/;

// How a line (not blank, no fence) stands to the paragraph before it.
const PLAIN = 1; // goes on with it, and would start a paragraph on its own
const GOES_ON = 2; // goes on with it
const ENDS = 3; // may end it (or make it a heading or a table)

// Whether text[pos, end) (not blank) is a plain prose line: it starts, with no indent, with a
// character that can open no block (a number only when it is no list item's).
export function plainLine(text, pos, end) {
  const c = text.charCodeAt(pos);
  if (c === 0x3000) return true; // an ideographic space, which indents no block
  if (c >= 48 && c <= 57) return !ORDERED_ITEM.test(text.slice(pos, Math.min(end, pos + 12)));
  return mayStartPiece(text, pos);
}

// PLAIN, GOES_ON or ENDS for the line text[pos, end), which is neither blank nor a fence line.
// On the safe side: a line that might end a paragraph counts as one that does.
export function lineKind(text, pos, end) {
  if (plainLine(text, pos, end)) return PLAIN;
  const at = indentEnd(text, pos, end);
  // Indented by four or a tab: a paragraph's lazy line.
  if (at - pos === 4 || text.charCodeAt(at) === 9) return GOES_ON;
  const line = text.slice(at, Math.min(end, at + 256));
  const c = line[0];
  if (c === '>' || c === '<' || c === '|') return ENDS;
  if (c === '#') return HEADING.test(line) ? ENDS : GOES_ON;
  if (c === '$') return line[1] === '$' ? ENDS : GOES_ON;
  if (c === '\\') return line[1] === '[' ? ENDS : GOES_ON;
  if (c >= '0' && c <= '9') return ORDERED_ITEM.test(line) ? ENDS : GOES_ON;
  return BREAKS_PARAGRAPH.test(line) ? ENDS : GOES_ON;
}

// Where the line text[pos, end) goes on after at most four spaces of indent.
function indentEnd(text, pos, end) {
  let at = pos;
  while (at < end && at - pos < 4 && text.charCodeAt(at) === 32) at++;
  return at;
}

// FNV-1a over the line's characters.
function lineHash(text, pos, end) {
  let h = 0x811c9dc5;
  for (let i = pos; i < end; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

export class ParagraphCuts {
  // closed(text) -> whether the inline text leaves nothing open. `midParagraph`: the walk starts
  // at a cut made inside a paragraph (the line before it is not blank).
  constructor(closed, { midParagraph = false, sizes = PARAGRAPH_SIZES } = {}) {
    this.closed = closed;
    this.sizes = sizes;
    // The paragraph under way: `inline` is where the text read by `closed` starts (the
    // paragraph's start or its last cut), `cut` whether it has been cut, `pending` a plain line
    // to cut before once the line after it proves to go on with the paragraph, `checked` the
    // last forced try.
    this.run = midParagraph ? this.newRun(-1, true) : null;
    // What the line before was: 'start' (none), 'blank', 'heading' or 'other'. A paragraph that
    // is cut has to start after a blank line, a heading or nothing: only then is its start known.
    this.before = midParagraph ? 'other' : 'start';
  }

  newRun(inline, cut) {
    return { inline, cut, pending: 0, checked: 0, gaveUp: false };
  }

  // Takes the line text[pos, end) (outside code fences and formula blocks); `opensFence` says
  // it opens one. Answers an earlier line's start to cut before, 0, or PARAGRAPH_CUTS_INVALID.
  line(text, pos, end, blank, opensFence) {
    if (blank || opensFence) {
      this.run = null;
      this.before = blank ? 'blank' : 'other';
      return 0;
    }
    const run = this.run;
    if (run && run.inline < 0) run.inline = pos; // the walk's first line, just after a cut
    const kind = lineKind(text, pos, end);
    if (kind === ENDS) {
      const line = text.slice(pos, Math.min(end, pos + 256));
      if (run?.cut && UNDERLINE.test(line)) return PARAGRAPH_CUTS_INVALID;
      this.run = null;
      this.before = HEADING.test(line) ? 'heading' : 'other';
      return 0;
    }
    if (!run) {
      // A paragraph starts here, unless the line is indented code or a link definition.
      const at = indentEnd(text, pos, end);
      const c = text.charCodeAt(at);
      const definition = c === 91 && !LINK_TEXT.test(text.slice(at, Math.min(end, at + 256)));
      if (this.before !== 'other' && at - pos < 4 && c !== 9 && !definition) this.run = this.newRun(pos, false);
      this.before = 'other';
      return 0;
    }
    let cut = 0;
    if (run.pending > 0) {
      cut = run.pending;
      run.inline = cut;
      run.cut = true;
      run.pending = 0;
    } else if (kind === PLAIN && !run.gaveUp && text.charCodeAt(pos - 2) !== 92) {
      this.consider(run, text, pos, end);
    }
    return cut;
  }

  // Whether to cut before the line at `pos` (a plain line of `run`, after a line that ends in no
  // backslash): `pending` is set when the text before it leaves nothing open.
  consider(run, text, pos, end) {
    const { sizes } = this;
    const size = pos - run.inline;
    const need = run.cut ? sizes.min : sizes.first;
    if (size < need) return;
    if (size > need + sizes.limit) {
      run.gaveUp = true;
      return;
    }
    const forced = size >= need + sizes.max && pos - run.checked >= sizes.recheck;
    if (!forced && lineHash(text, pos, end) % sizes.every !== 0) return;
    run.checked = pos;
    if (this.closed(text.slice(run.inline, pos - 1))) run.pending = pos;
  }
}

// Whether `text` before `pos` (a cut or the note's start) ends in a line that is not blank, so
// that a walk from `pos` starts inside a paragraph.
export function startsMidParagraph(text, pos) {
  if (pos === 0) return false;
  let i = pos - 2;
  while (i >= 0 && text.charCodeAt(i) === 32) i--;
  return i >= 0 && text.charCodeAt(i) !== 10;
}
