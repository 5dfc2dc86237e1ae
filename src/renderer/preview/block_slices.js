// The slicing scheduler of the preview's blocks: the BlockView methods that put rendered blocks in
// the element a few milliseconds at a time, the part around the anchor first, waiting for frames
// between the slices of a window so that typing and painting go on in between.
import { blockIndexAt } from './block_window.js';
import { markContinuation } from './block_pieces.js';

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

export const sliceMethods = {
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
  },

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
  },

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
  },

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
  },

  // Renders `block` into new nodes, kept on the block; answers the fragment that holds them.
  render(block) {
    const { fragment, crossRefs, leaks } = this.renderBlock(block.src);
    block.crossRefs = crossRefs;
    block.leaks = leaks;
    block.diagrams = !!fragment.querySelector?.('.mermaid-box');
    block.nodes = Array.from(fragment.childNodes);
    if (block.continues) markContinuation(block);
    return fragment;
  },

  // The first node of the nearest drawn block after block `index`, or null (the end).
  nodeAfter(index) {
    for (let i = index + 1; i < this.blocks.length; i++) {
      const { shown, nodes } = this.blocks[i];
      if (shown && nodes.length > 0) return nodes[0];
    }
    return null;
  },

  removeNodes(block) {
    this.hide(block);
    block.nodes = null;
  },

  // Takes the block's nodes out of the element; they are kept for when it is shown again.
  hide(block) {
    if (block.shown) for (const node of block.nodes) node.remove();
    block.shown = false;
  },

  // Runs `fn` in a later task, after the page has had its chance to handle input and paint.
  later(fn) {
    if (this.channel) {
      this.continuations.push(fn);
      this.channel.port2.postMessage(0);
    } else {
      setTimeout(fn, 0);
    }
  },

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
  },
};
