// The page-wide link rule: a primary-button click, without Meta or Alt and not already cancelled
// by the page, on a link with an address whose target is "_blank" or with Ctrl or Shift held, is
// cancelled and the address opened by the desktop, when its scheme is http:, https:, mailto: or
// tel:. Links with any other scheme are left to the page.
(() => {
  const shell = window.scrivletShell;
  if (!shell) return;
  const openable = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  const linkOf = (event) => {
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (const node of path) {
      if (node instanceof Element && node.localName === 'a' && node.hasAttribute('href')) return node;
    }
    return null;
  };

  window.addEventListener('click', (event) => {
    if (event.button !== 0 || event.metaKey || event.altKey || event.defaultPrevented) return;
    const link = linkOf(event);
    const href = link && link.getAttribute('href');
    if (!href) return;
    if (link.getAttribute('target') !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch {
      return;
    }
    if (!openable.has(url.protocol)) return;
    event.preventDefault();
    shell.opener.openUrl(url.href).catch((e) => console.error('open link failed', e));
  });
})();
