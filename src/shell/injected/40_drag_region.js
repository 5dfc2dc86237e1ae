// Window drag regions: a primary-button press directly on an element marked with the attribute
// data-scrivlet-drag-region starts moving the window (presses on its children, such as buttons,
// do not). A double click is the page's to handle, so only the first press of a click starts a
// drag.
(() => {
  const shell = window.scrivletShell;
  if (!shell) return;
  window.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.detail > 1) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.hasAttribute('data-scrivlet-drag-region')) return;
    event.preventDefault();
    shell.window.startDragging().catch((e) => console.error('start_dragging failed', e));
  });
})();
