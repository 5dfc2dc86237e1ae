// One-way scroll sync in split mode: the editor's top line brings the matching preview block to
// the top of the preview pane; without a match the pane follows by scroll fraction. Scrolling the
// preview never moves the editor.
//
// app/app.js use (start-up step "scroll sync"):
//   const scrollSync = new ScrollSync({ view, pane: $('preview-pane'), preview: $('preview'),
//                                       getMode: () => settings.mode });
//   scrollSync.attach();                       // passive scroll listener on the editor
//   if (settings.mode === 'split') scrollSync.request();
// and pass `requestSync: () => scrollSync.request()` to the Preview.
import {
  CANDIDATE_SELECTOR,
  findMatchIndex,
  lineShare,
  offsetByFraction,
  offsetForBlock,
  probeOf,
} from './scroll_sync_match.js';

export class ScrollSync {
  // view: the CodeMirror EditorView; pane: the scrolling preview pane; preview: the article.
  // blockNodesAt(offset) (optional): the preview's nodes of the block that holds a source offset
  // (the preview's block map), searched before the whole preview. blockSpanAt(offset) (optional):
  // that block's source range { from, to }.
  constructor({ view, pane, preview, getMode, blockNodesAt = null, blockSpanAt = null }) {
    this.view = view;
    this.pane = pane;
    this.preview = preview;
    this.getMode = getMode;
    this.blockNodesAt = blockNodesAt;
    this.blockSpanAt = blockSpanAt;
    this.pending = 0;
    this.syncing = false;
    this.onScroll = () => this.request();
  }

  attach() {
    this.view.scrollDOM.addEventListener('scroll', this.onScroll, { passive: true });
    return () => this.view.scrollDOM.removeEventListener('scroll', this.onScroll);
  }

  // Asks for a sync on the next animation frame; at most one request is pending.
  request() {
    if (this.pending) return;
    this.pending = requestAnimationFrame(() => {
      this.pending = 0;
      this.syncNow();
    });
  }

  // The text of the document line whose block lies at the editor's scroll offset. (Measured from
  // the top of the text, the offset looks past the scroll area's top spacing, so a line of which
  // only a sliver shows at the top does not count as the top line.)
  topLine() {
    const { view } = this;
    const block = view.lineBlockAtHeight(view.scrollDOM.scrollTop);
    return view.state.doc.lineAt(block.from);
  }

  topLineText() {
    return this.topLine().text;
  }

  // The preview element that matches `probe`. With the preview's block map: among the elements
  // of the block that holds `offset` in the source, else that block's first element (null while
  // the block is not drawn). Without it: the first match in the whole preview, or null.
  matchFor(probe, offset) {
    const search = (candidates) => {
      const index = findMatchIndex(
        probe,
        (function* texts() {
          for (const el of candidates) yield el.textContent;
        })(),
      );
      return index >= 0 ? candidates[index] : null;
    };
    if (!this.blockNodesAt) return search(Array.from(this.preview.querySelectorAll(CANDIDATE_SELECTOR)));
    const elements = (this.blockNodesAt(offset) ?? []).filter((node) => node.nodeType === 1);
    const inBlock = [];
    for (const el of elements) {
      if (el.matches(CANDIDATE_SELECTOR)) inBlock.push(el);
      inBlock.push(...el.querySelectorAll(CANDIDATE_SELECTOR));
    }
    return search(inBlock) ?? elements[0] ?? null;
  }

  // How far down `match` (its box `box`) the editor's top line `line` stands, when the match is
  // the whole of a block taller than the pane (a long paragraph of single line breaks): the top
  // line's share of the block's lines. 0 otherwise: the match itself is that line's place.
  shareWithin(match, box, line) {
    if (!this.blockSpanAt || box.height <= this.pane.clientHeight) return 0;
    const span = this.blockSpanAt(line.from);
    const elements = (this.blockNodesAt?.(line.from) ?? []).filter((node) => node.nodeType === 1);
    if (!span || elements.length !== 1 || elements[0] !== match) return 0;
    const { doc } = this.view.state;
    const first = doc.lineAt(Math.min(span.from, doc.length)).number;
    const last = doc.lineAt(Math.min(Math.max(span.to - 1, span.from), doc.length)).number;
    return box.height * lineShare(first, last, line.number);
  }

  syncNow() {
    if (this.getMode() !== 'split' || this.syncing) return;
    const { pane } = this;
    const scroller = this.view.scrollDOM;
    const line = this.topLine();
    const match = this.matchFor(probeOf(line.text), line.from);
    let target;
    if (match) {
      const box = match.getBoundingClientRect();
      target = offsetForBlock(pane.scrollTop, box.top + this.shareWithin(match, box, line), pane.getBoundingClientRect().top);
    } else {
      target = offsetByFraction(
        scroller.scrollTop,
        scroller.scrollHeight - scroller.clientHeight,
        pane.scrollHeight - pane.clientHeight,
      );
    }
    this.syncing = true;
    try {
      pane.scrollTop = target;
    } finally {
      this.syncing = false;
    }
  }
}
