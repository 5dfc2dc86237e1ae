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
import { PARAGRAPH_SIZES, ParagraphCuts } from '../markdown/paragraph_cuts.js';
import { HeightScale, WINDOW_CHARS, WINDOW_MARGIN_PX, blockIndexAt } from './block_window.js';
import { CONTINUES, changedRange, continuesAfter, markContinuation, newBlock, pieceMethods } from './block_pieces.js';
import { SLICE_MS, sliceMethods } from './block_slices.js';
import { measureMethods } from './block_measure.js';
import { revealMethods } from './block_reveal.js';
import { windowMethods } from './block_window_moves.js';

export { changedRange, notePieces } from './block_pieces.js';
export { FRAME_WAIT_MS, HEAVY_FRAME_MS, HEAVY_FRAME_WAITS, SLICE_MS, WINDOW_SLICE_MS } from './block_slices.js';
export { REVEAL_MS } from './block_reveal.js';
export { KEEP_OUT_OF_WINDOW } from './block_window_moves.js';

// Below this much new text an update is rendered in one go.
export const SYNC_CHARS = 48 * 1024;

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

  // Whether block `index` belongs in the element.
  inWindow(index) {
    return !this.windowed || (index >= this.lo && index < this.hi);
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

  // Releases the message channel.
  destroy() {
    this.job++;
    this.stopListening();
    this.channel?.port1.close();
  }
}

// The class's other jobs, each in its own module: cutting the note into pieces, the slicing
// scheduler, measuring the window, revealing a far block, and moving the window.
Object.assign(BlockView.prototype, pieceMethods, sliceMethods, measureMethods, revealMethods, windowMethods);
