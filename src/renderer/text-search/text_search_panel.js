// The files panel's full-text mode: the "全文" toggle beside the search box, the options (case,
// whole word, regular expression) and the results list. The host searches on its own threads and
// sends the matching notes in batches; only the latest search's batches and answer are shown.
// Clicking a matching line opens the note with the match selected.
import { LatestRequest } from '../common/latest_request.js';
import { fullTextEmpty, noteGroup, summaryText } from './text_search_view.js';
import { failureText } from '../common/status_text.js';
import { isComposingKey } from '../common/ime.js';

// Results are drawn a few notes per frame, so that typing and scrolling stay smooth while a
// large folder answers.
const FRAME_BUDGET_MS = 6;
// Lines drawn before the list waits for "显示更多结果"; a long list would only slow the page.
export const LINES_PER_PAGE = 300;

export class FullTextSearch {
  // els: { toggle, options, caseBox, wordBox, regexBox, results, tree, count };
  // deps: searchText(root, query, options, id) -> Promise<totals>, onTextSearch(handler),
  // rootPath() -> string|null, openAt(path, line, from, to), flashStatus(text),
  // onModeChange(active).
  constructor(els, deps) {
    this.els = els;
    this.d = deps;
    this.active = false;
    this.searches = new LatestRequest();
    this.tag = 0;
    this.query = '';
    this.notes = 0;
    this.lines = 0;
    this.totals = null;
    this.error = null;
    this.running = false;
    this.pending = [];
    this.frame = 0;
    this.drainWaiters = [];
    this.lineLimit = LINES_PER_PAGE;
    els.toggle.addEventListener('click', () => this.setActive(!this.active));
    for (const box of [els.caseBox, els.wordBox, els.regexBox]) {
      box.addEventListener('change', () => {
        if (this.active && this.query) this.search(this.query);
      });
    }
    els.results.addEventListener('click', (e) => this.onClick(e));
    els.results.addEventListener('keydown', (e) => {
      if (isComposingKey(e) || (e.key !== 'Enter' && e.key !== ' ')) return;
      if (!e.target.closest?.('.ft-line')) return;
      e.preventDefault();
      this.onClick(e);
    });
    deps.onTextSearch((payload) => this.onBatch(payload));
  }

  options() {
    return {
      case_sensitive: this.els.caseBox.checked,
      whole_word: this.els.wordBox.checked,
      regex: this.els.regexBox.checked,
    };
  }

  setActive(on) {
    this.active = !!on;
    this.els.toggle.setAttribute('aria-pressed', String(this.active));
    this.els.toggle.classList.toggle('active', this.active);
    this.els.options.hidden = !this.active;
    this.els.results.hidden = !this.active;
    this.els.tree.hidden = this.active;
    if (!this.active) this.stop();
    this.d.onModeChange?.(this.active);
  }

  // Stops the host's search, if any, and forgets its results.
  stop() {
    const id = this.searches.next();
    this.dropPending();
    this.query = '';
    this.running = false;
    this.els.results.innerHTML = '';
    this.writeCount('');
    if (this.tag) this.d.searchText('', '', {}, id).catch(() => {});
    this.tag = 0;
  }

  // Searches the notes folder for `text`; an empty text clears the results.
  async search(text) {
    const query = String(text ?? '');
    if (!query.trim()) {
      this.stop();
      return null;
    }
    const root = this.d.rootPath();
    const id = this.searches.next();
    this.tag = id;
    this.query = query;
    this.notes = 0;
    this.lines = 0;
    this.totals = null;
    this.error = null;
    this.lineLimit = LINES_PER_PAGE;
    this.dropPending();
    if (root == null) {
      this.els.results.innerHTML = fullTextEmpty.noRoot();
      this.writeCount('');
      return null;
    }
    this.running = true;
    this.els.results.innerHTML = '<div class="ft-summary dim">搜索中…</div><div class="ft-list"></div>';
    this.writeCount('…');
    let totals;
    try {
      totals = await this.d.searchText(root, query, this.options(), id);
    } catch (e) {
      if (!this.searches.isLatest(id)) return null;
      this.running = false;
      this.error = failureText(e);
      this.els.results.innerHTML = fullTextEmpty.failed(this.error);
      this.writeCount('');
      this.d.flashStatus(`搜索失败：${this.error}`);
      return null;
    }
    if (!this.searches.isLatest(id)) return null;
    this.running = false;
    this.totals = totals;
    this.showSummary();
    return totals;
  }

  onBatch(payload) {
    if (!payload || payload.id !== this.tag || !this.searches.isLatest(payload.id)) return;
    const notes = Array.isArray(payload.notes) ? payload.notes : [];
    if (notes.length === 0) return;
    this.pending.push(...notes);
    if (this.frame) return;
    if (this.hasRoom()) this.frame = requestAnimationFrame(() => this.drawPending());
    else this.showMoreButton();
  }

  // Draws queued notes until this frame's budget is spent (the rest wait for the next frame), or
  // until the list holds its allowance of lines (the rest wait for "显示更多结果").
  drawPending() {
    this.frame = 0;
    const list = this.els.results.querySelector('.ft-list');
    if (!list) {
      this.dropPending();
      return;
    }
    const root = this.d.rootPath();
    const start = performance.now();
    while (this.hasRoom() && performance.now() - start < FRAME_BUDGET_MS) {
      const notes = this.pending.splice(0, 5);
      list.insertAdjacentHTML('beforeend', notes.map((n) => noteGroup(n, root)).join(''));
      this.notes += notes.length;
      for (const n of notes) this.lines += Array.isArray(n.lines) ? n.lines.length : 0;
    }
    if (this.running) this.writeCount(String(this.notes));
    this.showMoreButton();
    if (this.hasRoom()) this.frame = requestAnimationFrame(() => this.drawPending());
    else this.settleWaiters();
  }

  hasRoom() {
    return this.pending.length > 0 && this.lines < this.lineLimit;
  }

  showMoreButton() {
    let more = this.els.results.querySelector('.ft-more-results');
    if (this.pending.length === 0 || this.hasRoom()) {
      more?.remove();
      return;
    }
    if (!more) {
      more = document.createElement('button');
      more.type = 'button';
      more.className = 'sb-btn-mini ft-more-results';
      more.textContent = '显示更多结果';
      more.addEventListener('click', () => {
        this.lineLimit = this.lines + LINES_PER_PAGE;
        more.remove();
        this.drawPending();
      });
    }
    this.els.results.append(more);
  }

  dropPending() {
    this.pending = [];
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
    this.settleWaiters();
  }

  settleWaiters() {
    for (const resolve of this.drainWaiters.splice(0)) resolve();
  }

  // Resolves once every note received so far is drawn.
  drawn() {
    if (!this.hasRoom()) return Promise.resolve();
    return new Promise((resolve) => this.drainWaiters.push(resolve));
  }

  showSummary() {
    const t = this.totals || {};
    const summary = this.els.results.querySelector('.ft-summary');
    if (Number(t.notes_matched) > 0 || this.notes > 0) {
      if (summary) summary.textContent = summaryText(t);
      this.writeCount(`${t.matches} 处`);
      return;
    }
    const skipped = Number(t.skipped_not_utf8) > 0 ? `<div class="ft-summary dim">${summaryText(t).replace(/^无结果，/, '')}</div>` : '';
    this.els.results.innerHTML = fullTextEmpty.noMatch(this.query) + skipped;
    this.writeCount('无结果');
  }

  writeCount(text) {
    if (this.els.count) this.els.count.textContent = text;
  }

  onClick(e) {
    const row = e.target.closest('.ft-line');
    if (!row || !this.els.results.contains(row)) return;
    for (const r of this.els.results.querySelectorAll('.ft-line.current')) r.classList.remove('current');
    row.classList.add('current');
    this.d.openAt(row.dataset.path, Number(row.dataset.line), Number(row.dataset.from), Number(row.dataset.to));
  }

  // What the results show, for checks. The totals are given once every note received is drawn,
  // so a caller that waits for them sees the whole list, not a frame of it.
  state() {
    const settled = !this.running && !this.hasRoom();
    const notes = [...this.els.results.querySelectorAll('.ft-note')].map((n) => ({
      path: n.dataset.path,
      lines: [...n.querySelectorAll('.ft-line')].map((l) => ({
        line: Number(l.dataset.line),
        text: l.querySelector('.ft-line-text').textContent,
        marked: [...l.querySelectorAll('mark')].map((m) => m.textContent),
      })),
    }));
    return {
      active: this.active,
      running: this.running,
      query: this.query,
      settled,
      totals: settled ? this.totals : null,
      error: this.error,
      summary: this.els.results.querySelector('.ft-summary')?.textContent ?? '',
      empty: this.els.results.querySelector('.tree-empty')?.textContent ?? '',
      count: this.els.count?.textContent ?? '',
      notes,
    };
  }
}
