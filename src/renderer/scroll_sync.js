// One-way scroll sync in split mode: the editor's top line brings the matching preview block to
// the top of the preview pane; without a match the pane follows by scroll fraction. Scrolling the
// preview never moves the editor.
//
// app.js use (start-up step "scroll sync"):
//   const scrollSync = new ScrollSync({ view, pane: $('preview-pane'), preview: $('preview'),
//                                       getMode: () => settings.mode });
//   scrollSync.attach();                       // passive scroll listener on the editor
//   if (settings.mode === 'split') scrollSync.request();
// and pass `requestSync: () => scrollSync.request()` to the Preview.
import {
  CANDIDATE_SELECTOR,
  findMatchIndex,
  offsetByFraction,
  offsetForBlock,
  probeOf,
} from './scroll_sync_match.js';

export class ScrollSync {
  // view: the CodeMirror EditorView; pane: the scrolling preview pane; preview: the article.
  constructor({ view, pane, preview, getMode }) {
    this.view = view;
    this.pane = pane;
    this.preview = preview;
    this.getMode = getMode;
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
  topLineText() {
    const { view } = this;
    const block = view.lineBlockAtHeight(view.scrollDOM.scrollTop);
    return view.state.doc.lineAt(block.from).text;
  }

  syncNow() {
    if (this.getMode() !== 'split' || this.syncing) return;
    const { pane } = this;
    const scroller = this.view.scrollDOM;
    const probe = probeOf(this.topLineText());
    const blocks = Array.from(this.preview.querySelectorAll(CANDIDATE_SELECTOR));
    const index = findMatchIndex(
      probe,
      (function* texts() {
        for (const block of blocks) yield block.textContent;
      })(),
    );
    let target;
    if (index >= 0) {
      const blockTop = blocks[index].getBoundingClientRect().top;
      target = offsetForBlock(pane.scrollTop, blockTop, pane.getBoundingClientRect().top);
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
