// The book reader of the page: opens books as read-only tabs, shows one chapter at a time in the
// preview with its header and previous/next bar, shows the contents in the outline list, and
// keeps links inside a chapter from ever navigating the page.
//
// app/app.js use (see epub_wiring.js):
//   const reader = new EpubReader({ docs, bridge, modes, getSettings, preview: $('preview'),
//     pane: $('preview-pane'), outlineList: $('outline-list'), outlineCount: $('outline-count'),
//     getOutline: () => panels.outline, flash, alert });
//   Preview's renderBook: () => reader.renderIfBook();  Documents' onActivate: (tab) => reader.onTabActivated(tab)
import { parseBook, activeTocIndex, chapterIndexForHref } from './epub_book.js';
import { renderChapter } from './epub_chapter.js';
import { ID_PREFIX } from './epub_chapter.js';
import { dirOf, fragmentOf, percentDecode } from './epub_paths.js';
import { ListOutline, showContents } from './epub_outline.js';
import { cutLineText } from './epub_limits.js';
import { loadRemoteImage } from './epub_remote.js';
import { PositionStore, bookKey, contentHash } from './epub_position.js';
import { fillInSlices } from './epub_fill.js';
import { BookSearch } from './epub_search_panel.js';
import { baseName, failureText } from '../common/status_text.js';

export const progressText = (book, index) => `第 ${index + 1} / ${book.chapters.length} 章`;

const isComposing = (e) => e.isComposing || e.keyCode === 229;

// Page turns are for key presses made while reading: with the focus on the page itself, in the
// chapter or the contents, or in the hidden editor of the book tab. Fields, lists and dialogs
// keep their arrow keys.
function readingTarget(target) {
  if (!(target instanceof Element)) return true;
  if (target === document.body || target === document.documentElement) return true;
  return !!target.closest('#preview-pane, #outline-list, #editor');
}

export class EpubReader {
  constructor(deps) {
    this.d = deps;
    this.preview = deps.preview;
    this.pane = deps.pane;
    this.fallbackOutline = new ListOutline(deps.outlineList);
    // The mode that showed before the first book tab was activated; null while none is kept.
    this.rememberedMode = null;
    // Every chapter render takes the next number; only the latest may paint.
    this.renderSeq = 0;
    this.lastRender = Promise.resolve(false);
    this.opening = new Map();
    this.positions = deps.positions ?? PositionStore.load();
    // What the preview shows now: { tab, index } once a chapter is whole on screen, else null.
    this.shown = null;
    this.saveTimer = null;
  }

  outline() {
    const panel = this.d.getOutline?.();
    return panel && typeof panel.highlight === 'function' ? panel : this.fallbackOutline;
  }

  activeBook() {
    const tab = this.d.docs.activeTab();
    return tab?.epub ? tab : null;
  }

  isBookTab() {
    return !!this.activeBook();
  }

  // ---- opening ----------------------------------------------------------------------------

  async openDialog() {
    let path;
    try {
      path = await this.d.bridge.pickEpub();
    } catch (e) {
      this.d.flash(`打开 EPUB 失败：${failureText(e)}`);
      return null;
    }
    return path ? this.openBook(path) : null;
  }

  async openBook(path) {
    const open = this.d.docs.tabs.find((t) => t.path === path);
    if (open) {
      this.d.docs.activateTab(open.id);
      return open;
    }
    return this.openFrom(path, () => this.d.bridge.readBinary(path));
  }

  // Reads and parses through `read`, then opens the book as a tab under `path`. A second request
  // for a path still being read joins the first.
  openFrom(path, read) {
    if (this.opening.has(path)) return this.opening.get(path);
    const job = this.openNow(path, read).finally(() => this.opening.delete(path));
    this.opening.set(path, job);
    return job;
  }

  async openNow(path, read) {
    this.d.flash('正在解析 EPUB…');
    let book;
    let key;
    try {
      const bytes = await read();
      book = await parseBook(bytes);
      key = bookKey(book, book.identifier ? '' : await contentHash(bytes));
    } catch (e) {
      this.d.flash('EPUB 打开失败');
      await this.d.alert(`打开 EPUB 失败：${failureText(e)}`);
      return null;
    }
    const raced = this.d.docs.tabs.find((t) => t.path === path);
    if (raced) {
      this.d.docs.activateTab(raced.id);
      return raced;
    }
    const left = this.positions.get(key);
    const index = left ? Math.min(left.chapter, book.chapters.length - 1) : 0;
    const tab = this.d.docs.newTab('', baseName(path), path, false, {
      epub: book,
      epubIndex: index,
      epubKey: key,
      epubHistory: [],
      // Where to put the reader when the chapter is first shown: how far down it, 0 to 1.
      epubRestore: left && left.chapter === index ? left.ratio : null,
      progress: progressText(book, index),
    });
    await this.lastRender;
    this.d.flash(`已打开：${book.title}（${book.chapters.length} 章）`);
    return tab;
  }

  // ---- tabs and view mode -------------------------------------------------------------------

  // Called by the workspace whenever a tab is activated, before its preview render.
  onTabActivated(tab) {
    const { modes } = this.d;
    // The book being left keeps the place the reader had in it.
    if (this.shown && this.shown.tab !== tab) {
      this.savePosition(this.shown.tab);
      this.shown = null;
    }
    if (tab?.epub) {
      if (this.rememberedMode === null) {
        this.rememberedMode = document.body.getAttribute('data-mode') || this.d.getSettings().mode || 'split';
      }
      modes.setModeDom('preview');
      return;
    }
    this.search?.close();
    this.preview.removeAttribute('aria-busy');
    if (this.rememberedMode !== null) {
      modes.setModeDom(this.rememberedMode);
      this.rememberedMode = null;
    }
    // The outline panel rebuilds itself for the note; the stand-in only has to forget the book.
    if (this.outline() === this.fallbackOutline) this.fallbackOutline.clear();
  }

  // The preview's render hook: renders the chapter and answers true for a book tab.
  // The chapter stays where the reader is when the same chapter is shown again (a theme change),
  // and a book just opened goes to where it was left.
  renderIfBook() {
    const tab = this.activeBook();
    if (!tab) return false;
    let at = null;
    if (tab.epubRestore != null) at = { ratio: tab.epubRestore };
    else if (this.shown?.tab === tab && this.shown.index === tab.epubIndex) at = { ratio: this.scrollRatio() };
    tab.epubRestore = null;
    this.lastRender = this.renderChapter(tab, { at });
    return true;
  }

  // ---- chapters -----------------------------------------------------------------------------

  // Renders the tab's current chapter into the preview: the reader's header, the chapter in its
  // own box (the only element the book's style sheets can reach), the cut line when the chapter
  // was too long, and the reader's bar. The chapter goes in a slice per frame, so the page keeps
  // answering while a long one is laid out. Then the reader is put at `fragment` (an anchor),
  // else at `at` ({ top } in pixels or { ratio } of the way down), else at the top. Answers
  // whether it painted: a render overtaken by a newer one, or by a switch to another tab,
  // paints nothing.
  async renderChapter(tab, { fragment = '', at = null } = {}) {
    const seq = ++this.renderSeq;
    const book = tab.epub;
    const index = tab.epubIndex;
    const el = this.preview;
    this.shown = null;
    el.removeAttribute('aria-busy');
    el.className = 'markdown-body epub-reading';
    el.replaceChildren(this.line('epub-loading', '正在加载章节…'));
    const current = () => seq === this.renderSeq && this.d.docs.activeTab() === tab && tab.epubIndex === index;
    let result;
    try {
      result = await renderChapter(book, index, { window });
    } catch (e) {
      if (!current()) return false;
      el.replaceChildren(this.line('epub-error', `章节加载失败：${failureText(e)}`));
      this.renderContents(tab);
      return true;
    }
    if (!current()) return false;
    const content = document.createElement('div');
    content.className = 'epub-content';
    if (result.css) {
      const style = document.createElement('style');
      style.textContent = result.css;
      content.append(style);
    }
    const parts = [this.header(book, index), content];
    if (result.cut) parts.push(this.line('epub-cut', cutLineText(result.cut.shown)));
    parts.push(this.navBar(book, index));
    el.replaceChildren(...parts);
    // Busy while the chapter is still going in.
    el.setAttribute('aria-busy', 'true');
    el.scrollTop = 0;
    if (this.pane) this.pane.scrollTop = 0;
    this.renderContents(tab);
    this.showProgress(tab);
    if (!(await fillInSlices(content, result.fragment, current))) return false;
    el.removeAttribute('aria-busy');
    if (fragment) this.scrollToAnchor(fragment);
    else if (at && this.pane) {
      const room = this.pane.scrollHeight - this.pane.clientHeight;
      this.pane.scrollTop = at.top ?? Math.round((at.ratio || 0) * room);
    }
    this.shown = { tab, index };
    this.savePosition(tab);
    return true;
  }

  // ---- reading position -------------------------------------------------------------------

  // How far down the chapter the reader is, 0 to 1.
  scrollRatio() {
    if (!this.pane) return 0;
    const room = this.pane.scrollHeight - this.pane.clientHeight;
    return room > 0 ? Math.min(1, Math.max(0, this.pane.scrollTop / room)) : 0;
  }

  savePosition(tab) {
    if (!tab.epubKey) return;
    this.positions.put(tab.epubKey, { chapter: tab.epubIndex, ratio: this.shown?.tab === tab ? this.scrollRatio() : 0 });
  }

  // Scrolling is saved once it settles, and only for a chapter that is whole on screen.
  onPaneScroll() {
    const tab = this.activeBook();
    if (!tab || this.shown?.tab !== tab) return;
    clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => {
      if (this.shown?.tab === tab && this.activeBook() === tab) this.savePosition(tab);
    }, 250);
  }

  // The tab shows where the reader is in the book.
  showProgress(tab) {
    const text = progressText(tab.epub, tab.epubIndex);
    if (tab.progress === text) return;
    tab.progress = text;
    this.d.docs.renderTabs?.();
  }

  line(cls, text) {
    const div = document.createElement('div');
    div.className = cls;
    div.textContent = text;
    return div;
  }

  header(book, index) {
    const head = document.createElement('div');
    head.className = 'epub-header';
    const title = document.createElement('span');
    title.className = 'epub-book';
    title.textContent = book.title;
    const pos = document.createElement('span');
    pos.className = 'epub-pos';
    pos.textContent = `${index + 1} / ${book.chapters.length}`;
    head.append(title, pos);
    return head;
  }

  navBar(book, index) {
    const bar = document.createElement('div');
    bar.className = 'epub-nav';
    const button = (dir, text, disabled) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'mini-btn';
      b.dataset.epub = dir;
      b.textContent = text;
      b.disabled = disabled;
      return b;
    };
    bar.append(button('prev', '← 上一章', index <= 0), button('next', '下一章 →', index >= book.chapters.length - 1));
    return bar;
  }

  // Scrolls the element the book calls `name` (its id or name, as prefixed by the sanitiser)
  // into view.
  scrollToAnchor(name) {
    const decoded = percentDecode(name);
    const sel = [name, decoded].map((n) => `[id="${CSS.escape(ID_PREFIX + n)}"], [name="${CSS.escape(ID_PREFIX + n)}"]`).join(', ');
    const target = this.preview.querySelector(sel);
    if (target) this.scrollTo(target, 'start');
  }

  // Scrolls the pane so that `el` is at its top (or centre).
  scrollTo(el, where) {
    if (!this.pane) return el.scrollIntoView({ block: where });
    const box = el.getBoundingClientRect();
    const pane = this.pane.getBoundingClientRect();
    const offset = where === 'center' ? (pane.height - box.height) / 2 : 0;
    this.pane.scrollTop += box.top - pane.top - offset;
  }

  // Goes to chapter `index` of the active book (clamped), optionally to the anchor `fragment`
  // inside it or to the place `at`. Answers the render's outcome; false when the active tab is
  // no book.
  goTo(index, fragment = '', at = null) {
    const tab = this.activeBook();
    if (!tab) return Promise.resolve(false);
    const n = tab.epub.chapters.length;
    tab.epubIndex = Math.max(0, Math.min(Number(index) || 0, n - 1));
    this.lastRender = this.renderChapter(tab, { fragment, at });
    this.markActive(tab);
    return this.lastRender;
  }

  // Remembers where the reader is before a jump (a link, a search hit), for Alt+Left.
  pushHistory(tab) {
    const top = this.shown?.tab === tab && this.pane ? this.pane.scrollTop : 0;
    tab.epubHistory.push({ index: tab.epubIndex, top });
    if (tab.epubHistory.length > 100) tab.epubHistory.shift();
  }

  // Back to where the reader was before the last jump. Answers false when there is none.
  back() {
    const tab = this.activeBook();
    const last = tab?.epubHistory?.pop();
    if (!last) return Promise.resolve(false);
    if (last.index === tab.epubIndex && this.shown?.tab === tab) {
      if (this.pane) this.pane.scrollTop = last.top;
      return Promise.resolve(true);
    }
    return this.goTo(last.index, '', { top: last.top });
  }

  step(delta) {
    const tab = this.activeBook();
    return tab ? this.goTo(tab.epubIndex + delta) : Promise.resolve(false);
  }

  prev() {
    return this.step(-1);
  }

  next() {
    return this.step(1);
  }

  // ---- search -------------------------------------------------------------------------------

  // Goes to the `n`th place (from 0) where `query` occurs in chapter `index`, marks it and
  // scrolls it into view; Alt+Left comes back.
  async jumpToHit(index, query, n) {
    const tab = this.activeBook();
    if (!tab) return false;
    this.pushHistory(tab);
    if (tab.epubIndex !== index || this.shown?.tab !== tab) {
      if (!(await this.goTo(index))) return false;
    }
    return this.markHit(query, n);
  }

  markHit(query, n) {
    const content = this.preview.querySelector(':scope > .epub-content');
    const q = String(query).toLowerCase();
    if (!content || !q) return false;
    for (const old of content.querySelectorAll('mark.epub-hit')) old.replaceWith(...old.childNodes);
    const walker = document.createTreeWalker(content, NodeFilter.SHOW_TEXT);
    let seen = 0;
    let first = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement?.closest('style')) continue;
      const low = node.data.toLowerCase();
      for (let at = low.indexOf(q); at >= 0; at = low.indexOf(q, at + q.length)) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + q.length);
        first ??= range;
        if (seen++ === n) return this.showRange(range);
      }
    }
    return first ? this.showRange(first) : false;
  }

  showRange(range) {
    const mark = document.createElement('mark');
    mark.className = 'epub-hit';
    range.surroundContents(mark);
    this.scrollTo(mark, 'center');
    return true;
  }

  // ---- contents -----------------------------------------------------------------------------

  renderContents(tab) {
    showContents({
      list: this.d.outlineList,
      count: this.d.outlineCount,
      outline: this.outline(),
      toc: tab.epub.toc,
      active: activeTocIndex(tab.epub, tab.epubIndex),
    });
  }

  markActive(tab) {
    this.outline().highlight(activeTocIndex(tab.epub, tab.epubIndex));
  }

  // ---- events -------------------------------------------------------------------------------

  // A link inside the chapter: an entry of the archive opens that chapter at its anchor, a web
  // address opens in the system browser, and nothing else does anything. The page itself never
  // navigates.
  followLink(link) {
    const tab = this.activeBook();
    if (!tab) return;
    const href = (link.getAttribute('href') ?? link.getAttributeNS('http://www.w3.org/1999/xlink', 'href') ?? '').trim();
    if (!href) return;
    if (/^https?:/i.test(href)) {
      Promise.resolve(this.d.bridge.openExternal(href)).catch((e) => this.d.flash(`打开链接失败：${failureText(e)}`));
      return;
    }
    if (/^[a-z][a-z0-9+.-]*:/i.test(href)) return;
    const book = tab.epub;
    const fragment = fragmentOf(href);
    if (href.startsWith('#')) {
      if (fragment) {
        this.pushHistory(tab);
        this.scrollToAnchor(fragment);
      }
      return;
    }
    const chapter = book.chapters[tab.epubIndex];
    const path = book.archive.find(dirOf(chapter.path), href);
    const index = path ? book.chapters.findIndex((c) => c.path === path) : -1;
    if (index < 0) return;
    this.pushHistory(tab);
    if (index === tab.epubIndex && fragment) this.scrollToAnchor(fragment);
    else this.goTo(index, fragment);
  }

  onPreviewClick(event) {
    if (!this.isBookTab()) return;
    const target = event.target instanceof Element ? event.target : event.target?.parentElement;
    if (!target) return;
    const placeholder = target.closest('button.epub-remote-image');
    if (placeholder && loadRemoteImage(placeholder)) return;
    const button = target.closest('button[data-epub]');
    // Only the reader's own bar, never a look-alike inside the chapter.
    if (button && this.preview.contains(button) && !button.closest('.epub-content')) {
      if (button.dataset.epub === 'prev') this.prev();
      else if (button.dataset.epub === 'next') this.next();
      return;
    }
    const link = target.closest('a');
    if (!link || !this.preview.contains(link)) return;
    event.preventDefault();
    if (event.type === 'click' && event.button === 0) this.followLink(link);
  }

  onContentsClick(event) {
    const tab = this.activeBook();
    if (!tab) return;
    const row = event.target instanceof Element ? event.target.closest('.ol-row') : null;
    // The outline's own listener would move the editor's cursor: the book's rows are ours.
    event.stopPropagation();
    if (!row) return;
    const entry = tab.epub.toc[Number(row.dataset.idx)];
    if (entry) this.goTo(chapterIndexForHref(tab.epub.chapters, entry.href));
  }

  onKey(event) {
    if (event.defaultPrevented || isComposing(event)) return;
    if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey && event.key === 'ArrowLeft') {
      if (!this.isBookTab() || !readingTarget(event.target)) return;
      event.preventDefault();
      this.back();
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return;
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    if (!this.isBookTab() || !readingTarget(event.target)) return;
    event.preventDefault();
    if (event.key === 'ArrowLeft') this.prev();
    else this.next();
  }

  attach() {
    const click = (e) => this.onPreviewClick(e);
    this.preview.addEventListener('click', click);
    this.preview.addEventListener('auxclick', click);
    this.d.outlineList.addEventListener('click', (e) => this.onContentsClick(e), true);
    window.addEventListener('keydown', (e) => this.onKey(e));
    // Ctrl+F in a book tab searches the book, before the hidden editor can take it.
    this.search = new BookSearch({ reader: this });
    window.addEventListener(
      'keydown',
      (e) => {
        if (isComposing(e) || !(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || e.key.toLowerCase() !== 'f') return;
        if (!this.isBookTab()) return;
        e.preventDefault();
        e.stopPropagation();
        this.search.open();
      },
      true,
    );
    this.pane?.addEventListener('scroll', () => this.onPaneScroll(), { passive: true });
    // A position not yet saved is saved when the page goes away.
    window.addEventListener('pagehide', () => {
      const tab = this.activeBook();
      if (tab && this.shown?.tab === tab) this.savePosition(tab);
    });
  }
}
