// The preview: renders the active document into the `preview` element, 90 ms after the last
// change (longer for a note whose render takes longer, see quietPeriod), never while an input
// method is composing.
//
// app.js use:
//   const preview = new Preview(document.getElementById('preview'), {
//     getText: () => activeTab()?.doc ?? '',
//     renderBook: () => activeTab()?.epub ? (renderChapter(), true) : false,  // optional
//     isDark: () => themes.isDark(),
//     getMode: () => settings.mode,
//     onRendered: () => outline.refresh(),                                     // optional
//     requestSync: () => scrollSync.request(),                                 // optional
//   });
//   preview.listenForComposition(view.contentDOM, () => { if (settings.typewriter) modes.centerCursor(); });
//   on every document change: preview.schedule();   tab switch, theme, start-up: preview.renderNow();
import { renderMarkdown as defaultRender, renderMermaid as defaultRenderMermaid } from './markdown.js';
import { attachMediaFullscreen } from './markdown_media.js';

export const PREVIEW_DELAY_MS = 90;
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

export class Preview {
  constructor(
    element,
    {
      getText,
      getMode = () => 'split',
      isDark = () => false,
      renderBook = null,
      onRendered = null,
      requestSync = null,
      render = defaultRender,
      renderMermaid = defaultRenderMermaid,
      delay = PREVIEW_DELAY_MS,
    },
  ) {
    if (!element) throw new Error('Preview needs its element');
    if (typeof getText !== 'function') throw new Error('Preview needs getText');
    this.element = element;
    this.getText = getText;
    this.getMode = getMode;
    this.isDark = isDark;
    this.renderBook = renderBook;
    this.onRendered = onRendered;
    this.requestSync = requestSync;
    this.render = render;
    this.drawDiagrams = renderMermaid;
    this.delay = delay;
    this.timer = null;
    this.lastCost = 0;
    this.composing = false;
    // Resolves when the diagrams of the latest render are drawn (tests and the theme switch wait).
    this.diagrams = Promise.resolve();
    this.detachMedia = attachMediaFullscreen(element);
  }

  // (Re)starts the preview timer; does nothing while composing.
  schedule() {
    if (this.composing) return;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.renderNow();
    }, quietPeriod(this.delay, this.lastCost));
  }

  // Renders at once. Answers whether the preview was rendered.
  renderNow() {
    if (this.composing) return false;
    clearTimeout(this.timer);
    this.timer = null;
    if (this.renderBook && this.renderBook()) return true;
    const started = performance.now();
    let html;
    try {
      html = this.render(this.getText() ?? '');
    } catch (err) {
      // The last good preview stays; the document itself is untouched.
      console.error('preview render failed:', err);
      return false;
    }
    const el = this.element;
    el.className = 'markdown-body';
    el.innerHTML = html;
    // The cost of this render includes laying it out, which happens before the next frame.
    const win = el.ownerDocument?.defaultView;
    const measure = () => {
      this.lastCost = performance.now() - started;
    };
    if (win?.requestAnimationFrame) win.requestAnimationFrame(measure);
    else setTimeout(measure, 0);
    if (html.includes('data-mermaid')) {
      this.diagrams = Promise.resolve()
        .then(() => this.drawDiagrams(el, this.isDark() ? 'dark' : 'light'))
        .catch((err) => console.error('diagram drawing failed:', err));
    } else {
      this.diagrams = Promise.resolve();
    }
    this.onRendered?.();
    if (this.getMode() === 'split') this.requestSync?.();
    return true;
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
    this.detachMedia();
  }
}
