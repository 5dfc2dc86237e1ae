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
// preview.js use:
//   const blocks = new BlockView(element, renderer.renderBlock);
//   blocks.update(text, { anchor, onSlice, onDone });   // answers whether it finished at once
//   blocks.reset();                                     // forget the blocks (something else drew)
import { blockPieces, pieceCuts, readWhole } from '../markdown_syntax.js';

// Below this much new text an update is rendered in one go.
export const SYNC_CHARS = 48 * 1024;
// How long one slice of a sliced update may run.
export const SLICE_MS = 16;

// Pieces of `text` (line breaks already "\n"); a note with definitions that other blocks use
// ("[label]: ..." or footnotes) may need to be read whole, which the caller learns afterwards.
export function notePieces(text) {
  return text === '' ? [] : blockPieces(text);
}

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

const newBlock = (src, span = 1) => ({ src, span, nodes: null, crossRefs: false, leaks: false, diagrams: false });

export class BlockView {
  // renderBlock(src) -> { fragment, crossRefs, leaks } (markdown.js's renderer.renderBlock).
  constructor(element, renderBlock, { syncChars = SYNC_CHARS, sliceMs = SLICE_MS, now = () => performance.now() } = {}) {
    this.element = element;
    this.renderBlock = renderBlock;
    this.syncChars = syncChars;
    this.sliceMs = sliceMs;
    this.now = now;
    this.blocks = [];
    this.whole = false; // the last note was read whole (definitions used across blocks)
    this.foreign = false; // the element holds what something else drew
    this.job = 0; // id of the update under way; a newer update cancels it
    this.running = false; // an update is under way
    const win = element.ownerDocument.defaultView;
    this.channel = typeof win?.MessageChannel === 'function' ? new win.MessageChannel() : null;
    this.continuations = [];
    if (this.channel) {
      this.channel.port1.onmessage = () => this.continuations.shift()?.();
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
    this.blocks = [];
    this.whole = false;
    this.foreign = true;
  }

  // Whether the element still holds the nodes of the blocks (nothing else drew into it).
  intact() {
    const el = this.element;
    let count = 0;
    for (const block of this.blocks) {
      if (!block.nodes) continue;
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
  update(text, { anchor = 0, onSlice = null, onDone = null } = {}) {
    const job = ++this.job;
    if (!this.intact()) {
      // Something else drew into the element (a book's chapter): it stays until the first block
      // of the note is ready to take its place.
      this.blocks = [];
      this.foreign = true;
    }
    // A note that used definitions across blocks is read whole while it still may have them.
    let pieces = this.piecesFor(text);
    if (this.whole && text.includes(']:')) pieces = text === '' ? [] : [text];
    this.whole = false;
    const { head, tail, from, to } = changedRange(this.blocks, pieces);
    for (let i = head; i < tail; i++) this.removeNodes(this.blocks[i]);
    const middle = pieces.slice(from, to).map((src) => newBlock(src));
    this.blocks.splice(head, tail - head, ...middle);
    // Blocks left unrendered by an earlier, cancelled update are rendered now as well.
    const pending = this.pendingOrder(anchor);
    let size = 0;
    for (const i of pending) size += this.blocks[i].src.length;
    const sliced = size > this.syncChars;
    return this.run(job, pending, sliced, onSlice, onDone);
  }

  // The pieces of `text`, found again only where it differs from the blocks' text: the blocks at
  // the start and at the end whose text is unchanged keep their pieces, and the text between is
  // split anew (from the start of the last unchanged block at the start, which a change right
  // after it may continue, up to the first place to cut that starts an unchanged block at the
  // end). A keystroke in a long note costs its neighbourhood, not the note.
  piecesFor(text) {
    const { blocks } = this;
    if (text === '' || blocks.length < 3 || readWhole(text) || blocks.some((b) => b.span !== 1)) {
      return notePieces(text);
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
    const stopped = pieceCuts(text, offset, (cut) => {
      pieces.push(text.slice(pieceStart, cut));
      pieceStart = cut;
      if (!starts.has(cut)) return false;
      resume = starts.get(cut);
      return true;
    });
    if (stopped < 0) return [text];
    if (resume >= 0) {
      for (let i = resume; i < blocks.length; i++) pieces.push(blocks[i].src);
    } else if (pieceStart < text.length) {
      pieces.push(text.slice(pieceStart));
    }
    return pieces;
  }

  // The drawn nodes of the block that holds source offset `offset` (the block map), or null.
  nodesAt(offset) {
    let start = 0;
    for (const block of this.blocks) {
      const end = start + block.src.length;
      if (offset < end || block === this.blocks[this.blocks.length - 1]) return block.nodes;
      start = end;
    }
    return null;
  }

  // Indices of the blocks without nodes, from the one holding `anchor` to the end, then those
  // before it from the nearest back.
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
    for (let i = start; i < this.blocks.length; i++) if (!this.blocks[i].nodes) order.push(i);
    for (let i = Math.min(start, this.blocks.length) - 1; i >= 0; i--) if (!this.blocks[i].nodes) order.push(i);
    return order;
  }

  run(job, order, sliced, onSlice, onDone) {
    let next = 0;
    let indices = order;
    // The node the last drawn block went before, to keep a run of neighbours linear.
    let last = -2;
    let lastRef = null;
    this.running = true;
    const step = () => {
      if (job !== this.job) return false;
      const started = this.now();
      let drawn = false;
      let put = false;
      while (next < indices.length) {
        const i = indices[next++];
        let ref;
        if (i === last + 1) ref = lastRef;
        else if (i === last - 1) ref = this.blocks[last].nodes[0] ?? lastRef;
        else ref = this.nodeAfter(i);
        drawn = this.draw(this.blocks[i], ref) || drawn;
        last = i;
        lastRef = ref;
        put = true;
        if (sliced && this.now() - started >= this.sliceMs) break;
      }
      if (put) onSlice?.(drawn);
      if (next < indices.length) {
        this.later(step);
        return false;
      }
      // Everything is drawn: blocks that cannot stand alone are read again together.
      const widened = this.widen();
      if (widened >= 0) {
        indices = [widened];
        next = 0;
        last = -2;
        sliced = false;
        return step();
      }
      this.running = false;
      if (this.foreign) {
        // An empty note: nothing took the place of what was shown.
        this.element.replaceChildren();
        this.foreign = false;
      }
      onDone?.();
      return true;
    };
    return step();
  }

  // Renders `block` and puts its nodes before `ref`. Answers whether they hold a diagram.
  draw(block, ref) {
    const { fragment, crossRefs, leaks } = this.renderBlock(block.src);
    block.crossRefs = crossRefs;
    block.leaks = leaks;
    block.diagrams = !!fragment.querySelector?.('.mermaid-box');
    block.nodes = Array.from(fragment.childNodes);
    if (this.foreign) {
      this.element.replaceChildren();
      this.foreign = false;
    }
    this.element.insertBefore(fragment, ref);
    return block.diagrams;
  }

  // The first node of the nearest drawn block after block `index`, or null (the end).
  nodeAfter(index) {
    for (let i = index + 1; i < this.blocks.length; i++) {
      const nodes = this.blocks[i].nodes;
      if (nodes && nodes.length > 0) return nodes[0];
    }
    return null;
  }

  removeNodes(block) {
    for (const node of block.nodes ?? []) node.remove();
    block.nodes = null;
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

  // Releases the message channel.
  destroy() {
    this.job++;
    this.channel?.port1.close();
  }
}
