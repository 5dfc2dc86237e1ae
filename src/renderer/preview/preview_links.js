// Links within a rendered note (footnote references and their way back): a click scrolls the
// preview pane to the target inside the preview. The page itself never scrolls or navigates, and
// an element of the page outside the preview is never taken for the target.
//
// app/app.js use:
//   followNoteLinks(document.getElementById('preview'), document.getElementById('preview-pane'));

// The id a link within the note points to, or null for any other link.
export function noteLinkTarget(href) {
  if (typeof href !== 'string' || !href.startsWith('#') || href.length < 2) return null;
  return href.slice(1);
}

// The pane's scroll offset that brings an element whose top stands at `elementTop` (in window
// coordinates) to `margin` px below the pane's top.
export function offsetToShow(elementTop, paneTop, scrollTop, margin = 8) {
  return Math.max(0, scrollTop + elementTop - paneTop - margin);
}

// The element with `id` inside `root`, also when the link's address is percent-encoded and the
// id is not (or the reverse).
export function findInNote(root, id) {
  const byId = (name) => {
    for (const el of root.querySelectorAll('[id]')) if (el.id === name) return el;
    return null;
  };
  let found = byId(id);
  if (!found) {
    try {
      found = byId(decodeURIComponent(id));
    } catch {
      found = null;
    }
  }
  return found;
}

// Follows note links inside `preview` by scrolling `pane`; answers a function that stops it.
export function followNoteLinks(preview, pane) {
  const onClick = (event) => {
    if (event.button !== 0) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || !preview.contains(link)) return;
    const id = noteLinkTarget(link.getAttribute('href'));
    if (id === null) return;
    event.preventDefault();
    const target = findInNote(preview, id);
    if (!target) return;
    const top = offsetToShow(target.getBoundingClientRect().top, pane.getBoundingClientRect().top, pane.scrollTop);
    pane.scrollTop = top;
  };
  preview.addEventListener('click', onClick);
  return () => preview.removeEventListener('click', onClick);
}
