// The pieces of a note that the preview's blocks are keyed by, how a new list of pieces lines up
// with the blocks drawn, and the BlockView methods that cut a note's text or editor document into
// pieces (for an update, only the stretch that changed when the blocks allow it).
import { PARAGRAPH_CUTS_INVALID, blockPieces, pieceCuts, readWhole } from '../markdown/markdown_syntax.js';
import { startsMidParagraph } from '../markdown/paragraph_cuts.js';
import { sharedEnds } from './shared_ends.js';

// Pieces of `text` (line breaks already "\n"); a note with definitions that other blocks use
// ("[label]: ..." or footnotes) may need to be read whole, which the caller learns afterwards.
// With `paragraphs` (a ParagraphCuts) long paragraphs are cut too.
export function notePieces(text, paragraphs = null) {
  return text === '' ? [] : blockPieces(text, paragraphs);
}

// A block that starts inside a paragraph (after a line that is not blank) shows its first
// paragraph as the continuation of the block before it: its first element, a <p>, is marked.
export const CONTINUES = 'data-continues';

// Index of the first and one past the last old block that a new list of pieces does not keep:
// the longest common run of blocks at the start and at the end (blocks may span several pieces).
export function changedRange(blocks, pieces) {
  let head = 0;
  let at = 0;
  while (head < blocks.length && matches(blocks[head], pieces, at)) {
    at += blocks[head].span;
    head++;
  }
  let tail = blocks.length;
  let end = pieces.length;
  while (tail > head && end - blocks[tail - 1].span >= at && matches(blocks[tail - 1], pieces, end - blocks[tail - 1].span)) {
    end -= blocks[tail - 1].span;
    tail--;
  }
  return { head, tail, from: at, to: end };
}

function matches(block, pieces, at) {
  if (at + block.span > pieces.length) return false;
  if (block.span === 1) return block.src === pieces[at];
  let offset = 0;
  for (let i = 0; i < block.span; i++) {
    const piece = pieces[at + i];
    if (!block.src.startsWith(piece, offset)) return false;
    offset += piece.length;
  }
  return offset === block.src.length;
}

// nodes: the rendered nodes (null until rendered); shown: they are in the element; height: the
// measured height in the window (null until shown there).
export const newBlock = (src, span = 1) => ({
  src,
  span,
  nodes: null,
  shown: false,
  height: null,
  crossRefs: false,
  leaks: false,
  diagrams: false,
  continues: false, // starts inside a paragraph that the block before began
});

// Whether a block after `prev` (null for none) starts inside a paragraph.
export const continuesAfter = (prev) => !!prev && startsMidParagraph(prev.src, prev.src.length);

// Marks or unmarks the first element of `block`'s nodes, a <p> when it continues a paragraph.
export function markContinuation(block) {
  const first = block.nodes?.find((node) => node.nodeType === 1);
  if (!first || first.localName !== 'p') return;
  if (block.continues) first.setAttribute(CONTINUES, '');
  else first.removeAttribute(CONTINUES);
}

export const pieceMethods = {
  // The pieces of `text`, found again only where it differs from the blocks' text: the blocks at
  // the start and at the end whose text is unchanged keep their pieces, and the text between is
  // split anew (from the start of the last unchanged block at the start, which a change right
  // after it may continue, up to the first place to cut that starts an unchanged block at the
  // end). A keystroke in a long note costs its neighbourhood, not the note.
  piecesFor(text) {
    const { blocks } = this;
    if (text === '' || blocks.length < 3 || readWhole(text) || blocks.some((b) => b.span !== 1)) {
      return notePieces(text, this.paragraphCuts(text.length, false));
    }
    let head = 0;
    let offset = 0;
    while (head < blocks.length && text.startsWith(blocks[head].src, offset)) {
      offset += blocks[head].src.length;
      head++;
    }
    if (head === blocks.length && offset === text.length) return blocks.map((b) => b.src);
    if (head > 0) {
      head--;
      offset -= blocks[head].src.length;
    }
    const starts = new Map(); // where an unchanged block at the end starts -> its index
    let tail = blocks.length;
    let end = text.length;
    while (tail > head + 1) {
      const src = blocks[tail - 1].src;
      if (end - src.length < offset || !text.startsWith(src, end - src.length)) break;
      end -= src.length;
      tail--;
      starts.set(end, tail);
    }
    const pieces = blocks.slice(0, head).map((b) => b.src);
    let pieceStart = offset;
    let resume = -1;
    const stopped = pieceCuts(
      text,
      offset,
      (cut) => {
        pieces.push(text.slice(pieceStart, cut));
        pieceStart = cut;
        if (!starts.has(cut)) return false;
        resume = starts.get(cut);
        return true;
      },
      this.paragraphCuts(text.length, startsMidParagraph(text, offset)),
    );
    if (stopped === PARAGRAPH_CUTS_INVALID) return notePieces(text);
    if (stopped < 0) return [text];
    if (resume >= 0) {
      for (let i = resume; i < blocks.length; i++) pieces.push(blocks[i].src);
    } else if (pieceStart < text.length) {
      pieces.push(text.slice(pieceStart));
    }
    return pieces;
  },

  // The pieces of editor document `doc`, as piecesFor finds them, from the blocks of the document
  // shown before (`this.doc`) and the text of `doc` around the change; null when the note must be
  // read as one string (no earlier document, joined blocks, or a change that makes the note one
  // to read whole).
  piecesForDoc(doc) {
    const { blocks } = this;
    const old = this.doc;
    if (!this.followsChanges()) return null;
    if (old === doc) return blocks.map((b) => b.src);
    const { prefix, suffix } = sharedEnds(old, doc);
    // The blocks wholly in the shared start stay, but for the last of them, which a change right
    // after it may continue.
    let head = 0;
    let offset = 0;
    while (head < blocks.length && offset + blocks[head].src.length <= prefix) {
      offset += blocks[head].src.length;
      head++;
    }
    if (head === blocks.length && offset === doc.length) return blocks.map((b) => b.src);
    if (head > 0) {
      head--;
      offset -= blocks[head].src.length;
    }
    // The blocks wholly in the shared end stay, at their places in `doc`.
    const sharedFrom = doc.length - suffix;
    const tailStarts = []; // ascending places in `doc` where an unchanged block at the end starts
    const starts = new Map(); // such a place -> the block's index
    let tail = blocks.length;
    let end = doc.length;
    while (tail > head + 1) {
      const start = end - blocks[tail - 1].src.length;
      if (start < offset || start < sharedFrom) break;
      end = start;
      tail--;
      starts.set(start, tail);
      tailStarts.push(start);
    }
    tailStarts.reverse();
    const lineBefore = offset > 0 ? doc.sliceString(doc.lineAt(offset - 1).from, offset) : '';
    const midParagraph = startsMidParagraph(lineBefore, lineBefore.length);
    // The text from `offset` is cut until a place to cut starts an unchanged block. It is read
    // up to the line after such a block's first line, then, while no cut lands there, in
    // stretches twice as long.
    let want = 0;
    for (;;) {
      const stop = tailStarts.find((at) => at - offset >= want) ?? doc.length;
      // (A cut inside a paragraph is known only at the line after it.)
      const stopLine = stop < doc.length ? doc.lineAt(stop) : null;
      const stretchEnd = !stopLine ? doc.length : stopLine.number < doc.lines ? doc.line(stopLine.number + 1).to : stopLine.to;
      const stretch = doc.sliceString(offset, stretchEnd);
      // Nothing outside the stretch changed, and the old note needed no whole reading.
      if (readWhole(stretch)) return null;
      const pieces = blocks.slice(0, head).map((b) => b.src);
      let pieceStart = 0;
      let resume = -1;
      const stopped = pieceCuts(
        stretch,
        0,
        (cut) => {
          pieces.push(stretch.slice(pieceStart, cut));
          pieceStart = cut;
          if (!starts.has(offset + cut)) return false;
          resume = starts.get(offset + cut);
          return true;
        },
        this.paragraphCuts(doc.length, midParagraph),
      );
      if (stopped < 0) return null;
      if (resume >= 0) {
        for (let i = resume; i < blocks.length; i++) pieces.push(blocks[i].src);
        return pieces;
      }
      if (stretchEnd === doc.length) {
        if (pieceStart < stretch.length) pieces.push(stretch.slice(pieceStart));
        return pieces;
      }
      want = 2 * (stretchEnd - offset);
    }
  },
};
