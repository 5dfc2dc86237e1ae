// Bringing a far block into the window (scroll sync, the block map): the window is placed around
// it and the blocks near it are put in for at most REVEAL_MS at once; the rest follow with the
// next frames.

// How long bringing a block into the window (scroll sync) may put blocks in at once.
export const REVEAL_MS = 30;

export const revealMethods = {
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
  },
};
