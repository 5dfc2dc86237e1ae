// Puts the book reader into the page: the reader itself, the "EPUB" button and the window-level
// actions that the keyboard map and the command palette call.
//
// app/app.js use:
//   const epub = createEpubReader({ docs: () => docs, outline: () => panels.outline, bridge, modes,
//     getSettings, flash: flashStatus });
//   preview: renderBook: () => epub.renderIfBook();   documents: onActivate: (tab) => epub.onTabActivated(tab)
//   wireEpub(epub, actions);   installEpubTestHooks(window.__test, epub);
import { EpubReader } from './epub_reader.js';

// `docs` and `outline` answer the workspace and the outline panel, which may be built later.
export function createEpubReader({ docs, outline, bridge, modes, getSettings, flash, doc = document }) {
  const $ = (id) => doc.getElementById(id);
  return new EpubReader({
    get docs() {
      return docs();
    },
    getOutline: outline,
    bridge,
    modes,
    getSettings,
    flash,
    alert: async (msg) => {
      await window.alert(msg);
    },
    preview: $('preview'),
    pane: $('preview-pane'),
    outlineList: $('outline-list'),
    outlineCount: $('outline-count'),
  });
}

export function wireEpub(reader, actions, doc = document) {
  reader.attach();
  doc.getElementById('btn-open-epub')?.addEventListener('click', () => reader.openDialog());
  actions.openEpub = () => reader.openDialog();
  actions.epubPrev = () => reader.prev();
  actions.epubNext = () => reader.next();
}

