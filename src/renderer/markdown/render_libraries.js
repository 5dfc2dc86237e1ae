// highlight.js and KaTeX (with KaTeX's style sheet), loaded on first use: together they are more than half of the page's
// script, and the first frame (the editor, the tabs, an empty or plain preview) needs neither.
// The page asks for them once it has painted; a render that needs them before they are in waits
// for them (see needsRenderLibraries and the preview), and the renderer draws code without
// colours and formulas as their source text if it is ever asked without them.
//
// use:
//   import { renderLibraries, loadRenderLibraries } from './render_libraries.js';
//   renderLibraries()          // { hljs, katex } once loaded, else null
//   await loadRenderLibraries() // loads them (once; a failed load is tried again on the next call)

// KaTeX's style sheet (with its fonts), beside the page.
const KATEX_SHEET = 'katex.css';

// Adds the style sheet `href` to the page once; settles when it is in (or failed: formulas then
// show unstyled, which is no reason to hold the preview back). Without a page, nothing to do.
function loadSheet(href) {
  const doc = globalThis.document;
  if (!doc?.head) return Promise.resolve();
  return new Promise((resolve) => {
    const link = doc.createElement('link');
    link.rel = 'stylesheet';
    link.href = href;
    link.addEventListener('load', () => resolve(), { once: true });
    link.addEventListener('error', () => {
      console.error(`style sheet ${href} not loaded`);
      resolve();
    }, { once: true });
    doc.head.append(link);
  });
}

let loaded = null;
let loading = null;

export function renderLibraries() {
  return loaded;
}

export function loadRenderLibraries() {
  if (loaded) return Promise.resolve(loaded);
  loading ??= Promise.all([import('highlight.js'), import('katex'), loadSheet(KATEX_SHEET)]).then(
    ([highlight, math]) => {
      loaded = { hljs: highlight.default, katex: math.default };
      return loaded;
    },
    (err) => {
      loading = null;
      throw err;
    },
  );
  return loading;
}

// Whether a text may hold a fenced code block or a formula, the only things the libraries draw:
// a text without a backtick, a tilde, a dollar sign or a backslash renders the same without them.
const MAY_NEED = /[`~$\\]/;
export function needsRenderLibraries(text) {
  return !loaded && MAY_NEED.test(text);
}
