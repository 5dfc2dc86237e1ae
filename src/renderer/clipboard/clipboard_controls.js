// The clipboard panel's controls around the list: history and trash tabs, the search box, the
// clear and empty buttons, the bulk bar and the pause switch. The pause switch is kept in the
// settings record under `clipboardPaused`.
import { clearQuestion } from './clipboard_text.js';

export const SEARCH_DELAY_MS = 150;

// deps: panel (ClipboardPanel), confirm(msg) -> Promise<bool>, flash(msg), getSettings(),
// persist().
export function wireClipboardControls(doc, deps) {
  const { panel, confirm, flash, getSettings, persist } = deps;
  const $ = (id) => doc.getElementById(id);
  const bulk = $('clip-bulk');
  const showSelection = (n) => {
    bulk.hidden = n === 0;
    $('clip-sel-count').textContent = `已选 ${n} 条`;
  };
  panel.hooks.onSelection = showSelection;

  for (const b of doc.querySelectorAll('.cb-tab')) {
    b.addEventListener('click', () => {
      for (const other of doc.querySelectorAll('.cb-tab')) other.classList.toggle('active', other === b);
      panel.setTab(b.dataset.cbtab);
      bulk.hidden = true;
    });
  }

  // Text still being composed in an input method is not searched for; its end is.
  let searchTimer = null;
  const search = $('clip-search');
  const scheduleSearch = () => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(() => panel.setQuery(search.value), SEARCH_DELAY_MS);
  };
  search.addEventListener('input', (e) => {
    if (!e.isComposing) scheduleSearch();
  });
  search.addEventListener('compositionend', scheduleSearch);

  $('btn-clip-clear').addEventListener('click', async () => {
    if (panel.store.items.length === 0) return;
    if (!(await confirm(clearQuestion(panel.store.clearLoss())))) return;
    panel.clearHistory();
    flash('已移入回收站');
  });

  $('btn-clip-empty').addEventListener('click', async () => {
    if (panel.store.trash.length === 0) return;
    if (!(await confirm('彻底清空回收站？此操作不可恢复。'))) return;
    panel.emptyTrash();
    flash('回收站已清空');
  });

  // In the history the selected entries go to the trash; in the trash they are deleted for good,
  // after a question.
  $('btn-clip-del-sel').addEventListener('click', async () => {
    const ids = [...panel.selected];
    if (ids.length === 0) return;
    if (panel.tab === 'trash') {
      if (!(await confirm(`彻底删除选中的 ${ids.length} 条？此操作不可恢复。`))) return;
      panel.purgeMany(ids);
    } else {
      panel.removeMany(ids);
    }
    bulk.hidden = true;
    flash(`已删除 ${ids.length} 条`);
  });

  $('btn-clip-sel-clear').addEventListener('click', () => {
    panel.clearSelection();
    panel.render();
    bulk.hidden = true;
  });

  const pause = $('clip-pause');
  pause.addEventListener('change', () => {
    getSettings().clipboardPaused = pause.checked;
    persist();
    panel.setPaused(pause.checked);
  });
}
