// "最近删除的笔记": notes of the open folder that were deleted or moved away and have a version in
// the history, newest first. Restoring one writes its last version back to its old path (the
// host refuses when something exists there now), lists its folder again and opens it.
//
// deps: client (HistoryClient), root() -> the open folder or null, relist(folder), open(path),
// flash(msg), doc.
import { LatestRequest } from '../common/latest_request.js';
import { baseName, failureOriginal } from '../common/status_text.js';
import { buildModalFrame } from './modal_frame.js';
import { UNAVAILABLE } from './history_client.js';
import { formatBytes, formatTime } from './version_list.js';

const NO_ROOT = '尚未打开文件夹';
const NONE = '这个文件夹里没有最近删除的笔记';

// The folder part of `path` below `root`, for the list ("." for the root itself).
export function folderLabel(path, root) {
  const folder = path.slice(0, Math.max(0, path.lastIndexOf('/')));
  if (root && (folder === root || folder.startsWith(root.endsWith('/') ? root : `${root}/`))) {
    const rest = folder.slice(root.length).replace(/^\/+/, '');
    return rest || '.';
  }
  return folder || '/';
}

export class DeletedPanel {
  constructor(deps) {
    this.d = deps;
    this.doc = deps.doc ?? document;
    this.frame = null;
    this.entries = [];
    this.loads = new LatestRequest();
  }

  isOpen() {
    return !!this.frame && !this.frame.root.hidden;
  }

  build() {
    if (this.frame) return;
    this.frame = buildModalFrame(this.doc, {
      id: 'deleted-panel',
      title: '最近删除的笔记',
      boxClass: 'deleted-box',
      onClose: () => this.close(),
    });
    this.frame.body.innerHTML =
      '<div id="deleted-state" class="history-state dim"></div><ul id="deleted-list" class="deleted-list"></ul>';
    this.state = this.frame.body.querySelector('#deleted-state');
    this.list = this.frame.body.querySelector('#deleted-list');
    this.list.addEventListener('click', (e) => {
      const button = e.target.closest('button[data-index]');
      if (button) this.restore(Number(button.dataset.index));
    });
  }

  say(text, failed = false) {
    this.state.textContent = text;
    this.state.hidden = !text;
    this.state.classList.toggle('history-error', failed);
  }

  async open() {
    this.build();
    this.frame.root.hidden = false;
    this.entries = [];
    this.render();
    const root = this.d.root();
    this.frame.sub.textContent = root ? baseName(root) : '';
    if (!this.d.client.available) return this.say(UNAVAILABLE);
    if (!root) return this.say(NO_ROOT);
    this.say('正在读取…');
    const tag = this.loads.next();
    let entries;
    try {
      entries = await this.d.client.deleted(root);
    } catch (e) {
      if (this.loads.isLatest(tag)) this.say(failureOriginal(e), true);
      return;
    }
    if (!this.loads.isLatest(tag) || !this.isOpen()) return;
    this.entries = entries;
    this.render();
    this.say(entries.length ? '' : NONE);
    this.list.querySelector('button')?.focus();
  }

  render() {
    const root = this.d.root();
    const now = Date.now();
    this.list.replaceChildren(
      ...this.entries.map((entry, i) => {
        const li = this.doc.createElement('li');
        li.className = 'deleted-item';
        li.dataset.path = entry.path;
        li.title = entry.path;
        const name = this.doc.createElement('span');
        name.className = 'deleted-name';
        name.textContent = baseName(entry.path);
        const where = this.doc.createElement('span');
        where.className = 'deleted-where dim';
        where.textContent = folderLabel(entry.path, root);
        const time = this.doc.createElement('span');
        time.className = 'history-time';
        time.textContent = formatTime(entry.time, now);
        const size = this.doc.createElement('span');
        size.className = 'history-size';
        size.textContent = formatBytes(entry.bytes);
        const button = this.doc.createElement('button');
        button.type = 'button';
        button.dataset.index = String(i);
        button.textContent = '恢复';
        li.append(name, where, time, size, button);
        return li;
      }),
    );
  }

  // Restores entry `index` to its old path; a refusal (a file there now) is shown as the host
  // words it.
  async restore(index) {
    const entry = this.entries[index];
    if (!entry) return false;
    let path;
    try {
      path = await this.d.client.restoreDeleted(entry.path, entry.id);
    } catch (e) {
      this.say(failureOriginal(e), true);
      return false;
    }
    this.close();
    const folder = path.slice(0, Math.max(1, path.lastIndexOf('/')));
    try {
      await this.d.relist(folder);
    } catch (e) {
      console.error('listing the restored note failed', e);
    }
    await this.d.open(path);
    this.d.flash(`已恢复「${baseName(path)}」`);
    return true;
  }

  close() {
    if (!this.frame) return;
    this.loads.next();
    this.frame.root.hidden = true;
  }
}
