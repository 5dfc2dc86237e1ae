// The window of blocks of a long note: the BlockView methods that place it, move it as the pane
// scrolls, fill it, widen it to the whole note and leave it, and that let blocks far out of it
// forget their nodes.
import { newBlock } from './block_pieces.js';
import { offsetOf, rangeFor } from './block_window.js';

// How many blocks out of the window keep their rendered nodes for when they come back.
export const KEEP_OUT_OF_WINDOW = 400;

export const windowMethods = {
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
  },

  // Takes out the blocks that are shown but no longer in the window.
  hideOutside() {
    for (let i = 0; i < this.blocks.length; i++) if (this.blocks[i].shown && !this.inWindow(i)) this.hide(this.blocks[i]);
  },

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
  },

  // Moves the window after the pane scrolled or changed size (at most once a frame).
  requestWindow() {
    if (!this.windowed || this.frame) return;
    const win = this.element.ownerDocument.defaultView;
    const nextFrame = win.requestAnimationFrame?.bind(win) ?? ((fn) => win.setTimeout(fn, 16));
    this.frame = nextFrame(() => {
      this.frame = 0;
      this.moveWindow();
    });
  },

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
  },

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
  },

  // Every block belongs in the element again (a short note, or something else drew).
  leaveWindow() {
    if (!this.windowed) return;
    this.windowed = false;
    this.pin = null;
    this.below = 0;
    this.element.removeAttribute('data-window');
    this.element.style.removeProperty('--window-above');
    this.element.style.removeProperty('--window-below');
  },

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
  },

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
  },
};
