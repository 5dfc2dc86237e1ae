// Markdown to safe HTML for the preview, the print sheet and the HTML export.
//
// app.js use:
//   import { renderMarkdown, renderMermaid, initMermaid } from './markdown.js';
//   const html = renderMarkdown(text);      // synchronous; '' for an empty text
//   element.innerHTML = html;
//   if (html.includes('data-mermaid')) renderMermaid(element, dark ? 'dark' : 'light');
// The Preview class (preview.js) does exactly this for the preview; export and printing only need
// renderMarkdown. createMarkdownRenderer(window) builds an independent renderer on another DOM
// window (node tests pass jsdom's).
//
// Pipeline: marked (GFM, line breaks, four extensions, footnotes, replaced code renderer) ->
// DOMPurify -> formulas put back -> media frames. KaTeX output is put in after sanitising so that
// its markup is never altered; the parser only emits a key for each formula. The keys carry a
// random part drawn for each render, so no text that a note holds (not even a key it copied from
// an earlier render) can be taken for one.
import { Lexer, Marked } from 'marked';
import markedFootnote from 'marked-footnote';
import hljs from 'highlight.js';
import katex from 'katex';
import DOMPurify from 'dompurify';
import { blockPieces, codeRenderer, escapeHtml, markdownExtensions } from './markdown_syntax.js';
import { wrapMedia } from './markdown_media.js';
import { parkLocalImageSource } from './preview/local_image_paths.js';

export { renderMermaid, initMermaid } from './markdown_mermaid.js';

const KATEX_OPTIONS = {
  throwOnError: false,
  errorColor: '#dc2626',
  strict: false,
  trust: false,
  output: 'htmlAndMathml',
};

const SANITIZE_OPTIONS = {
  ADD_DATA_URI_TAGS: ['img', 'audio', 'video', 'source'],
  ADD_TAGS: ['video', 'audio', 'source', 'mark', 'u'],
  ADD_ATTR: ['controls', 'src', 'data-mermaid', 'data-rendered'],
  // A form in a note would submit by navigating the whole page away from the editor.
  FORBID_TAGS: ['form'],
  RETURN_DOM_FRAGMENT: true,
};

const FORMULA_CACHE_LIMIT = 5000;

// Footnotes as on GitHub: references become numbered links to a list at the end of the note,
// each entry with a link back to where it is referenced. The preview follows these links inside
// its own pane (preview_links.js).
const FOOTNOTE_OPTIONS = {
  prefixId: 'fn-',
  description: '脚注',
  backRefLabel: '返回引用 {0}',
};

// A fresh random text for one render's formula keys.
function renderNonce() {
  const bytes = new Uint8Array(12);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The parser of the page's Markdown dialect. `sink(tex, display)` answers the text that stands
// for a formula in the parser's output.
export function markdownParser(sink) {
  const parser = new Marked({
    gfm: true,
    breaks: true,
    extensions: markdownExtensions(sink),
    renderer: { code: codeRenderer(hljs) },
  });
  parser.use(markedFootnote(FOOTNOTE_OPTIONS));
  return parser;
}

// The parser's tokens for `text` (any line-break convention), read piece by piece (see
// blockPieces) into one token list, so that reference definitions and the inline pass span the
// whole note as with a single read. The parser's token walkers (footnotes) run as well.
export function lexInPieces(parser, text) {
  const lexer = new Lexer(parser.defaults);
  for (const piece of blockPieces(String(text).replace(/\r\n|\r/g, '\n'))) {
    lexer.blockTokens(piece, lexer.tokens);
  }
  for (const { src, tokens } of lexer.inlineQueue) {
    lexer.state.inRawBlock = false;
    lexer.inlineTokens(src, tokens);
  }
  lexer.inlineQueue = [];
  if (parser.defaults.walkTokens) parser.walkTokens(lexer.tokens, parser.defaults.walkTokens);
  return lexer.tokens;
}

// Formula HTML by KaTeX, or the error span when KaTeX throws.
export function formulaHtml(tex, display) {
  try {
    return katex.renderToString(tex, { ...KATEX_OPTIONS, displayMode: display });
  } catch (err) {
    const message = err && err.message ? err.message : '公式语法错误';
    return `<span class="katex-error" title="${escapeHtml(message)}">${escapeHtml(tex)}</span>`;
  }
}

// Replaces this render's formula keys in text nodes by slot comments (which the sanitiser never
// lets through from the note itself), and keys inside attribute values (an image's alternative
// text, say) by the formula's source text.
function placeFormulaSlots(root, store, nonce) {
  const prefix = `%%KATEX_${nonce}_`;
  const keyPattern = new RegExp(`%%KATEX_${nonce}_(\\d+)%%`, 'g');
  const doc = root.ownerDocument;
  const walker = doc.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
  const texts = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.data.includes(prefix)) texts.push(node);
  }
  for (const node of texts) {
    const parts = node.data.split(keyPattern);
    const pieces = [];
    for (let i = 0; i < parts.length; i++) {
      if (i % 2 === 0) {
        if (parts[i]) pieces.push(doc.createTextNode(parts[i]));
      } else {
        pieces.push(doc.createComment(`KATEX_${nonce}_${parts[i]}`));
      }
    }
    node.replaceWith(...pieces);
  }
  for (const el of root.querySelectorAll('*')) {
    for (const attr of Array.from(el.attributes)) {
      if (!attr.value.includes(prefix)) continue;
      attr.value = attr.value.replace(keyPattern, (key, n) => store[Number(n)]?.tex ?? '');
    }
  }
}

// A renderer bound to one DOM window. Its formula store lives for one render.
export function createMarkdownRenderer(win) {
  if (!win || !win.document) throw new Error('renderMarkdown needs a DOM window');
  const purify = DOMPurify(win);
  // Every link opens in a new window without access to the page, except links within the note
  // (footnotes), which the preview follows in its own pane.
  purify.addHook('afterSanitizeAttributes', (node) => {
    if (node.nodeName === 'A' && !(node.getAttribute('href') || '').startsWith('#')) {
      node.setAttribute('target', '_blank');
      node.setAttribute('rel', 'noopener noreferrer');
    }
  });
  // Images beside the note are read through the host, never from the page protocol.
  purify.addHook('afterSanitizeAttributes', parkLocalImageSource);

  let store = [];
  let nonce = '';
  // The preview renders the whole note again after every pause in typing; formulas that did not
  // change are taken from this cache instead of being typeset again.
  const typeset = new Map();
  const sink = (tex, display) => {
    const key = `%%KATEX_${nonce}_${store.length}%%`;
    const cacheKey = (display ? 'D' : 'I') + tex;
    let html = typeset.get(cacheKey);
    if (html === undefined) {
      html = formulaHtml(tex, display);
      if (typeset.size >= FORMULA_CACHE_LIMIT) typeset.clear();
      typeset.set(cacheKey, html);
    }
    store.push({ tex, html });
    return key;
  };
  let parser = markdownParser(sink);

  const parse = (text) => {
    try {
      return parser.parser(lexInPieces(parser, text));
    } catch (err) {
      // An extension may keep state from one hook to the next; after a failure start afresh.
      parser = markdownParser(sink);
      throw err;
    }
  };

  return function renderMarkdown(md) {
    store = [];
    nonce = renderNonce();
    const text = md == null ? '' : String(md);
    if (text === '') return '';
    const fragment = purify.sanitize(parse(text), SANITIZE_OPTIONS);
    if (store.length > 0) placeFormulaSlots(fragment, store, nonce);
    wrapMedia(fragment);
    const holder = win.document.createElement('div');
    holder.append(fragment);
    let out = holder.innerHTML;
    if (store.length > 0) {
      const slot = new RegExp(`<!--KATEX_${nonce}_(\\d+)-->`, 'g');
      out = out.replace(slot, (whole, n) => store[Number(n)]?.html ?? '');
    }
    return out;
  };
}

let pageRenderer = null;

// Renders Markdown to sanitised HTML with the page's own window.
export function renderMarkdown(md) {
  if (!pageRenderer) pageRenderer = createMarkdownRenderer(globalThis.window);
  return pageRenderer(md);
}
