// The virtual folders section of the files panel: the folder tree drawn into `vfold-tree`, the
// inline name input, deleting and removing, and the common end of both drop channels.
import { escapeHtml } from '../common/html_escape.js';
import { isComposingKey } from '../common/ime.js';
import { DRAG_PATH_TYPE } from '../files/file_tree.js';
import { MAX_DEPTH } from './vfolder_store.js';

export const DROP_REPEAT_MS = 500;
const BLUR_CANCEL_MS = 120;

export class VFolderTree {
  // store: VFolderStore; cb: { toast(msg), openFile(path, name), newFile(folderId),
  // confirm(message, title) -> Promise<bool> }.
  constructor(el, store, cb) {
    this.el = el;
    this.store = store;
    this.cb = cb;
    this.edit = null; // { parentId, depth } while the name input is open
    this.lastDrop = { path: null, at: 0 };
    el.addEventListener('click', (e) => this.onClick(e));
    el.addEventListener('keydown', (e) => this.onKey(e));
    el.addEventListener('focusout', (e) => this.onFocusOut(e));
    el.addEventListener('dragover', (e) => this.onDragOver(e));
    el.addEventListener('dragleave', (e) => this.onDragLeave(e));
    el.addEventListener('drop', (e) => this.onDrop(e));
  }

  // ---- drawing --------------------------------------------------------------------------------

  render() {
    const top = this.store.folders;
    if (!top.length && !this.edit) {
      this.el.innerHTML = '<div class="vfold-empty">暂无文件夹，点击上方「新建」创建</div>';
      return;
    }
    let html = top.map((f) => this.folderMarkup(f, 1)).join('');
    if (this.edit && this.edit.parentId == null) html += this.inputMarkup(1);
    this.el.innerHTML = html;
    const input = this.el.querySelector('.vfold-input');
    if (input) input.focus();
  }

  folderMarkup(folder, depth) {
    const id = escapeHtml(folder.id);
    const name = escapeHtml(folder.name);
    const ops = [
      depth < MAX_DEPTH ? '<button class="vfold-op vfold-new" type="button" title="新建子文件夹">＋</button>' : '',
      '<button class="vfold-op vfold-newfile" type="button" title="在此文件夹新建 md 文件">＋md</button>',
      '<button class="vfold-op vfold-del" type="button" title="删除文件夹">🗑</button>',
    ].join('');
    const children = folder.children.map((c) => this.folderMarkup(c, depth + 1)).join('');
    const files = folder.files.map((r) => this.fileMarkup(r, depth + 1)).join('');
    const input = this.edit && this.edit.parentId === folder.id ? this.inputMarkup(depth + 1) : '';
    return `<div class="vfold-node" data-id="${id}"><div class="vfold-row" data-id="${id}" data-depth="${depth}"><span class="vfold-caret">▼</span><span class="vfold-icon">📁</span><span class="vfold-name" title="${name}">${name}</span><span class="vfold-ops">${ops}</span></div><div class="vfold-children">${children}${files}${input}</div></div>`;
  }

  fileMarkup(ref, depth) {
    const path = escapeHtml(ref.path);
    return `<div class="vfold-row vfold-file" data-file-path="${path}" data-depth="${depth}" title="${path}"><span class="vfold-caret"></span><span class="vfold-icon">📝</span><span class="vfold-name">${escapeHtml(ref.name)}</span><span class="vfold-ops"><button class="vfold-op vfold-file-del" type="button" title="移出文件夹">✕</button></span></div>`;
  }

  inputMarkup(depth) {
    return `<div class="vfold-row vfold-edit" data-depth="${depth}"><span class="vfold-caret"></span><span class="vfold-icon">📁</span><input class="vfold-input" type="text" maxlength="40" placeholder="输入文件夹名称，回车确认，Esc 取消"><button class="vfold-ok" type="button" title="确认">✓</button><button class="vfold-cancel" type="button" title="取消">✕</button></div>`;
  }

  // ---- creating -------------------------------------------------------------------------------

  startEdit(parentId, depth) {
    if (!this.store.canAddChild(parentId)) return;
    this.edit = { parentId: parentId ?? null, depth };
    this.render();
  }

  cancelEdit() {
    this.edit = null;
    this.render();
  }

  confirmEdit() {
    const input = this.el.querySelector('.vfold-input');
    const name = input ? input.value.trim() : '';
    const parentId = this.edit?.parentId ?? null;
    this.edit = null;
    if (name && this.store.addFolder(parentId, name)) {
      this.render();
      this.cb.toast('已创建文件夹');
    } else {
      this.render();
    }
  }

  onKey(e) {
    if (!e.target.classList?.contains('vfold-input') || isComposingKey(e)) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      this.confirmEdit();
    } else if (e.key === 'Escape') {
      this.cancelEdit();
    }
  }

  onFocusOut(e) {
    if (!e.target.classList?.contains('vfold-input')) return;
    setTimeout(() => {
      if (!this.edit) return;
      if (this.el.contains(document.activeElement)) return;
      this.cancelEdit();
    }, BLUR_CANCEL_MS);
  }

  // ---- clicks ---------------------------------------------------------------------------------

  async onClick(e) {
    const t = e.target;
    if (t.closest('.vfold-ok')) return this.confirmEdit();
    if (t.closest('.vfold-cancel')) return this.cancelEdit();
    const row = t.closest('.vfold-row');
    if (!row || row.classList.contains('vfold-edit')) return;
    if (row.classList.contains('vfold-file')) {
      const path = row.dataset.filePath;
      if (t.closest('.vfold-file-del')) {
        const holder = row.closest('.vfold-node')?.dataset.id;
        if (this.store.removeFile(holder, path)) {
          this.render();
          this.cb.toast('已移出文件夹');
        }
        return;
      }
      this.cb.openFile(path, row.querySelector('.vfold-name')?.textContent ?? '');
      return;
    }
    const id = row.dataset.id;
    const folder = this.store.findFolder(id);
    if (!folder) return;
    if (t.closest('.vfold-new')) return this.startEdit(id, this.store.depthOf(id) + 1);
    if (t.closest('.vfold-newfile')) return this.cb.newFile(id);
    if (t.closest('.vfold-del')) {
      const ok = await this.cb.confirm(`删除文件夹「${folder.name}」及其全部子文件夹？\n（仅从软件中移除，不影响电脑文件）`, '删除文件夹');
      if (ok && this.store.removeFolder(id)) {
        this.render();
        this.cb.toast('已删除文件夹');
      }
      return;
    }
    // A click on the row itself folds its children away or back.
    const children = row.parentElement.querySelector(':scope > .vfold-children');
    if (!children) return;
    children.hidden = !children.hidden;
    row.querySelector('.vfold-caret').textContent = children.hidden ? '▶' : '▼';
  }

  // ---- dropping -------------------------------------------------------------------------------

  // A folder row that can take a drop: not a file row, not the input row.
  folderRowOf(node) {
    const row = node?.closest?.('.vfold-row');
    if (!row || !this.el.contains(row)) return null;
    if (row.classList.contains('vfold-file') || row.classList.contains('vfold-edit')) return null;
    return row;
  }

  clearDropMarks() {
    for (const r of this.el.querySelectorAll('.vfold-row.drag-over')) r.classList.remove('drag-over');
  }

  onDragOver(e) {
    const row = this.folderRowOf(e.target);
    if (!row || !window.__dragSrcPath) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    row.classList.add('drag-over');
  }

  onDragLeave(e) {
    const row = this.folderRowOf(e.target);
    if (row && !row.contains(e.relatedTarget)) row.classList.remove('drag-over');
  }

  onDrop(e) {
    const row = this.folderRowOf(e.target);
    if (!row) return;
    e.preventDefault();
    e.stopPropagation();
    const path = e.dataTransfer?.getData(DRAG_PATH_TYPE) || window.__dragSrcPath;
    if (!path) {
      row.classList.remove('drag-over');
      return;
    }
    this.assignDrop(path, row);
  }

  // The window shell's drag events (files from another program, and the page's own drags the
  // shell reports): the folder row under the pointer is the target.
  onShellDrag(event) {
    if (!event || event.type === 'enter') return;
    if (event.type === 'leave') return this.clearDropMarks();
    let row = null;
    if (event.position) {
      const ratio = window.devicePixelRatio || 1;
      row = this.folderRowOf(document.elementFromPoint(event.position.x / ratio, event.position.y / ratio));
    }
    this.clearDropMarks();
    if (event.type === 'over') {
      row?.classList.add('drag-over');
      return;
    }
    if (event.type !== 'drop') return;
    const path = window.__dragSrcPath || (event.paths || [])[0];
    if (row) this.assignDrop(path, row);
    window.__dragSrcPath = null;
  }

  assignDrop(path, row, now = Date.now()) {
    const id = row?.dataset?.id;
    if (!path || !id) return false;
    if (!this.store.isNote(path)) {
      this.cb.toast('仅支持 Markdown / 文本文件归入');
      return false;
    }
    // One drop can arrive through both channels.
    if (this.lastDrop.path === path && now - this.lastDrop.at < DROP_REPEAT_MS) return false;
    this.lastDrop = { path, at: now };
    const already = !!this.store.findFolder(id)?.files.some((r) => r.path === path);
    this.store.moveFileToFolder(path, id);
    row.classList.remove('drag-over');
    const name = row.querySelector('.vfold-name')?.textContent.trim() ?? '';
    this.render();
    this.cb.toast(already ? '已在文件夹中' : `已归入「${name}」`);
    return true;
  }
}
