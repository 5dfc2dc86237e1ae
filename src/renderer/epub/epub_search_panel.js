// The book search: a small panel over the preview that searches every chapter of the active
// book, lists the hits by chapter with the text around them, and jumps to a hit when it is
// clicked. Chapters are read one at a time with a pause between them, so a long book never holds
// the page; a newer search (or a closed panel) stops an older one.
//
//   const search = new BookSearch({ reader, doc: document });
//   search.open();   // Ctrl+F in a book tab
import { chapterPlainText, findHits, MAX_HITS } from './epub_search.js';
import { CHAPTER_LIMITS } from './epub_limits.js';
import { chapterStem } from './epub_paths.js';
import { activeTocIndex } from './epub_book.js';

const isComposing = (e) => e.isComposing || e.keyCode === 229;
const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

export class BookSearch {
  // reader: the EpubReader (activeBook(), jumpToHit(index, query, n)).
  constructor({ reader, doc = document }) {
    this.reader = reader;
    this.doc = doc;
    this.seq = 0;
    this.root = doc.createElement('div');
    this.root.className = 'epub-search';
    this.root.hidden = true;
    this.root.setAttribute('role', 'dialog');
    this.root.setAttribute('aria-label', '在书中搜索');
    this.input = doc.createElement('input');
    this.input.type = 'search';
    this.input.className = 'epub-search-input';
    this.input.placeholder = '在书中搜索…';
    this.status = doc.createElement('div');
    this.status.className = 'epub-search-status';
    this.list = doc.createElement('div');
    this.list.className = 'epub-search-results';
    this.root.append(this.input, this.status, this.list);
    doc.body.append(this.root);
    this.input.addEventListener('keydown', (e) => this.onKey(e));
    this.list.addEventListener('click', (e) => this.onResultClick(e));
    this.hits = [];
  }

  isOpen() {
    return !this.root.hidden;
  }

  open() {
    this.root.hidden = false;
    this.input.focus();
    this.input.select();
  }

  close() {
    this.seq++;
    this.root.hidden = true;
  }

  onKey(e) {
    if (isComposing(e)) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      this.close();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      this.run(this.input.value);
    }
  }

  // Searches every chapter of the active book for `query`. Answers the hits found, or null when
  // a newer search or a closed panel overtook this one.
  async run(query) {
    const seq = ++this.seq;
    const tab = this.reader.activeBook();
    this.list.replaceChildren();
    this.hits = [];
    const q = String(query ?? '').trim();
    if (!tab || !q) {
      this.status.textContent = '';
      return [];
    }
    const book = tab.epub;
    let total = 0;
    for (let i = 0; i < book.chapters.length && total < MAX_HITS; i++) {
      this.status.textContent = `正在搜索… ${i + 1} / ${book.chapters.length}`;
      let found = [];
      try {
        const { text } = await book.archive.textHead(book.chapters[i].path, CHAPTER_LIMITS.sourceBytes);
        found = findHits(chapterPlainText(text), q, { max: MAX_HITS - total });
      } catch {
        // A chapter that cannot be read has nothing to find.
      }
      if (seq !== this.seq || this.reader.activeBook() !== tab) return null;
      if (found.length) this.showChapter(book, i, found, q);
      total += found.length;
      await pause();
      if (seq !== this.seq) return null;
    }
    this.status.textContent = total ? `共 ${total} 处${total >= MAX_HITS ? '（只列出前 500 处）' : ''}` : '没有找到';
    return this.hits;
  }

  chapterLabel(book, index) {
    const row = activeTocIndex(book, index);
    const entry = row >= 0 ? book.toc[row] : null;
    return entry && entry.chapter === index ? entry.label : chapterStem(book.chapters[index].path);
  }

  showChapter(book, index, found, query) {
    const doc = this.doc;
    const group = doc.createElement('div');
    group.className = 'epub-search-group';
    const head = doc.createElement('div');
    head.className = 'epub-search-chapter';
    head.textContent = `${this.chapterLabel(book, index)}（${found.length}）`;
    group.append(head);
    for (const hit of found) {
      const row = doc.createElement('button');
      row.type = 'button';
      row.className = 'epub-search-hit';
      row.dataset.hit = String(this.hits.length);
      const mark = doc.createElement('mark');
      mark.textContent = hit.match;
      row.append(hit.before, mark, hit.after);
      group.append(row);
      this.hits.push({ chapter: index, n: hit.n, query });
    }
    this.list.append(group);
  }

  onResultClick(e) {
    const row = e.target instanceof Element ? e.target.closest('.epub-search-hit') : null;
    const hit = row ? this.hits[Number(row.dataset.hit)] : null;
    if (hit) this.reader.jumpToHit(hit.chapter, hit.query, hit.n);
  }
}
