// The inline pass over a long paragraph, in segments. The Markdown parser reads a paragraph's
// inline content token by token, cutting the rest of the text off the front after each token; in
// the page's engine every cut copies the rest, so a paragraph of many lines (a note written with
// single line breaks, a pasted log) costs time in the square of its length: a 100 KB paragraph
// took seconds, a 1 MB one minutes.
//
// Here such a paragraph is read a few hundred characters at a time, cut just before a line
// break. A segment is taken only when nothing in it may still pair with text after it: every
// construct that can run over a line break opens with one of a few characters, and a segment whose
// plain text holds none of them (but for those that cannot open anything) left nothing open. A
// trial read by a lexer that keeps no state tells, and its tokens are taken as they are, except
// where a footnote reference may stand: the real lexer counts those, so it reads that part again.
// A segment with something open gives the part before the line where that starts, and grows from
// there until it closes, up to a limit after which the rest is read whole, as before. Either way
// the tokens are those of a single read.
//
// markdown.js use:
//   for each { src, tokens } of the inline queue: inlineInSegments(lexer, src, tokens, () => trialLexer)

// A paragraph up to twice this long is read whole; longer ones in segments of about this size.
export const INLINE_SEGMENT_CHARS = 512;
// A segment that has not closed what it opened within this many characters gives up: the rest of
// the paragraph is read whole.
export const INLINE_SEGMENT_LIMIT = 32 * 1024;

// Characters that open a construct which may close on a later line: emphasis and strike-through,
// code spans, links and images, footnote references, raw HTML, formulas, and the backslash of a
// hard line break.
const OPENERS = /[\\<[*_~`$]/;
// Delimiters that can neither open nor close: an underscore inside a word, and a run of stars,
// underscores or tildes with white space on both sides.
const INERT = /(?<=[\p{L}\p{N}])_+(?=[\p{L}\p{N}])|(?<=\s)[*_~]+(?=\s)/gu;

// OPENERS but "$": text read up to a line's end leaves no "$" formula open, since one closes on
// its own line, or across a line break only after a backslash, itself an opener.
export const OPENERS_AT_LINE_END = /[\\<[*_~`]/;

// Whether `text` holds one of `openers` (by default OPENERS), but for those that cannot open
// anything (see INERT).
export function hasOpener(text, openers = OPENERS) {
  return openers.test(text.replace(INERT, ''));
}

// How many times `char` occurs in `text`.
export function countOf(text, char) {
  let n = 0;
  for (let at = text.indexOf(char); at >= 0; at = text.indexOf(char, at + 1)) n++;
  return n;
}

// Where a segment may end at or after `from`: before the spaces that precede the next line break
// (the break, with them, starts the next segment); `text.length` when no break follows.
export function segmentEnd(text, from) {
  const nl = text.indexOf('\n', from);
  if (nl < 0) return text.length;
  let end = nl;
  while (end > 0 && text.charCodeAt(end - 1) === 32) end--;
  return end;
}

// Whether a token may leave something open for the text after it: raw HTML (an open link tag
// changes how the text after it is read), or an opener left as plain text or as an escape (which
// may start a formula, \( or \[, that did not close).
export function mayLeaveOpen(token) {
  if (token.type === 'html') return true;
  if (token.type !== 'text' && token.type !== 'escape') return false;
  return hasOpener(token.raw);
}

// Of a trial read's tokens: the length of the part that leaves nothing open, which ends where a
// line break begins (`whole` when nothing is left open).
export function closedPart(tokens, whole) {
  let at = 0;
  let lastBreak = 0;
  for (const token of tokens) {
    if (mayLeaveOpen(token)) return lastBreak;
    if (token.type === 'br') lastBreak = at;
    at += token.raw.length;
  }
  return whole;
}

// Reads `src` (the inline content of one block) with `lexer`, appending its tokens to `tokens`;
// `trial()` answers the lexer for trial reads.
export function inlineInSegments(lexer, src, tokens, trial) {
  if (src.length <= 2 * INLINE_SEGMENT_CHARS) return lexer.inlineTokens(src, tokens);
  const probe = trial();
  let start = 0;
  let size = INLINE_SEGMENT_CHARS;
  let end = segmentEnd(src, start + size);
  while (end < src.length && end - start <= INLINE_SEGMENT_LIMIT) {
    const segment = src.slice(start, end);
    const read = probe.inlineTokens(segment, []);
    let closed = closedPart(read, segment.length);
    // The parser hides code spans from its search for emphasis by pairing backticks from the
    // paragraph's start, whatever tokens they fall in (an autolink may hold one): a part with an
    // odd count would pair across its end.
    if (closed > 0 && countOf(segment.slice(0, closed), '`') % 2 === 1) closed = 0;
    if (closed > 0) {
      if (segment.includes('[^')) {
        // Footnote references are read (and counted) by the real lexer only.
        lexer.inlineTokens(segment.slice(0, closed), tokens);
      } else {
        for (let i = 0, at = 0; at < closed; at += read[i++].raw.length) tokens.push(read[i]);
      }
      start += closed;
      size = INLINE_SEGMENT_CHARS;
    } else {
      // Open from its first line: the segment grows until that closes.
      size *= 2;
    }
    end = segmentEnd(src, start + size);
  }
  return lexer.inlineTokens(src.slice(start), tokens);
}
