// Diagrams: the `mermaid-box` placeholders that renderMarkdown() leaves are drawn here, one after
// the other, with mermaid. mermaid is a separate asset of the page (mermaid.js, built from
// preview/mermaid_asset.js), loaded when the first diagram is drawn. A drawn diagram is kept by
// its source and theme, so a block rendered again draws its unchanged diagrams from the cache.
//
// app/app.js use (through markdown.js, which re-exports both):
//   await renderMermaid(previewElement, isDark() ? 'dark' : 'light')   after each preview render
//   await initMermaid(isDark() ? 'dark' : 'light')                       when the theme changes
import DOMPurify from 'dompurify';

const NOT_LOADED_TEXT = '（图表渲染需要 mermaid 库，未加载）';
const SYNTAX_ERROR_PREFIX = '图表语法错误：';

// The page's diagram asset, by a script element next to the page; it sets `scrivletMermaid`.
function loadAsset() {
  if (globalThis.scrivletMermaid) return Promise.resolve(globalThis.scrivletMermaid);
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'mermaid.js';
    script.onload = () => {
      if (globalThis.scrivletMermaid) resolve(globalThis.scrivletMermaid);
      else reject(new Error('mermaid.js did not define the library'));
    };
    script.onerror = () => {
      script.remove();
      reject(new Error('mermaid.js could not be loaded'));
    };
    document.head.append(script);
  });
}

const DRAWN_CACHE_LIMIT = 200;
const drawn = new Map(); // theme + source -> sanitised SVG markup

let loadModule = loadAsset;
let mermaid = null; // the loaded library
let loading = null; // the pending load
let currentTheme = null; // "dark" or "default" once initialised
let svgPurifier = null;

export function mermaidThemeFor(theme) {
  return theme === 'dark' ? 'dark' : 'default';
}

// Replaces the way mermaid is loaded (tests use it to simulate a missing library).
// Resets the diagram state.
export function setMermaidLoader(loader) {
  loadModule = loader;
  drawn.clear();
  mermaid = null;
  loading = null;
  currentTheme = null;
}

// Whether mermaid has been loaded already.
export function mermaidLoaded() {
  return mermaid !== null;
}

async function load() {
  if (mermaid) return mermaid;
  if (!loading) {
    loading = Promise.resolve()
      .then(() => loadModule())
      .then((lib) => {
        mermaid = lib;
        return lib;
      })
      .finally(() => {
        loading = null;
      });
  }
  return loading;
}

// Loads mermaid if needed and initialises it for `theme` ("dark" or anything else for light).
// Answers whether mermaid is ready.
export async function initMermaid(theme) {
  const wanted = mermaidThemeFor(theme);
  let lib;
  try {
    lib = await load();
    lib.initialize({ startOnLoad: false, theme: wanted, securityLevel: 'loose', fontFamily: 'inherit' });
  } catch (err) {
    console.error('mermaid unavailable:', err);
    currentTheme = null;
    return false;
  }
  currentTheme = wanted;
  return true;
}

// mermaid's "loose" level lets labels carry HTML; the drawn SVG is sanitised once more before it
// enters the page, so that no label can bring script or event handlers with it. Links in a
// diagram open in a new window, like every other link in the preview, never in the page itself.
function sanitizeSvg(svg, win) {
  if (!svgPurifier || svgPurifier.window !== win) {
    const purify = DOMPurify(win);
    purify.addHook('afterSanitizeAttributes', (node) => {
      if (node.nodeName.toLowerCase() === 'a') {
        node.setAttribute('target', '_blank');
        node.setAttribute('rel', 'noopener noreferrer');
      }
    });
    svgPurifier = { window: win, purify };
  }
  return svgPurifier.purify.sanitize(svg, {
    USE_PROFILES: { svg: true, svgFilters: true, html: true },
    ADD_TAGS: ['foreignObject', 'style'],
    HTML_INTEGRATION_POINTS: { foreignobject: true },
  });
}

// mermaid leaves its scratch element in the body when a diagram fails to parse.
function removeScratch(doc, id) {
  for (const el of [doc.getElementById(id), doc.getElementById('d' + id)]) el?.remove();
}

function errorText(err) {
  if (err && typeof err === 'object' && err.message) return err.message;
  return String(err);
}

// Draws every diagram placeholder inside `container` that has not been drawn yet.
export async function renderMermaid(container, theme) {
  const boxes = Array.from(container.querySelectorAll('.mermaid-box[data-mermaid]'));
  if (boxes.length === 0) return;
  if (!mermaid || currentTheme !== mermaidThemeFor(theme)) {
    const ready = await initMermaid(theme);
    if (!ready) {
      for (const box of boxes) {
        box.className = 'mermaid-box mermaid-err';
        box.textContent = NOT_LOADED_TEXT;
      }
      return;
    }
  }
  const doc = container.ownerDocument;
  const win = doc.defaultView;
  let counter = 0;
  for (const box of boxes) {
    if (box.getAttribute('data-rendered') === '1') continue;
    const id = `mmd-${Date.now()}-${counter++}`;
    try {
      const text = decodeURIComponent(box.getAttribute('data-mermaid'));
      const key = `${currentTheme}\n${text}`;
      let markup = drawn.get(key);
      if (markup === undefined) {
        const { svg } = await mermaid.render(id, text);
        markup = sanitizeSvg(svg, win);
        if (drawn.size >= DRAWN_CACHE_LIMIT) drawn.clear();
        drawn.set(key, markup);
      }
      box.innerHTML = markup;
    } catch (err) {
      removeScratch(doc, id);
      box.classList.add('mermaid-err');
      box.textContent = SYNTAX_ERROR_PREFIX + errorText(err);
    }
    box.setAttribute('data-rendered', '1');
  }
}
