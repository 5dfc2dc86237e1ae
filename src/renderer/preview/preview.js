// The preview: renders the active document into the `preview` element, 90 ms after the last
// change (longer for a note whose render takes longer, see quietPeriod), never while an input
// method is composing.
//
// app/app.js use:
//   const preview = new Preview(document.getElementById('preview'), {
//     getText: () => activeTab()?.doc ?? '',
//     getDoc: () => tabDocument(activeTab()),  // optional: the editor document, when it holds the text
//     renderBook: () => activeTab()?.epub ? (renderChapter(), true) : false,  // optional
//     isDark: () => themes.isDark(),
//     getMode: () => settings.mode,
//     onRendered: () => outline.refresh(),     // optional: after each render, or each pause while hidden
//     requestSync: () => scrollSync.request(),                                 // optional
//     getAnchor: () => offset of the editor's top line,                        // optional: rendered first
//   });
//   preview.listenForComposition(view.contentDOM, () => { if (settings.typewriter) modes.centerCursor(); });
//   on every document change: preview.schedule();   tab switch, theme, start-up: preview.renderNow();
import {
  inlineClosed as defaultInlineClosed,
  loadRenderLibraries,
  needsRenderLibraries,
  renderMarkdownBlock as defaultRenderBlock,
  renderMermaid as defaultRenderMermaid,
} from '../markdown/markdown.js';
import { attachMediaFullscreen } from '../markdown/markdown_media.js';
import { BlockView } from './block_view.js';
import { quietIdle } from './quiet_idle.js';

export const PREVIEW_DELAY_MS = 90;
// How soon a long first reading of a hidden note asks again for a quiet moment.
export const FOLLOW_RETRY_MS = 250;
// Longest quiet period a costly preview may ask for.
export const PREVIEW_MAX_DELAY_MS = 3000;

// How long to wait after the last change before rendering. Ordinary notes render well within
// the base delay and keep it; a note whose last render (through its next frame) took longer
// waits about that long, so typing in a very long note is not interrupted by a full render at
// every short pause.
export function quietPeriod(baseDelay, lastCostMs) {
  if (!(lastCostMs > baseDelay)) return baseDelay;
  return Math.min(Math.round(lastCostMs), PREVIEW_MAX_DELAY_MS);
}

// Runs `onChange` whenever the body's view mode changes. Answers a function that stops it.
function watchMode(doc, onChange) {
  const Observer = doc?.defaultView?.MutationObserver;
  if (!Observer || !doc.body) return () => {};
  const observer = new Observer(onChange);
  observer.observe(doc.body, { attributes: true, attributeFilter: ['data-mode'] });
  return () => observer.disconnect();
}

export class Preview {
  constructor(
    element,
    {
      getText,
      getDoc = null,
      getMode = () => 'split',
      isDark = () => false,
      renderBook = null,
      onRendered = null,
      requestSync = null,
      getAnchor = null,
      isHidden = null,
      renderBlock = defaultRenderBlock,
      inlineClosed = defaultInlineClosed,
      renderMermaid = defaultRenderMermaid,
      delay = PREVIEW_DELAY_MS,
      scroller = undefined,
      libraries = renderBlock === defaultRenderBlock ? { needed: needsRenderLibraries, load: loadRenderLibraries } : null,
    },
  ) {
    if (!element) throw new Error('Preview needs its element');
    if (typeof getText !== 'function') throw new Error('Preview needs getText');
    this.element = element;
    this.getText = getText;
    this.getDoc = getDoc;
    this.getMode = getMode;
    this.isDark = isDark;
    this.renderBook = renderBook;
    this.onRendered = onRendered;
    this.requestSync = requestSync;
    this.getAnchor = getAnchor;
    // Hidden in edit mode (the body's data-mode), unless the page says otherwise.
    this.isHidden = isHidden ?? (() => element.ownerDocument.body?.getAttribute('data-mode') === 'edit');
    // A long note keeps only the blocks near the pane's view in the element; blocks that come
    // into view get their diagrams drawn like those of a render.
    this.blocks = new BlockView(element, renderBlock, {
      scroller: scroller === undefined ? element.closest?.('#preview-pane') ?? null : scroller,
      inlineClosed,
      onShown: (drawn) => {
        this.markEmpty();
        if (drawn) this.drawDiagramsLater(this.isDark() ? 'dark' : 'light');
      },
    });
    this.look = null;
    this.stale = false;
    // Settles when the latest render has put the whole note in (tests and benchmarks wait).
    this.rendered = Promise.resolve();
    this.drawDiagrams = renderMermaid;
    // The code and formula libraries load on first use: a render that needs them waits for them.
    this.libraries = libraries;
    this.librariesWait = null;
    this.delay = delay;
    this.timer = null;
    this.idle = 0; // the idle callback that lets the hidden blocks follow the note
    this.idleIsTimer = false; // (or the timer after which it is asked for again)
    this.lastCost = 0;
    this.composing = false;
    // Resolves when the diagrams of the latest render are drawn (tests and the theme switch wait).
    this.diagrams = Promise.resolve();
    this.detachMedia = attachMediaFullscreen(element);
    this.stopWatchingMode = watchMode(element.ownerDocument, () => this.followMode());
  }

  // (Re)starts the preview timer; does nothing while composing. A hidden preview renders
  // nothing when it fires (its blocks only follow the note), so a costly last render does not
  // put that off: a note put in while hidden is followed before the preview is shown again.
  schedule() {
    // Shown again before the timer fires, the preview renders at once.
    this.stale = true;
    if (this.composing) return;
    clearTimeout(this.timer);
    const wait = this.isHidden() ? this.delay : quietPeriod(this.delay, this.lastCost);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.renderNow();
    }, wait);
  }

  // Renders at once: only the blocks whose text changed are rendered and put in place; a large
  // amount of new text is rendered in slices, the part at the top of the view first. Nothing is
  // rendered while the preview is hidden: it is rendered when it is shown again. Answers whether
  // the preview was (or is being) rendered.
  renderNow() {
    if (this.composing) return false;
    clearTimeout(this.timer);
    this.timer = null;
    if (this.renderBook && this.renderBook()) {
      this.blocks.leaveWindow();
      this.stale = false;
      this.element.removeAttribute('data-empty');
      return true;
    }
    if (this.isHidden()) {
      this.stale = true;
      this.followLater();
      // Those who follow the note's pauses (the outline) still hear of this one.
      this.onRendered?.();
      return false;
    }
    if (this.libraries?.needed(this.readText())) {
      this.waitForLibraries();
      return true;
    }
    this.cancelFollow();
    this.stale = false;
    const started = performance.now();
    const el = this.element;
    el.className = 'markdown-body';
    const theme = this.isDark() ? 'dark' : 'light';
    // Diagrams are drawn for one look: a theme change draws every block afresh.
    const look = `${theme} ${el.ownerDocument.body?.getAttribute('data-theme') ?? ''}`;
    if (look !== this.look) this.blocks.reset();
    this.look = look;
    // The editor's document (its line breaks are "\n") is read around its changes only; a text
    // is read whole.
    const doc = this.getDoc?.() ?? null;
    const readText = () => this.readText();
    const text = doc ? null : readText();
    // A render that a newer one cancels settles as well; those who wait for the preview to settle
    // look at `rendered` again (see settled()).
    this.superseded?.();
    let done = null;
    const finished = new Promise((resolve) => {
      done = resolve;
    });
    this.superseded = done;
    // Blocks put in above the view push it down: the pane follows the editor again (at most once
    // a frame).
    const onSlice = (drawn) => {
      this.markEmpty();
      if (drawn) this.drawDiagramsLater(theme);
      if (this.getMode() === 'split') this.requestSync?.();
    };
    const onDone = () => {
      this.markEmpty();
      this.onRendered?.();
      if (this.getMode() === 'split') this.requestSync?.();
      done();
    };
    this.diagrams = Promise.resolve();
    try {
      const options = { anchor: this.getAnchor?.() ?? 0, onSlice, onDone };
      // (The text, when the document must be read whole: the string the tab holds, if current.)
      if (doc) this.blocks.updateDoc(doc, { ...options, text: readText });
      else this.blocks.update(text, options);
    } catch (err) {
      // The last good blocks stay; the document itself is untouched.
      console.error('preview render failed:', err);
      done();
      return false;
    }
    this.rendered = finished;
    // The cost of this render includes laying it out, which happens before the next frame.
    const win = el.ownerDocument?.defaultView;
    const measure = () => {
      this.lastCost = performance.now() - started;
    };
    if (win?.requestAnimationFrame) win.requestAnimationFrame(measure);
    else setTimeout(measure, 0);
    return true;
  }

  // Renders once the code and formula libraries are in: until then the preview keeps what it
  // shows (drawing code without colours and formulas as source, only to draw them again a moment
  // later, would make the pane jump). Should they fail to load, the preview renders without them.
  waitForLibraries() {
    this.stale = true;
    if (this.librariesWait) return;
    this.superseded?.();
    const wait = this.libraries
      .load()
      .catch((err) => {
        console.error('code and formula libraries not loaded:', err);
        this.libraries = null;
      })
      .then(() => {
        this.librariesWait = null;
        if (this.stale && this.timer === null) this.renderNow();
        return this.rendered === wait ? undefined : this.rendered;
      });
    this.librariesWait = wait;
    this.rendered = wait;
  }

  // The note as one string, with "\n" line breaks.
  readText() {
    const whole = this.getText() ?? '';
    return whole.includes('\r') ? whole.replace(/\r\n|\r/g, '\n') : whole;
  }

  // While the preview is hidden, its blocks follow the editor's document when the page is idle
  // (cut into pieces, not rendered), so that showing it starts with the rendering. The first
  // reading of a long note takes tens of milliseconds in one go: it waits for a quiet moment
  // (see quiet_idle.js), not to fall between keystrokes.
  followLater() {
    const win = this.element.ownerDocument?.defaultView;
    if (!this.getDoc || this.idle || typeof win?.requestIdleCallback !== 'function') return;
    this.quiet ??= quietIdle(win);
    this.idleIsTimer = false;
    this.idle = win.requestIdleCallback((deadline) => {
      this.idle = 0;
      const doc = this.getDoc();
      if (!doc || !this.isHidden() || this.composing) return;
      if (this.blocks.followIsLong(doc) && !this.quiet.isQuiet(deadline)) {
        this.idle = win.setTimeout(() => {
          this.idle = 0;
          this.idleIsTimer = false;
          this.followLater();
        }, FOLLOW_RETRY_MS);
        this.idleIsTimer = true;
        return;
      }
      try {
        this.blocks.follow(null, doc, () => this.readText());
      } catch (err) {
        // The next render reads the note afresh.
        console.error('preview follow failed:', err);
        this.blocks.reset();
      }
    });
  }

  cancelFollow() {
    if (!this.idle) return;
    const win = this.element.ownerDocument?.defaultView;
    if (this.idleIsTimer) win?.clearTimeout?.(this.idle);
    else win?.cancelIdleCallback?.(this.idle);
    this.idle = 0;
    this.idleIsTimer = false;
  }

  // The source range of the block that holds source offset `offset` (null without blocks).
  blockSpanAt(offset) {
    return this.blocks.spanAt(offset);
  }

  // The preview's nodes of the block that holds source offset `offset` (null when not drawn).
  blockNodesAt(offset) {
    return this.blocks.nodesAt(offset);
  }

  // Settles once the preview shows the whole note of its latest render, however many renders
  // follow one another meanwhile.
  async settled() {
    for (;;) {
      const current = this.rendered;
      await current;
      if (current === this.rendered) return;
    }
  }

  // Marks the element while it shows nothing (the style sheet shows a hint then).
  markEmpty() {
    this.element.toggleAttribute('data-empty', !this.element.hasChildNodes());
  }

  // Draws the diagrams not drawn yet, after those of the slice before.
  drawDiagramsLater(theme) {
    const el = this.element;
    this.diagrams = this.diagrams
      .then(() => this.drawDiagrams(el, theme))
      .catch((err) => console.error('diagram drawing failed:', err));
  }

  // Follows the view mode: a preview hidden part-way through putting a note in stops there (the
  // rest waits), and a preview left stale while it was hidden renders once it shows again.
  followMode() {
    if (this.isHidden()) {
      if (this.blocks.cancel()) {
        this.stale = true;
        this.superseded?.();
      }
      return;
    }
    if (this.stale) this.renderNow();
  }

  startComposition() {
    this.composing = true;
    clearTimeout(this.timer);
    this.timer = null;
  }

  endComposition() {
    this.composing = false;
    this.schedule();
  }

  // Follows the input method's composition events on `target` (the editor's content element).
  // `onEnd` runs after each composition (typewriter centring). Answers a function that stops it.
  listenForComposition(target, onEnd = null) {
    const start = () => this.startComposition();
    const end = () => {
      this.endComposition();
      onEnd?.();
    };
    target.addEventListener('compositionstart', start);
    target.addEventListener('compositionend', end);
    return () => {
      target.removeEventListener('compositionstart', start);
      target.removeEventListener('compositionend', end);
    };
  }

  destroy() {
    clearTimeout(this.timer);
    this.cancelFollow();
    this.detachMedia();
    this.stopWatchingMode();
    this.blocks.destroy();
  }
}
