// Markdown to safe HTML for the preview, the print sheet and the HTML export.
//
// app/app.js use:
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
import markedCjkFriendly from 'marked-cjk-friendly';
import { renderLibraries } from './render_libraries.js';
import DOMPurify from 'dompurify';
import { blockPieces, codeRenderer, escapeHtml, markdownExtensions, mayBeSetextHeading } from './markdown_syntax.js';
import { OPENERS_AT_LINE_END, countOf, hasOpener, inlineInSegments } from './markdown_inline_segments.js';
import { wrapMedia } from './markdown_media.js';
import { parkLocalImageSource } from './local_image_paths.js';
import { fallbackHtml, fallbackNodes, tooComplex, withinBudget } from './markdown_budget.js';

export { renderMermaid, initMermaid } from './markdown_mermaid.js';
export { loadRenderLibraries, needsRenderLibraries } from './render_libraries.js';

// highlight.js as the code renderer asks it, through the libraries loaded on first use: before
// they are in, no language is known and code is drawn without colours.
const HIGHLIGHTER = {
  getLanguage: (name) => renderLibraries()?.hljs.getLanguage(name),
  highlight: (source, options) => renderLibraries().hljs.highlight(source, options),
};

const KATEX_OPTIONS = {
  throwOnError: false,
  errorColor: '#dc2626',
  strict: false,
  trust: false,
  // Macros that call themselves (\def\a{\a\a}) stop after this many expansions with an error,
  // and no size may ask for a box wider than this many em.
  maxExpand: 1000,
  maxSize: 50,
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

const DIALECT = { gfm: true, breaks: true };

// Emphasis next to Chinese, Japanese and Korean text: a closing `**` after punctuation closes
// before a CJK character (`**“你好”**然后`), as the CJK-friendly reading of the emphasis rules
// has it. Every parser of the dialect, the trial lexer included, reads emphasis this way.
const CJK_EMPHASIS = markedCjkFriendly();

// The parser of the page's Markdown dialect. `sink(tex, display)` answers the text that stands
// for a formula in the parser's output.
export function markdownParser(sink) {
  const parser = new Marked(
    {
      ...DIALECT,
      extensions: markdownExtensions(sink),
      renderer: { code: codeRenderer(HIGHLIGHTER) },
      // (false: the parser's own reading; nothing: not a setext heading.)
      tokenizer: { lheading: (src) => (mayBeSetextHeading(src) ? false : undefined) },
    },
    CJK_EMPHASIS,
  );
  parser.use(markedFootnote(FOOTNOTE_OPTIONS));
  return parser;
}

// The options of a lexer that reads like the parser's but keeps no state between reads: the
// footnote extension counts every reference it reads, so a trial read must go without it (a
// footnote reference is then plain text, which keeps the trial on the safe side).
let trialOptions = null;
export function trialLexer(lexer) {
  trialOptions ??= new Marked({ ...DIALECT, extensions: markdownExtensions(() => '') }, CJK_EMPHASIS).defaults;
  const trial = new Lexer(trialOptions);
  trial.tokens.links = lexer.tokens.links;
  return trial;
}

const NO_LINKS = { tokens: { links: {} } };
// The latest answers: the editor's parser and the preview cut a paragraph at the same lines, so
// they ask about the same texts, and a read costs about a millisecond per 4 KB.
const closedAnswers = new Map();
const CLOSED_ANSWERS = 2048;

// Whether the inline text `text` (a paragraph's start, say) leaves nothing open for the text
// after it (see markdown_inline_segments.js): text with no opener does not; other text is read by
// a lexer that keeps no state and knows no reference definitions (a note with some is read
// whole). Raw HTML counts as closed when its elements are: the HTML parser would otherwise take
// the text after it in.
export function inlineClosed(text) {
  if (!hasOpener(text, OPENERS_AT_LINE_END)) return true;
  // A text the parser cannot read within bounds is taken as open: that only keeps it whole.
  if (tooComplex(text)) return false;
  // The parser hides code spans from its search for emphasis by pairing backticks from the
  // paragraph's start, whatever tokens they fall in: an odd count would pair across the cut.
  if (countOf(text, '`') % 2 === 1) return false;
  let answer = closedAnswers.get(text);
  if (answer === undefined) {
    try {
      const probe = trialLexer(NO_LINKS);
      const tokens = [];
      inlineInSegments(probe, text, tokens, () => probe);
      // Raw HTML leaves nothing open once its elements are closed.
      const open = (token) => (token.type === 'text' || token.type === 'escape') && hasOpener(token.raw, OPENERS_AT_LINE_END);
      answer = !tokens.some(open) && !leavesElementOpen(tokens);
    } catch (err) {
      console.error('inline text not read:', err);
      answer = false;
    }
    if (closedAnswers.size >= CLOSED_ANSWERS) closedAnswers.delete(closedAnswers.keys().next().value);
    closedAnswers.set(text, answer);
  }
  return answer;
}

// The parser's tokens for `text` (any line-break convention), read piece by piece (see
// blockPieces) into one token list, so that reference definitions and the inline pass span the
// whole note as with a single read; a long paragraph's inline pass goes by segments (see
// markdown_inline_segments.js). The parser's token walkers (footnotes) run as well.
export function lexInPieces(parser, text) {
  const lexer = new Lexer(parser.defaults);
  for (const piece of blockPieces(String(text).replace(/\r\n|\r/g, '\n'))) {
    lexer.blockTokens(piece, lexer.tokens);
  }
  let trial = null;
  for (const { src, tokens } of lexer.inlineQueue) {
    lexer.state.inRawBlock = false;
    inlineInSegments(lexer, src, tokens, () => (trial ??= trialLexer(lexer)));
  }
  lexer.inlineQueue = [];
  if (parser.defaults.walkTokens) parser.walkTokens(lexer.tokens, parser.defaults.walkTokens);
  return lexer.tokens;
}

// Formula HTML by KaTeX, or the error span when KaTeX throws; the source text, marked as waiting,
// when KaTeX is not loaded yet.
export function formulaHtml(tex, display) {
  const katex = renderLibraries()?.katex;
  if (!katex) return `<span class="katex-pending">${escapeHtml(tex)}</span>`;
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
  // One configuration for every call: a note is sanitised block by block, and reading the options
  // again for each block would cost more than many a block.
  purify.setConfig(SANITIZE_OPTIONS);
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
    // (Formulas drawn as source text while KaTeX is not loaded are kept apart.)
    const cacheKey = (renderLibraries() ? '' : 'P') + (display ? 'D' : 'I') + tex;
    let html = typeset.get(cacheKey);
    if (html === undefined) {
      html = formulaHtml(tex, display);
      if (typeset.size >= FORMULA_CACHE_LIMIT) typeset.clear();
      typeset.set(cacheKey, html);
    }
    store.push({ tex, html, cacheKey });
    return key;
  };
  // Formulas parsed into nodes, copied for each block that shows them.
  const formulaNodes = new Map();
  const formulaFragment = (entry) => {
    let nodes = formulaNodes.get(entry.cacheKey);
    if (nodes === undefined) {
      const template = win.document.createElement('template');
      template.innerHTML = entry.html;
      nodes = template.content;
      if (formulaNodes.size >= FORMULA_CACHE_LIMIT) formulaNodes.clear();
      formulaNodes.set(entry.cacheKey, nodes);
    }
    return nodes.cloneNode(true);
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

  function renderMarkdown(md) {
    store = [];
    nonce = renderNonce();
    const text = md == null ? '' : String(md);
    if (text === '') return '';
    let html;
    try {
      html = parse(withinBudget(text.replace(/\r\n|\r/g, '\n')).text);
    } catch (err) {
      console.error('note rendered as plain text:', err);
      html = fallbackHtml(text);
    }
    const fragment = purify.sanitize(html);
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
  }

  // One block of a note (a piece from blockPieces, or the whole note) rendered and sanitised
  // straight into nodes: { fragment, crossRefs, leaks }. `crossRefs` says the block defines
  // reference links or footnotes, which reach into other blocks; `leaks` says its raw HTML leaves
  // an element open, so that it would swallow the blocks after it. Either way the block cannot be
  // rendered apart from the rest of the note.
  // A block too complex for the parser, or one it fails on, is shown as plain text under a line
  // that says so; the other blocks render as ever.
  renderMarkdown.renderBlock = function renderBlock(md) {
    const text = md == null ? '' : String(md);
    try {
      const safe = withinBudget(text.replace(/\r\n|\r/g, '\n'));
      return safe.whole ? plainBlock(text) : renderBlockNow(safe.text);
    } catch (err) {
      console.error('block rendered as plain text:', err);
      return plainBlock(text);
    }
  };

  function plainBlock(text) {
    const fragment = win.document.createDocumentFragment();
    fragment.append(fallbackNodes(win.document, text));
    return { fragment, crossRefs: false, leaks: false };
  }

  function renderBlockNow(text) {
    store = [];
    nonce = renderNonce();
    const fragment = win.document.createDocumentFragment();
    if (text === '') return { fragment, crossRefs: false, leaks: false };
    let tokens;
    try {
      tokens = lexInPieces(parser, text);
    } catch (err) {
      parser = markdownParser(sink);
      throw err;
    }
    const crossRefs = Object.keys(tokens.links ?? {}).length > 0 || hasFootnotes(tokens);
    const leaks = leavesElementOpen(tokens);
    let html;
    try {
      html = parser.parser(tokens);
    } catch (err) {
      parser = markdownParser(sink);
      throw err;
    }
    let clean = purify.sanitize(html);
    if (store.length > 0) placeFormulaSlots(clean, store, nonce);
    wrapMedia(clean);
    if (clean.querySelector('.media-wrap')) {
      // A frame may now stand inside a paragraph, which the HTML parser never allows: read the
      // block once more as markup, as a full render's HTML is read where it is shown.
      const holder = win.document.createElement('template');
      const scratch = win.document.createElement('div');
      scratch.append(clean);
      holder.innerHTML = scratch.innerHTML;
      clean = holder.content;
    }
    if (store.length > 0) putFormulas(clean, store, nonce, win.document, formulaFragment);
    fragment.append(clean);
    return { fragment, crossRefs, leaks };
  }

  return renderMarkdown;
}

// Replaces the slot comments of this render's formulas under `root` by the formulas' nodes
// (`nodesOf(entry)` answers a fragment of them).
function putFormulas(root, store, nonce, doc, nodesOf) {
  const pattern = new RegExp(`^KATEX_${nonce}_(\\d+)$`);
  const walker = doc.createTreeWalker(root, 128 /* NodeFilter.SHOW_COMMENT */);
  const slots = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const m = pattern.exec(node.data);
    if (m) slots.push([node, Number(m[1])]);
  }
  for (const [node, n] of slots) {
    if (store[n]) node.replaceWith(nodesOf(store[n]));
    else node.remove();
  }
}

// Whether the parser found footnote definitions in `tokens` (the footnote list token it keeps).
function hasFootnotes(tokens) {
  return tokens.some((t) => t.type === 'footnotes' && (t.rawItems?.length > 0 || t.items?.length > 0));
}

const VOID_ELEMENTS = new Set([
  'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'keygen', 'link', 'meta', 'param',
  'source', 'track', 'wbr',
]);
const TAG = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)(?:[^>"']|"[^"]*"|'[^']*')*>/g;

// The raw HTML of a block's tokens, in order.
function* rawHtml(tokens) {
  for (const token of tokens) {
    if (token.type === 'html') yield token.raw ?? token.text ?? '';
    if (Array.isArray(token.tokens)) yield* rawHtml(token.tokens);
    if (Array.isArray(token.items)) yield* rawHtml(token.items);
    if (token.type === 'table') {
      for (const cell of token.header ?? []) yield* rawHtml(cell.tokens ?? []);
      for (const row of token.rows ?? []) for (const cell of row) yield* rawHtml(cell.tokens ?? []);
    }
  }
}

// Whether the raw HTML in `tokens` may leave the HTML parser inside an element, a comment or a
// raw-text element once the block's markup ends: every start tag must be closed in order.
// The test errs on the side of "leaks" (a self-closed start tag of an ordinary element counts as
// open, as the HTML parser takes it; a close tag out of order counts as a leak).
export function leavesElementOpen(tokens) {
  const open = [];
  for (const raw of rawHtml(tokens)) {
    if (/^\s*<!--/.test(raw) && !raw.includes('-->')) return true;
    if (/^\s*<[!?]/.test(raw) && !raw.includes('>')) return true;
    const withoutComments = raw.replace(/<!--[\s\S]*?-->/g, '');
    for (const m of withoutComments.matchAll(TAG)) {
      const [, closing, rawName] = m;
      const name = rawName.toLowerCase();
      if (closing) {
        if (open.pop() !== name) return true;
      } else if (!VOID_ELEMENTS.has(name)) {
        open.push(name);
      }
    }
    // A start tag cut off inside the raw text ("<div class=" without its ">") opens nothing the
    // scan can see; treat any stray "<" followed by a name as open.
    if (/<[a-zA-Z][^>]*$/.test(withoutComments)) return true;
  }
  return open.length > 0;
}

let pageRenderer = null;

// Renders Markdown to sanitised HTML with the page's own window.
export function renderMarkdown(md) {
  if (!pageRenderer) pageRenderer = createMarkdownRenderer(globalThis.window);
  return pageRenderer(md);
}

// Renders one block of a note into nodes with the page's own window (see renderBlock).
export function renderMarkdownBlock(md) {
  if (!pageRenderer) pageRenderer = createMarkdownRenderer(globalThis.window);
  return pageRenderer.renderBlock(md);
}
