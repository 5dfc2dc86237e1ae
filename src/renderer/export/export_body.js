// The body of an export or a printout: the active document rendered fresh from its current
// text (diagrams drawn, light), or a book's current chapter, sanitised and without the media
// frames' full-screen buttons, which only work inside the preview.
import DOMPurify from 'dompurify';

const purifiers = new WeakMap();

// Sanitising options for a body that leaves the page: HTML, SVG (diagrams) and MathML
// (formulas, including the annotation that carries their source) pass; scripts, handlers,
// forms and script links do not.
const EXPORT_SANITIZE = {
  USE_PROFILES: { html: true, svg: true, svgFilters: true, mathMl: true },
  ADD_TAGS: ['foreignObject', 'semantics', 'annotation', 'video', 'audio', 'source', 'mark', 'u'],
  ADD_ATTR: ['controls', 'target', 'encoding', 'xmlns'],
  ADD_DATA_URI_TAGS: ['img', 'audio', 'video', 'source'],
  HTML_INTEGRATION_POINTS: { foreignobject: true },
  FORBID_TAGS: ['form', 'script', 'iframe', 'object', 'embed', 'link', 'meta', 'base'],
  RETURN_DOM_FRAGMENT: true,
};

function purifierFor(win) {
  let purify = purifiers.get(win);
  if (!purify) {
    purify = DOMPurify(win);
    purify.addHook('afterSanitizeAttributes', (node) => {
      if (node.nodeName === 'A' && node.hasAttribute('href')) node.setAttribute('rel', 'noopener noreferrer');
    });
    purifiers.set(win, purify);
  }
  return purify;
}

// Sanitised body HTML without full-screen buttons. `win`: the DOM window to parse in.
export function cleanExportHtml(html, win) {
  const fragment = purifierFor(win).sanitize(String(html ?? ''), EXPORT_SANITIZE);
  for (const button of fragment.querySelectorAll('button.media-fs')) button.remove();
  const holder = win.document.createElement('div');
  holder.append(fragment);
  return holder.innerHTML;
}

// deps: renderMarkdown(text) -> html, renderMermaid(element, theme) -> Promise, win.
// Renders `text` and draws its diagrams in a detached element; answers the clean body HTML.
export async function freshBodyHtml(text, deps) {
  const { renderMarkdown, renderMermaid, win } = deps;
  const holder = win.document.createElement('div');
  holder.innerHTML = renderMarkdown(String(text ?? ''));
  if (holder.querySelector('.mermaid-box[data-mermaid]')) {
    try {
      await renderMermaid(holder, 'light');
    } catch (err) {
      console.error('diagram drawing failed:', err);
    }
  }
  return cleanExportHtml(holder.innerHTML, win);
}
