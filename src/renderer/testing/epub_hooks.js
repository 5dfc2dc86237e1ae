// The book members of the page's test object: `window.__test.epub`.
//
// app/app.js use: installEpubTestHooks(window.__test, reader);
import { base64ToBytes } from '../host/bridge.js';
import { activeTocIndex } from '../epub/epub_book.js';
import { chapterStem } from '../epub/epub_paths.js';

function summary(book) {
  return {
    title: book.title,
    author: book.author,
    chapters: book.chapters.length,
    toc: book.toc.length,
    tocLabels: book.toc.map((e) => e.label),
  };
}

export function installEpubTestHooks(target, reader, doc = document) {
  const preview = () => doc.getElementById('preview');
  const images = () => [...(preview()?.querySelectorAll('img, image') ?? [])];
  const srcOf = (el) => el.getAttribute('src') ?? el.getAttribute('href') ?? el.getAttribute('xlink:href') ?? '';

  const info = () => {
    const tab = reader.activeBook();
    if (!tab) return null;
    const book = tab.epub;
    const row = activeTocIndex(book, tab.epubIndex);
    const base = summary(book);
    return {
      ...base,
      tocLabels: base.tocLabels.slice(0, 10),
      index: tab.epubIndex,
      progress: tab.progress ?? '',
      chapterLabel: row >= 0 ? book.toc[row].label : chapterStem(book.chapters[tab.epubIndex].path),
    };
  };

  target.epub = {
    open: async (path) => ((await reader.openBook(String(path))) ? info() : null),
    async parseBase64(b64, name = 'test.epub') {
      const tab = await reader.openFrom(`/virtual/${name}`, async () => base64ToBytes(String(b64)));
      return tab?.epub ? summary(tab.epub) : null;
    },
    info,
    goto: (i) => reader.goTo(i),
    next: () => reader.next(),
    back: () => reader.back(),
    prev: () => reader.prev(),
    currentHtml: () => preview()?.innerHTML ?? '',
    currentImgs: () => images().length,
    dataUriImgs: () => images().filter((el) => srcOf(el).startsWith('data:')).length,
    isEpubTab: () => reader.isBookTab(),
  };
  return target;
}
