// The floating folder picker opened by a note row's assign button in the file tree: every
// virtual folder, plus "未分类" to take the note out of all of them.
import { escapeHtml } from '../common/html_escape.js';

const NONE = '__none__';

export function pickerMarkup(flat, currentId) {
  const parts = [];
  if (!flat.length) {
    parts.push('<div class="vfold-picker-empty">暂无虚拟文件夹，请先在侧边栏「分类文件夹」点「新建」</div>');
  }
  const tag = '<span class="vfold-picker-cur">当前</span>';
  for (const f of flat) {
    const cur = f.id === currentId;
    parts.push(
      `<div class="vfold-picker-item${cur ? ' cur' : ''}" data-folder="${escapeHtml(f.id)}" style="padding-left:${12 + (f.depth - 1) * 14}px"><span class="vfold-picker-icon">${cur ? '📂' : '📁'}</span><span class="vfold-picker-name">${escapeHtml(f.name)}</span>${cur ? tag : ''}</div>`,
    );
  }
  const none = currentId == null;
  parts.push(
    `<div class="vfold-picker-item vfold-picker-none${none ? ' cur' : ''}" data-folder="${NONE}"><span class="vfold-picker-icon">🗂️</span><span class="vfold-picker-name">未分类（移出所有文件夹）</span>${none ? tag : ''}</div>`,
  );
  return parts.join('');
}

const MARGIN = 6;
const GAP = 4;

// Where the picker goes for a button at `button` (a rectangle): below it when it fits, else above
// it when that fits, else as low as the window allows; never past the window's edges.
export function pickerPlace(button, size, view) {
  let top = button.bottom + GAP;
  if (top + size.height > view.height - MARGIN) {
    const above = button.top - GAP - size.height;
    top = above >= MARGIN ? above : Math.max(MARGIN, view.height - MARGIN - size.height);
  }
  const left = Math.max(MARGIN, Math.min(button.left, view.width - MARGIN - size.width));
  return { top, left };
}

export class VFolderPicker {
  // treeEl: the file tree's element; store: VFolderStore; vfolders: VFolderTree (redrawn after a
  // change); flash(msg): the status bar's message.
  constructor(treeEl, store, vfolders, flash) {
    this.store = store;
    this.vfolders = vfolders;
    this.flash = flash;
    this.panel = null;
    // Capture phase: the click never reaches the row, so the note is not opened.
    treeEl.addEventListener(
      'click',
      (e) => {
        const button = e.target.closest('.tree-assign');
        if (!button) return;
        e.preventDefault();
        e.stopPropagation();
        const row = button.closest('.tree-row');
        if (row?.dataset.path) this.open(button, row.dataset.path);
      },
      true,
    );
    document.addEventListener('mousedown', (e) => {
      if (this.panel && !this.panel.contains(e.target)) this.close();
    });
    window.addEventListener('blur', () => this.close());
  }

  open(button, path) {
    this.close();
    const panel = document.createElement('div');
    panel.className = 'vfold-picker';
    panel.style.position = 'fixed';
    panel.style.visibility = 'hidden';
    panel.innerHTML = pickerMarkup(this.store.foldersFlat(), this.store.folderOfFile(path)?.id ?? null);
    panel.addEventListener('click', (e) => {
      const item = e.target.closest('.vfold-picker-item');
      if (!item) return;
      this.choose(path, item.dataset.folder);
    });
    document.body.appendChild(panel);
    // Placed once its size is known, so that it stays inside the window.
    const at = pickerPlace(
      button.getBoundingClientRect(),
      { width: panel.offsetWidth, height: panel.offsetHeight },
      { width: window.innerWidth, height: window.innerHeight },
    );
    panel.style.top = `${at.top}px`;
    panel.style.left = `${at.left}px`;
    panel.style.visibility = '';
    this.panel = panel;
  }

  choose(path, folderId) {
    if (folderId === NONE) {
      this.store.moveFileToFolder(path, null);
      this.flash('已移出分类（未分类）');
    } else {
      const folder = this.store.findFolder(folderId);
      this.store.moveFileToFolder(path, folderId);
      if (folder) this.flash(`已归入「${folder.name}」`);
    }
    this.vfolders.render();
    this.close();
  }

  close() {
    this.panel?.remove();
    this.panel = null;
  }
}
