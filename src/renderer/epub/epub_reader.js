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
import { baseName, failureText } from '../common/status_text.js';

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
    try {
      book = await parseBook(await read());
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
    const tab = this.d.docs.newTab('', baseName(path), path, false, { epub: book, epubIndex: 0 });
    await this.lastRender;
    this.d.flash(`已打开：${book.title}（${book.chapters.length} 章）`);
    return tab;
  }

  // ---- tabs and view mode -------------------------------------------------------------------

  // Called by the workspace whenever a tab is activated, before its preview render.
  onTabActivated(tab) {
    const { modes } = this.d;
    if (tab?.epub) {
      if (this.rememberedMode === null) {
        this.rememberedMode = document.body.getAttribute('data-mode') || this.d.getSettings().mode || 'split';
      }
      modes.setModeDom('preview');
      return;
    }
    if (this.rememberedMode !== null) {
      modes.setModeDom(this.rememberedMode);
      this.rememberedMode = null;
    }
    // The outline panel rebuilds itself for the note; the stand-in only has to forget the book.
    if (this.outline() === this.fallbackOutline) this.fallbackOutline.clear();
  }

  // The preview's render hook: renders the chapter and answers true for a book tab.
  renderIfBook() {
    const tab = this.activeBook();
    if (!tab) return false;
    this.lastRender = this.renderChapter(tab);
    return true;
  }

  // ---- chapters -----------------------------------------------------------------------------

  // Renders the tab's current chapter into the preview. Answers whether it painted: a render
  // overtaken by a newer one, or by a switch to another tab, paints nothing.
  async renderChapter(tab, fragment = '') {
    const seq = ++this.renderSeq;
    const book = tab.epub;
    const index = tab.epubIndex;
    const el = this.preview;
    el.className = 'markdown-body epub-content';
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
    const parts = [this.header(book, index)];
    if (result.css) {
      const style = document.createElement('style');
      style.textContent = result.css;
      parts.push(style);
    }
    parts.push(result.fragment, this.navBar(book, index));
    el.replaceChildren(...parts);
    el.scrollTop = 0;
    if (this.pane) this.pane.scrollTop = 0;
    if (fragment) this.scrollToAnchor(fragment);
    this.renderContents(tab);
    return true;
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
    target?.scrollIntoView({ block: 'start' });
  }

  // Goes to chapter `index` of the active book (clamped), optionally to the anchor `fragment`
  // inside it. Answers the render's outcome; false when the active tab is no book.
  goTo(index, fragment = '') {
    const tab = this.activeBook();
    if (!tab) return Promise.resolve(false);
    const n = tab.epub.chapters.length;
    tab.epubIndex = Math.max(0, Math.min(Number(index) || 0, n - 1));
    this.lastRender = this.renderChapter(tab, fragment);
    this.markActive(tab);
    return this.lastRender;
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
      if (fragment) this.scrollToAnchor(fragment);
      return;
    }
    const chapter = book.chapters[tab.epubIndex];
    const path = book.archive.find(dirOf(chapter.path), href);
    const index = path ? book.chapters.findIndex((c) => c.path === path) : -1;
    if (index < 0) return;
    if (index === tab.epubIndex && fragment) this.scrollToAnchor(fragment);
    else this.goTo(index, fragment);
  }

  onPreviewClick(event) {
    if (!this.isBookTab()) return;
    const target = event.target instanceof Element ? event.target : event.target?.parentElement;
    if (!target) return;
    const button = target.closest('button[data-epub]');
    if (button && this.preview.contains(button)) {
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
  }
}
