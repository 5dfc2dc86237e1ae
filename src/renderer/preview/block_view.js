// The preview's DOM kept as a list of blocks, one per piece of the note (see blockPieces), each
// keyed by its source text. An update renders only the pieces whose text is new and puts their
// nodes in place of the changed ones; every other block keeps its rendered, sanitised, highlighted
// and typeset nodes (and its drawn diagrams). The nodes are plain children of the preview element,
// so the element holds exactly what a full render of the note would give.
//
// A large amount of new text is rendered in slices of a few milliseconds, the part around
// `anchor` (the source offset shown at the top) first, so that typing and painting go on in
// between.
//
// A long note (over WINDOW_CHARS) has its long paragraphs cut into blocks as well (see
// paragraph_cuts.js); a block that goes on with the paragraph of the block before it has its
// first <p> marked data-continues, which preview/blocks.css shows as the line break it stands for.
//
// A long note (over WINDOW_CHARS) keeps only the blocks near the view of the scrolling pane in
// the element; the element's top and bottom padding, grown by --window-above and --window-below
// (preview/blocks.css), stand for the blocks above and below, at their measured heights or, for
// blocks not shown yet, at heights estimated from their length. Scrolling the pane
// moves the window; blocks that leave it keep their nodes for a while, so scrolling back costs
// nothing. The engine then lays out a few screens, whatever the note's length.
//
// preview.js use:
//   const blocks = new BlockView(element, renderer.renderBlock);
//   blocks.update(text, { anchor, onSlice, onDone });   // answers whether it finished at once
//   blocks.reset();                                     // forget the blocks (something else drew)
//   blocks.html();                                      // the whole note's HTML (tests)
import { PARAGRAPH_CUTS_INVALID, blockPieces, pieceCuts, readWhole } from '../markdown/markdown_syntax.js';
import { PARAGRAPH_SIZES, ParagraphCuts, startsMidParagraph } from '../markdown/paragraph_cuts.js';
import { sharedEnds } from './shared_ends.js';
import {
  HeightScale,
  WINDOW_CHARS,
  WINDOW_MARGIN_PX,
  blockIndexAt,
  heightOf,
  heightsFromTops,
  offsetOf,
  rangeFor,
} from './block_window.js';

// Below this much new text an update is rendered in one go.
export const SYNC_CHARS = 48 * 1024;
// How long one slice of a sliced update may run.
export const SLICE_MS = 16;
// How long one slice may run in a window: what it puts in is laid out before the next frame, and
// formulas and tables cost the engine about twice their rendering time.
export const WINDOW_SLICE_MS = 4;
// How long a slice of a window waits for a frame before it runs anyway.
export const FRAME_WAIT_MS = 100;
// A frame whose layout and paint ran longer than this is followed by another frame before the
// next slice of a window, at most HEAVY_FRAME_WAITS times in a row.
export const HEAVY_FRAME_MS = 12;
export const HEAVY_FRAME_WAITS = 2;
// How long bringing a block into the window (scroll sync) may put blocks in at once.
export const REVEAL_MS = 30;
// How many blocks out of the window keep their rendered nodes for when they come back.
export const KEEP_OUT_OF_WINDOW = 400;

// Pieces of `text` (line breaks already "\n"); a note with definitions that other blocks use
// ("[label]: ..." or footnotes) may need to be read whole, which the caller learns afterwards.
// With `paragraphs` (a ParagraphCuts) long paragraphs are cut too.
export function notePieces(text, paragraphs = null) {
  return text === '' ? [] : blockPieces(text, paragraphs);
}

// A block that starts inside a paragraph (after a line that is not blank) shows its first
// paragraph as the continuation of the block before it: its first element, a <p>, is marked.
const CONTINUES = 'data-continues';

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
const newBlock = (src, span = 1) => ({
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
const continuesAfter = (prev) => !!prev && startsMidParagraph(prev.src, prev.src.length);

// Marks or unmarks the first element of `block`'s nodes, a <p> when it continues a paragraph.
function markContinuation(block) {
  const first = block.nodes?.find((node) => node.nodeType === 1);
  if (!first || first.localName !== 'p') return;
  if (block.continues) first.setAttribute(CONTINUES, '');
  else first.removeAttribute(CONTINUES);
}

const firstBox = (nodes) => {
  for (const node of nodes ?? []) {
    if (node.nodeType === 1 && node.getClientRects().length > 0) return node;
  }
  return null;
};

export class BlockView {
  // renderBlock(src) -> { fragment, crossRefs, leaks } (markdown.js's renderer.renderBlock).
  // scroller: the pane that scrolls the element; without it every block stays in the element.
  // onShown(drawn): after scrolling put blocks in (drawn: whether any of them holds a diagram).
  constructor(
    element,
    renderBlock,
    {
      syncChars = SYNC_CHARS,
      sliceMs = SLICE_MS,
      now = () => performance.now(),
      scroller = null,
      windowChars = WINDOW_CHARS,
      margin = WINDOW_MARGIN_PX,
      onShown = null,
      inlineClosed = null,
      paragraphSizes = PARAGRAPH_SIZES,
    } = {},
  ) {
    this.element = element;
    this.renderBlock = renderBlock;
    // Whether inline text leaves nothing open (markdown.js's inlineClosed): with it, the long
    // paragraphs of a long note are cut into blocks as well (see paragraph_cuts.js).
    this.inlineClosed = inlineClosed;
    this.paragraphSizes = paragraphSizes;
    this.syncChars = syncChars;
    this.sliceMs = sliceMs;
    this.now = now;
    this.blocks = [];
    this.whole = false; // the last note was read whole (definitions used across blocks)
    this.doc = null; // the editor document the blocks' text was last read from, if any
    this.foreign = false; // the element holds what something else drew
    this.renewed = false; // most blocks changed while the element was hidden
    this.job = 0; // id of the update under way; a newer update cancels it
    this.running = false; // an update is under way
    const win = element.ownerDocument.defaultView;
    this.channel = typeof win?.MessageChannel === 'function' ? new win.MessageChannel() : null;
    this.continuations = [];
    if (this.channel) {
      this.channel.port1.onmessage = () => this.continuations.shift()?.();
    }
    this.scroller = scroller;
    this.windowChars = windowChars;
    this.margin = margin;
    this.onShown = onShown;
    this.windowed = false; // only the blocks [lo, hi) may be in the element
    this.lo = 0;
    this.hi = 0;
    this.below = 0; // the height the spacer below has in the page
    this.scale = new HeightScale();
    this.frame = 0;
    this.stopListening = () => {};
    if (scroller && win) {
      const request = () => this.requestWindow();
      scroller.addEventListener('scroll', request, { passive: true });
      win.addEventListener('resize', request);
      this.stopListening = () => {
        scroller.removeEventListener('scroll', request);
        win.removeEventListener('resize', request);
      };
    }
  }

  // Stops the update under way; its blocks not drawn yet wait for the next update. Answers
  // whether there was one.
  cancel() {
    const running = this.running;
    this.job++;
    this.running = false;
    return running;
  }

  // Forgets every block; the next update draws every block afresh (what the element shows stays
  // until then).
  reset() {
    this.job++;
    this.running = false;
    this.blocks = [];
    this.doc = null;
    this.whole = false;
    this.foreign = true;
    this.leaveWindow();
  }

  // Whether the element still holds the nodes of the blocks (nothing else drew into it).
  intact() {
    const el = this.element;
    let count = 0;
    for (const block of this.blocks) {
      if (!block.shown) continue;
      for (const node of block.nodes) {
        if (node.parentNode !== el) return false;
      }
      count += block.nodes.length;
    }
    return count === el.childNodes.length;
  }

  // Shows `text`. `anchor` is the source offset to render first; `onSlice(drawn)` runs after
  // each slice that put blocks in (drawn: whether any of them holds a diagram) and `onDone()`
  // once the element shows the whole note. Answers whether the update finished before returning.
  update(text, options = {}) {
    return this.show(text, null, options);
  }

  // Shows the editor document `doc` (@codemirror/state's Text), as update does. After an edit,
  // only the text around the change is read out of it: the note is not made into one string.
  updateDoc(doc, options = {}) {
    return this.show(null, doc, options);
  }

  // (For a document, `text()` may answer its text when it is read whole, as a string already at
  // hand.)
  show(text, doc, { anchor = 0, onSlice = null, onDone = null, text: readText = null } = {}) {
    const job = ++this.job;
    if (!this.intact()) {
      // Something else drew into the element (a book's chapter): it stays until the first block
      // of the note is ready to take its place.
      this.blocks = [];
      this.foreign = true;
      this.leaveWindow();
    }
    const cut = this.cut(text, doc, readText);
    // A new note (or one mostly changed, now or while the element was hidden) is shown from
    // `anchor`; an edited one where it is.
    const fresh = !this.windowed || this.foreign || this.renewed || cut.renewed;
    this.renewed = false;
    // Where the view stood before the changed blocks went out, to keep it there.
    const keep = this.windowed && !fresh ? this.anchorBlock() : null;
    this.replaceChanged(cut);
    if (this.scroller && cut.length > this.windowChars) {
      this.placeWindow(fresh ? blockIndexAt(this.blocks, anchor) : null);
    } else {
      this.leaveWindow();
    }
    // Blocks left unrendered by an earlier, cancelled update are rendered now as well.
    const pending = this.pendingOrder(anchor);
    let size = 0;
    for (const i of pending) size += this.blocks[i].src.length;
    // A window is filled in slices too: its blocks may be costly ones (formulas, code), and a
    // first look at them can take a while.
    const sliced = size > this.syncChars || (this.windowed && pending.length > 1);
    // A new window starts in a task of its own: finding the pieces of a long note is work enough
    // for one.
    const defer = this.windowed && fresh && pending.length > 0;
    return this.run(job, pending, sliced, onSlice, onDone, anchor, keep, defer);
  }

  // While the element is hidden: the blocks follow the note (as show takes it), without being
  // rendered, so that showing the element later finds the note already cut into pieces. A note
  // read whole, or an element something else drew into, is left to show.
  follow(text, doc, readText = null) {
    if (this.whole || this.foreign || !this.intact()) return;
    this.job++;
    this.running = false;
    const cut = this.cut(text, doc, readText);
    if (cut.renewed) this.renewed = true;
    this.replaceChanged(cut);
  }

  // The pieces of the note (`doc`, else `text`), its length, the blocks whose text changed and
  // whether most of them did. The blocks' text is that of the note from then on.
  cut(text, doc, readText) {
    let pieces = doc ? this.piecesForDoc(doc) : null;
    if (pieces === null) {
      if (text === null) text = readText?.() ?? doc.toString();
      pieces = this.piecesFor(text);
      // A note that used definitions across blocks is read whole while it still may have them.
      if (this.whole && text.includes(']:')) pieces = text === '' ? [] : [text];
    }
    this.whole = false;
    // The next document is compared with this one.
    this.doc = doc;
    const range = changedRange(this.blocks, pieces);
    return { pieces, range, length: doc ? doc.length : text.length, renewed: (range.to - range.from) * 2 > pieces.length };
  }

  // Puts new blocks, not rendered yet, in the place of those whose text changed.
  replaceChanged({ pieces, range: { head, tail, from, to } }) {
    for (let i = head; i < tail; i++) this.removeNodes(this.blocks[i]);
    const middle = pieces.slice(from, to).map((src) => newBlock(src));
    this.blocks.splice(head, tail - head, ...middle);
    // The new blocks and the first one after them may now start inside a paragraph, or no longer.
    const { blocks } = this;
    for (let i = head; i <= head + middle.length && i < blocks.length; i++) {
      const continues = continuesAfter(blocks[i - 1]);
      if (blocks[i].continues === continues) continue;
      blocks[i].continues = continues;
      markContinuation(blocks[i]);
    }
  }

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
  }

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
  }

  // Whether the blocks were cut from an editor document in a way that lets the next document be
  // cut by what changed only; else the whole note is read again.
  followsChanges() {
    const { blocks } = this;
    return !!this.doc && !this.whole && blocks.length >= 3 && !blocks.some((b) => b.span !== 1);
  }

  // Whether following `doc` (see follow) reads the whole of a long note in one go.
  followIsLong(doc) {
    return doc.length > this.syncChars && !this.followsChanges();
  }

  // A fresh ParagraphCuts for a walk over a note of `length` that starts inside a paragraph or
  // not; null when paragraphs stay whole (short notes, which the element holds whole, exactly as
  // a full render gives them).
  paragraphCuts(length, midParagraph) {
    if (!this.inlineClosed || length <= this.windowChars) return null;
    return new ParagraphCuts(this.inlineClosed, { midParagraph, sizes: this.paragraphSizes });
  }

  // The source range { from, to } of the block that holds source offset `offset`, or null.
  spanAt(offset) {
    if (this.blocks.length === 0) return null;
    const index = blockIndexAt(this.blocks, offset);
    let from = 0;
    for (let i = 0; i < index; i++) from += this.blocks[i].src.length;
    return { from, to: from + this.blocks[index].src.length };
  }

  // The drawn nodes of the block that holds source offset `offset` (the block map), or null. In a
  // window, the block is brought into it first, at the top of the pane.
  nodesAt(offset) {
    if (this.blocks.length === 0) return null;
    const index = blockIndexAt(this.blocks, offset);
    if (this.windowed && !this.blocks[index].shown && !this.running) this.reveal(index);
    const block = this.blocks[index];
    return block.shown ? block.nodes : null;
  }

  // Indices of the blocks to put in (all of them, or those of the window), not in the element
  // yet, from the one holding `anchor` to the end, then those before it from the nearest back.
  pendingOrder(anchor) {
    let start = 0;
    let offset = 0;
    for (let i = 0; i < this.blocks.length; i++) {
      if (offset + this.blocks[i].src.length > anchor) {
        start = i;
        break;
      }
      offset += this.blocks[i].src.length;
      start = i + 1;
    }
    const order = [];
    const wanted = (i) => !this.blocks[i].shown && this.inWindow(i);
    for (let i = start; i < this.blocks.length; i++) if (wanted(i)) order.push(i);
    for (let i = Math.min(start, this.blocks.length) - 1; i >= 0; i--) if (wanted(i)) order.push(i);
    return order;
  }

  // Whether block `index` belongs in the element.
  inWindow(index) {
    return !this.windowed || (index >= this.lo && index < this.hi);
  }

  run(job, order, sliced, onSlice, onDone, anchor, keepFirst = null, defer = false) {
    let next = 0;
    let indices = order;
    // The node the last drawn block went before, to keep a run of neighbours linear.
    let last = -2;
    let lastRef = null;
    this.running = true;
    // In a window, a slice run after a frame renders its blocks in one task and puts them in after
    // the next frame: a block slow to render and the layout and paint of the blocks put in before
    // it then fall in different frames. (A slice run at once puts in what it renders: the blocks
    // an edit took out come back before anything is painted.)
    let staged = false;
    let atOnce = !defer;
    const step = () => {
      if (job !== this.job) return false;
      const started = this.now();
      const stage = sliced && this.windowed && !atOnce;
      atOnce = false;
      if (stage && !staged && this.renderAhead(indices, next, started)) {
        staged = true;
        this.afterFrame(step);
        return false;
      }
      staged = false;
      let drawn = false;
      let put = false;
      let keep = keepFirst;
      keepFirst = null;
      // (A pinned block needs no measure of where the view stood.)
      if (!keep && this.windowed && !this.pin) keep = this.anchorBlock();
      last = -2;
      while (next < indices.length) {
        const i = indices[next];
        if (this.blocks[i].shown || !this.inWindow(i)) {
          next++;
          continue;
        }
        // What was rendered ahead goes in; the rest is rendered by the next slice.
        if (stage && !this.blocks[i].nodes) break;
        next++;
        let ref;
        if (i === last + 1) ref = lastRef;
        else if (i === last - 1) ref = this.blocks[last].nodes[0] ?? lastRef;
        else ref = this.nodeAfter(i);
        drawn = this.draw(this.blocks[i], ref) || drawn;
        last = i;
        lastRef = ref;
        put = true;
        if (sliced && !stage && this.now() - started >= (this.windowed ? Math.min(this.sliceMs, WINDOW_SLICE_MS) : this.sliceMs)) break;
      }
      if (this.windowed && put) this.fitWindow(keep);
      if (put) onSlice?.(drawn);
      if (next < indices.length) {
        // In a window, one slice a frame: what it put in is laid out and painted, and keys pressed
        // meanwhile are handled, before the next one.
        if (this.windowed) this.afterFrame(step);
        else this.later(step);
        return false;
      }
      // Everything is drawn: blocks that cannot stand alone are read again together.
      const widened = this.widen();
      if (widened >= 0) {
        if (this.windowed) this.placeWindow(blockIndexAt(this.blocks, anchor));
        indices = this.windowed ? this.pendingOrder(anchor) : [widened];
        next = 0;
        last = -2;
        sliced = false;
        return step();
      }
      this.running = false;
      // The view may have moved while the window was being filled.
      if (this.windowed) this.requestWindow();
      if (this.foreign) {
        // An empty note: nothing took the place of what was shown.
        this.element.replaceChildren();
        this.foreign = false;
      }
      onDone?.();
      return true;
    };
    if (defer) {
      // After the frame that shows the window's place (and the pane itself, when it was just
      // shown): its layout and paint and the first slice would otherwise make one long frame.
      this.afterFrame(step);
      return false;
    }
    return step();
  }

  // Renders the blocks of the window that `indices` holds from `from` on, without putting them
  // in, until the slice has run its time. Answers whether it rendered any.
  renderAhead(indices, from, started) {
    let rendered = false;
    for (let k = from; k < indices.length; k++) {
      const block = this.blocks[indices[k]];
      if (block.shown || block.nodes || !this.inWindow(indices[k])) continue;
      this.render(block);
      rendered = true;
      if (this.now() - started >= Math.min(this.sliceMs, WINDOW_SLICE_MS)) break;
    }
    return rendered;
  }

  // Renders `block` and puts its nodes before `ref`. Answers whether they hold a diagram.
  // (Nodes kept from an earlier time in the window are put back as they are.)
  draw(block, ref) {
    let fragment;
    if (block.nodes) {
      fragment = this.element.ownerDocument.createDocumentFragment();
      fragment.append(...block.nodes);
    } else {
      fragment = this.render(block);
    }
    if (this.foreign) {
      this.element.replaceChildren();
      this.foreign = false;
    }
    this.element.insertBefore(fragment, ref);
    block.shown = true;
    return block.diagrams;
  }

  // Renders `block` into new nodes, kept on the block; answers the fragment that holds them.
  render(block) {
    const { fragment, crossRefs, leaks } = this.renderBlock(block.src);
    block.crossRefs = crossRefs;
    block.leaks = leaks;
    block.diagrams = !!fragment.querySelector?.('.mermaid-box');
    block.nodes = Array.from(fragment.childNodes);
    if (block.continues) markContinuation(block);
    return fragment;
  }

  // The first node of the nearest drawn block after block `index`, or null (the end).
  nodeAfter(index) {
    for (let i = index + 1; i < this.blocks.length; i++) {
      const { shown, nodes } = this.blocks[i];
      if (shown && nodes.length > 0) return nodes[0];
    }
    return null;
  }

  removeNodes(block) {
    this.hide(block);
    block.nodes = null;
  }

  // Takes the block's nodes out of the element; they are kept for when it is shown again.
  hide(block) {
    if (block.shown) for (const node of block.nodes) node.remove();
    block.shown = false;
  }

  // The whole note's HTML, every block rendered (those out of the window as well).
  html() {
    // Blocks never drawn (out of a window) are rendered, and joined as a drawn note's would be.
    for (;;) {
      for (const block of this.blocks) if (!block.nodes) this.render(block);
      if (this.widen() < 0) break;
    }
    const holder = this.element.ownerDocument.createElement('div');
    for (const block of this.blocks) {
      const nodes = block.nodes.map((node) => node.cloneNode(true));
      const first = nodes.find((node) => node.nodeType === 1);
      if (block.continues && first?.hasAttribute(CONTINUES)) {
        // A paragraph cut in two is one paragraph, its two parts joined by a line break.
        while (holder.lastChild?.nodeType === 3 && holder.lastChild.data.trim() === '') holder.lastChild.remove();
        const before = holder.lastElementChild;
        if (before?.localName === 'p') {
          nodes.splice(0, nodes.indexOf(first) + 1);
          before.append(holder.ownerDocument.createElement('br'), ...first.childNodes);
        }
      }
      holder.append(...nodes);
    }
    return holder.innerHTML;
  }

  // ---- the window of a long note ----

  // The pane's view in distances from the top of the first block, and where that top is in the
  // pane's scrolled content. Null while the pane is not laid out (hidden).
  view() {
    const pane = this.scroller;
    if (!pane || pane.clientHeight === 0 || !this.element.isConnected) return null;
    const style = this.element.ownerDocument.defaultView.getComputedStyle(this.element);
    // The padding without the part that stands for blocks out of the window.
    const spacer = (name) => (this.element.hasAttribute('data-window') ? parseFloat(style.getPropertyValue(name)) || 0 : 0);
    const base =
      this.element.getBoundingClientRect().top -
      pane.getBoundingClientRect().top +
      pane.scrollTop +
      parseFloat(style.paddingTop || '0') -
      spacer('--window-above') +
      parseFloat(style.borderTopWidth || '0');
    const paddingBottom = parseFloat(style.paddingBottom || '0') - spacer('--window-below');
    return { top: pane.scrollTop - base, height: pane.clientHeight, base, paddingBottom };
  }

  // Chooses the blocks of the window: around the pane's view, or, with `first` (a block index),
  // from that block, which is then brought to the top of the pane. Blocks that leave the window
  // are taken out.
  placeWindow(first) {
    // A new window takes every block out first, so that finding the view does not lay out the
    // whole note shown before (blocks that stay in view come back from their kept nodes).
    if (first != null || !this.windowed) for (const block of this.blocks) this.hide(block);
    this.windowed = true;
    const perChar = this.scale.perChar();
    const view = this.view();
    const height = view?.height ?? 800;
    let top;
    this.pin = null;
    if (first != null || !view) {
      const index = first ?? 0;
      top = offsetOf(this.blocks, index, perChar);
      this.pin = { index, delta: 0 };
    } else {
      top = view.top;
    }
    const { lo, hi } = rangeFor(this.blocks, top - this.margin, top + height + this.margin, perChar);
    this.lo = lo;
    this.hi = hi;
    this.hideOutside();
  }

  // Brings block `index` into the window, at the top of the pane, at once. The window's blocks
  // are put in from that one, then those below it, then those above, for at most REVEAL_MS:
  // where they render slowly, or the estimates put far too many of them in the window, the rest
  // comes in with the frames after, not in one go.
  reveal(index) {
    if (!this.view()) return;
    this.placeWindow(index); // (every block out of the element now)
    const { lo, hi } = this;
    const order = [];
    for (let i = index; i < hi; i++) order.push(i);
    for (let i = index - 1; i >= lo; i--) order.push(i);
    const started = this.now();
    this.lo = index;
    this.hi = index;
    for (const [k, i] of order.entries()) {
      this.draw(this.blocks[i], this.nodeAfter(i));
      if (i >= index) this.hi = i + 1;
      else this.lo = i;
      if (k + 1 < order.length && this.now() - started >= REVEAL_MS) {
        this.fitWindow(null);
        this.requestWindow();
        return;
      }
    }
    this.fitWindow(null);
  }

  // Takes out the blocks that are shown but no longer in the window.
  hideOutside() {
    for (let i = 0; i < this.blocks.length; i++) if (this.blocks[i].shown && !this.inWindow(i)) this.hide(this.blocks[i]);
  }

  // Puts in every block of the window at once; answers whether any of them holds a diagram.
  fill(keep) {
    let drawn = false;
    let ref = null;
    for (let i = this.hi - 1; i >= this.lo; i--) {
      const block = this.blocks[i];
      if (!block.shown) drawn = this.draw(block, ref ?? this.nodeAfter(i)) || drawn;
      if (block.nodes.length > 0) ref = block.nodes[0];
    }
    this.fitWindow(keep);
    return drawn;
  }

  // Moves the window after the pane scrolled or changed size (at most once a frame).
  requestWindow() {
    if (!this.windowed || this.frame) return;
    const win = this.element.ownerDocument.defaultView;
    const nextFrame = win.requestAnimationFrame?.bind(win) ?? ((fn) => win.setTimeout(fn, 16));
    this.frame = nextFrame(() => {
      this.frame = 0;
      this.moveWindow();
    });
  }

  // (Heights learnt while it moves may leave part of the view uncovered: it moves again, a few
  // times at most.)
  moveWindow() {
    let drawn = null;
    for (let round = 0; round < 4; round++) {
      const moved = this.moveWindowOnce();
      if (moved === null) break;
      drawn = moved || !!drawn;
    }
    if (drawn !== null) this.onShown?.(drawn);
  }

  // Answers null when the window already covers the view, else whether the blocks put in hold a
  // diagram.
  moveWindowOnce() {
    if (!this.windowed || this.running) return null;
    const view = this.view();
    if (!view) return null;
    const perChar = this.scale.perChar();
    const { lo, hi } = rangeFor(this.blocks, view.top - this.margin, view.top + view.height + this.margin, perChar);
    let complete = true;
    for (let i = lo; i < hi; i++) if (!this.blocks[i].shown) complete = false;
    if (complete && lo === this.lo && hi === this.hi) return null;
    const keep = this.anchorBlock();
    this.pin = null;
    if (!keep || keep.index < lo || keep.index >= hi) {
      // A jump: the block at the top of the view stays there as the estimates become heights.
      const top = Math.max(0, view.top);
      const index = rangeFor(this.blocks, top, top, perChar).lo;
      this.pin = { index, delta: top - offsetOf(this.blocks, index, perChar) };
    }
    this.lo = lo;
    this.hi = hi;
    this.hideOutside();
    return this.fill(keep);
  }

  // A shown block at the top of the view and where it stands, to keep it there while blocks
  // around it come and go.
  anchorBlock() {
    const pane = this.scroller;
    if (!pane || pane.clientHeight === 0) return null;
    const paneTop = pane.getBoundingClientRect().top;
    let found = null;
    for (let i = this.lo; i < this.hi && i < this.blocks.length; i++) {
      const block = this.blocks[i];
      if (!block.shown) continue;
      const box = firstBox(block.nodes);
      if (!box) continue;
      found = { block, index: i, top: box.getBoundingClientRect().top };
      if (found.top >= paneTop) break;
    }
    return found;
  }

  // Sizes the spacers for the blocks out of the window, measures the blocks in it, and keeps the
  // view where it was (`keep`, from anchorBlock) or brings the pinned block to the top.
  fitWindow(keep) {
    const { blocks, element } = this;
    const view = this.view();
    if (!view) return;
    // Measured as laid out now, with the spacer below as it stands.
    const tops = [];
    for (let i = this.lo; i < this.hi; i++) {
      const box = blocks[i].shown ? firstBox(blocks[i].nodes) : null;
      tops.push(box ? box.getBoundingClientRect().top : null);
    }
    const end = element.getBoundingClientRect().bottom - view.paddingBottom - this.below;
    const heights = heightsFromTops(tops, end);
    for (let i = this.lo; i < this.hi; i++) {
      const block = blocks[i];
      if (!block.shown) continue;
      const h = heights[i - this.lo];
      if (block.height == null) this.scale.add(block.src.length, h);
      block.height = h;
    }
    // The spacers, with what was learnt for the estimates of the blocks out of the window.
    this.sizeSpacers();
    const pane = this.scroller;
    if (this.pin) {
      pane.scrollTop = view.base + offsetOf(blocks, this.pin.index, this.scale.perChar()) + this.pin.delta;
      this.pin = null;
    } else if (keep?.block.shown) {
      const box = firstBox(keep.block.nodes);
      if (box) pane.scrollTop += box.getBoundingClientRect().top - keep.top;
    }
    this.forgetFarBlocks();
  }

  // Sizes the spacers for the blocks above and below the window.
  sizeSpacers() {
    const { blocks, element } = this;
    const perChar = this.scale.perChar();
    const above = heightOf(blocks, 0, this.lo, perChar);
    const below = heightOf(blocks, this.hi, blocks.length, perChar);
    element.setAttribute('data-window', '');
    element.style.setProperty('--window-above', `${above}px`);
    element.style.setProperty('--window-below', `${below}px`);
    this.below = below;
  }

  // Drops the nodes of the blocks farthest from the window when too many are kept.
  forgetFarBlocks() {
    const kept = [];
    for (let i = 0; i < this.blocks.length; i++) {
      if (this.blocks[i].nodes && !this.blocks[i].shown) kept.push(i);
    }
    if (kept.length <= KEEP_OUT_OF_WINDOW) return;
    const distance = (i) => (i < this.lo ? this.lo - i : i - this.hi);
    kept.sort((a, b) => distance(b) - distance(a));
    for (const i of kept.slice(0, kept.length - KEEP_OUT_OF_WINDOW)) this.blocks[i].nodes = null;
  }

  // Every block belongs in the element again (a short note, or something else drew).
  leaveWindow() {
    if (!this.windowed) return;
    this.windowed = false;
    this.pin = null;
    this.below = 0;
    this.element.removeAttribute('data-window');
    this.element.style.removeProperty('--window-above');
    this.element.style.removeProperty('--window-below');
  }

  // Joins blocks that cannot be rendered apart: a note with definitions used across blocks
  // becomes one block; a block whose raw HTML leaves an element open takes in every block after
  // it. Answers the index of the joined block, not yet drawn, or -1 when nothing was joined.
  widen() {
    const { blocks } = this;
    let first;
    if (blocks.some((b) => b.crossRefs)) {
      first = 0;
      this.whole = true;
    } else {
      first = blocks.findIndex((b) => b.leaks);
    }
    if (first < 0 || blocks.length - first === 1) return -1;
    const rest = blocks.slice(first);
    for (const block of rest) this.removeNodes(block);
    const joined = newBlock(
      rest.map((b) => b.src).join(''),
      rest.reduce((n, b) => n + b.span, 0),
    );
    joined.continues = rest[0].continues;
    blocks.splice(first, rest.length, joined);
    return first;
  }

  // Runs `fn` in a later task, after the page has had its chance to handle input and paint.
  later(fn) {
    if (this.channel) {
      this.continuations.push(fn);
      this.channel.port2.postMessage(0);
    } else {
      setTimeout(fn, 0);
    }
  }

  // Runs `fn` in a task after the next frame, or after FRAME_WAIT_MS when no frame comes (a page
  // that is not painted, in a window hidden or minimised, still gets the note put in).
  afterFrame(fn, waited = 0) {
    const win = this.element.ownerDocument.defaultView;
    if (typeof win?.requestAnimationFrame !== 'function') {
      this.later(fn);
      return;
    }
    let ran = false;
    const go = (painting) => {
      if (ran) return;
      ran = true;
      win.cancelAnimationFrame(frame);
      win.clearTimeout(timer);
      const frameStart = this.now();
      this.later(() => {
        // A frame that took long to lay out and paint (the pane just shown, keys handled) is
        // followed by one more frame before the slice: the two together would hold up the next
        // paint for their sum.
        if (painting && waited < HEAVY_FRAME_WAITS && this.now() - frameStart > HEAVY_FRAME_MS) {
          this.afterFrame(fn, waited + 1);
        } else {
          fn();
        }
      });
    };
    const frame = win.requestAnimationFrame(() => go(true));
    const timer = win.setTimeout(() => go(false), FRAME_WAIT_MS);
  }

  // Releases the message channel.
  destroy() {
    this.job++;
    this.stopListening();
    this.channel?.port1.close();
  }
}
