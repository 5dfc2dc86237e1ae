// Measuring the window of blocks: the BlockView methods that read the pane's view, find the block
// at its top, take the heights of the blocks shown and size the spacers that stand for the rest.
import { heightOf, heightsFromTops, offsetOf } from './block_window.js';

const firstBox = (nodes) => {
  for (const node of nodes ?? []) {
    if (node.nodeType === 1 && node.getClientRects().length > 0) return node;
  }
  return null;
};

export const measureMethods = {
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
  },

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
  },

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
  },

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
  },
};
