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
// Pipeline: marked (GFM, line breaks, four extensions, replaced code renderer) -> DOMPurify ->
// formulas put back -> media frames. KaTeX output is put in after sanitising so that its markup
// is never altered; the parser only emits a key "%%KATEX_n%%" for each formula.
import { Lexer, Marked } from 'marked';
import hljs from 'highlight.js';
import katex from 'katex';
import DOMPurify from 'dompurify';
import { blockPieces, codeRenderer, escapeHtml, markdownExtensions } from './markdown_syntax.js';
import { wrapMedia } from './markdown_media.js';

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

const KEY_PATTERN = /%%KATEX_(\d+)%%/g;
// Where a formula goes after sanitising: a comment, which the sanitiser never lets through from
// the text itself, so a written key cannot be confused with it.
const SLOT_PATTERN = /<!--KATEX_(\d+)-->/g;

// The parser's tokens for `text`, read piece by piece (see blockPieces) into one token list, so
// that reference definitions and the inline pass span the whole note as with a single read.
function lexInPieces(parser, text) {
  const lexer = new Lexer(parser.defaults);
  for (const piece of blockPieces(text.replace(/\r\n|\r/g, '\n'))) lexer.blockTokens(piece, lexer.tokens);
  for (const { src, tokens } of lexer.inlineQueue) {
    lexer.state.inRawBlock = false;
    lexer.inlineTokens(src, tokens);
  }
  lexer.inlineQueue = [];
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

// Replaces formula keys in text nodes by slot comments, and keys inside attribute values (an
// image's alternative text, say) by the formula's source text.
function placeFormulaSlots(root, store) {
  const doc = root.ownerDocument;
  const walker = doc.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
  const texts = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.data.includes('%%KATEX_')) texts.push(node);
  }
  for (const node of texts) {
    const parts = node.data.split(KEY_PATTERN);
    if (parts.length === 1) continue;
    const pieces = [];
    for (let i = 0; i < parts.length; i++) {
      if (i % 2 === 0) {
        if (parts[i]) pieces.push(doc.createTextNode(parts[i]));
      } else if (store[Number(parts[i])]) {
        pieces.push(doc.createComment(`KATEX_${parts[i]}`));
      } else {
        pieces.push(doc.createTextNode(`%%KATEX_${parts[i]}%%`));
      }
    }
    node.replaceWith(...pieces);
  }
  for (const el of root.querySelectorAll('*')) {
    for (const attr of Array.from(el.attributes)) {
      if (!attr.value.includes('%%KATEX_')) continue;
      attr.value = attr.value.replace(KEY_PATTERN, (key, n) => store[Number(n)]?.tex ?? key);
    }
  }
}

// A renderer bound to one DOM window. Its formula store lives for one render.
export function createMarkdownRenderer(win) {
  if (!win || !win.document) throw new Error('renderMarkdown needs a DOM window');
  const purify = DOMPurify(win);
  // Every link opens in a new window without access to the page.
  purify.addHook('afterSanitizeAttributes', (node) => {
    if (node.nodeName === 'A') {
      node.setAttribute('target', '_blank');
      node.setAttribute('rel', 'noopener noreferrer');
    }
  });

  let store = [];
  // The preview renders the whole note again after every pause in typing; formulas that did not
  // change are taken from this cache instead of being typeset again.
  const typeset = new Map();
  const sink = (tex, display) => {
    const key = `%%KATEX_${store.length}%%`;
    const cacheKey = (display ? 'D' : 'I') + tex;
    let html = typeset.get(cacheKey);
    if (html === undefined) {
      html = formulaHtml(tex, display);
      if (typeset.size >= FORMULA_CACHE_LIMIT) typeset.clear();
      typeset.set(cacheKey, html);
    }
    store.push({ key, tex, html });
    return key;
  };
  const parser = new Marked({
    gfm: true,
    breaks: true,
    extensions: markdownExtensions(sink),
    renderer: { code: codeRenderer(hljs) },
  });

  return function renderMarkdown(md) {
    store = [];
    const text = md == null ? '' : String(md);
    if (text === '') return '';
    const html = parser.parser(lexInPieces(parser, text));
    const fragment = purify.sanitize(html, SANITIZE_OPTIONS);
    if (store.length > 0) placeFormulaSlots(fragment, store);
    wrapMedia(fragment);
    const holder = win.document.createElement('div');
    holder.append(fragment);
    let out = holder.innerHTML;
    if (store.length > 0) out = out.replace(SLOT_PATTERN, (slot, n) => store[Number(n)].html);
    return out;
  };
}

let pageRenderer = null;

// Renders Markdown to sanitised HTML with the page's own window.
export function renderMarkdown(md) {
  if (!pageRenderer) pageRenderer = createMarkdownRenderer(globalThis.window);
  return pageRenderer(md);
}
