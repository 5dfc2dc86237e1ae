// Where the blocks of a long note lie in the preview when only those near the view are in the
// page (see BlockView): each block has its measured height, or an estimate from its length until
// it has been shown once. Pure functions over the block list, so they are tested without layout.

// A note longer than this keeps only the blocks near the view in the page. Shorter notes keep
// every block, which the engine lays out quickly enough; past a few thousand elements, putting
// more in makes it lay out the whole preview again at every frame.
export const WINDOW_CHARS = 64 * 1024;
// How far past the visible part of the pane blocks are kept, above and below.
export const WINDOW_MARGIN_PX = 1000;
// Height per character of source before any block has been measured.
export const DEFAULT_PX_PER_CHAR = 1.2;
// Lowest estimate for a block not measured yet: a line of text.
const MIN_ESTIMATE_PX = 24;

// Learns the height per character of source from the blocks measured so far.
export class HeightScale {
  constructor() {
    this.px = 0;
    this.chars = 0;
  }

  add(chars, px) {
    this.px += px;
    this.chars += chars;
  }

  perChar() {
    return this.chars > 0 ? this.px / this.chars : DEFAULT_PX_PER_CHAR;
  }
}

// The height of `block`: measured, or estimated from its length.
export function blockHeight(block, perChar) {
  if (block.height != null) return block.height;
  return Math.max(MIN_ESTIMATE_PX, Math.round(block.src.length * perChar));
}

// Distance from the top of the first block to the top of block `index`.
export function offsetOf(blocks, index, perChar) {
  let y = 0;
  for (let i = 0; i < index && i < blocks.length; i++) y += blockHeight(blocks[i], perChar);
  return y;
}

// The sum of the heights of blocks [from, to).
export function heightOf(blocks, from, to, perChar) {
  let y = 0;
  for (let i = Math.max(0, from); i < to && i < blocks.length; i++) y += blockHeight(blocks[i], perChar);
  return y;
}

// The blocks [lo, hi) that reach into the span [top, bottom] (distances from the top of the first
// block); at least one block when there are any.
export function rangeFor(blocks, top, bottom, perChar) {
  const n = blocks.length;
  if (n === 0) return { lo: 0, hi: 0 };
  let y = 0;
  let lo = 0;
  while (lo < n - 1 && y + blockHeight(blocks[lo], perChar) <= top) {
    y += blockHeight(blocks[lo], perChar);
    lo++;
  }
  let hi = lo;
  while (hi < n && (hi === lo || y < bottom)) {
    y += blockHeight(blocks[hi], perChar);
    hi++;
  }
  return { lo, hi };
}

// The index of the block that holds source offset `offset` (the last block past the end).
export function blockIndexAt(blocks, offset) {
  let start = 0;
  for (let i = 0; i < blocks.length; i++) {
    start += blocks[i].src.length;
    if (offset < start) return i;
  }
  return blocks.length - 1;
}

// Heights of consecutive shown blocks from the tops of their first boxes: `tops[i]` is the top
// of block i's first laid-out element (null when it has none) and `end` the bottom of the last
// one's content, margins included. A block without a box takes no height.
export function heightsFromTops(tops, end) {
  const heights = new Array(tops.length).fill(0);
  let next = end;
  for (let i = tops.length - 1; i >= 0; i--) {
    if (tops[i] == null) continue;
    heights[i] = Math.max(0, next - tops[i]);
    next = tops[i];
  }
  return heights;
}
