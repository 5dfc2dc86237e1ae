// What the tree's menu and keys do on disk: new notes and folders, renames, moves to the trash,
// showing an entry in the file manager and copying its path. Every change goes through a host
// command that never replaces an entry; the tree, the open tabs and other references follow a
// rename through `onMoved(from, to)`.
import { failureText } from '../common/status_text.js';
import { lastSegment } from './tree_paths.js';
import { parentOf, targetFolder } from './tree_actions.js';
import { undoMove } from './tree_drop.js';

export const NEW_NOTE_NAME = '未命名.md';
export const NEW_FOLDER_NAME = '新建文件夹';
// How long the status bar offers to undo a move made by dragging.
export const UNDO_MOVE_MS = 5000;

export class TreeCommands {
  // deps: tree (FileTree), host: { createNote(folder, name), createFolder(folder, name),
  // renameEntry(path, name), moveEntry(path, folder), trashEntry(path), revealItem(path),
  // writeClipboard(text) }, prompt(message, value) -> text | null, confirm(message, title) ->
  // Promise<bool>, flash(message), openFile(path), onMoved(from, to), notice() -> the status
  // bar's lasting notice ({ show(text, actions, owner), clear(owner) }) or null, showDeleted()
  // (optional: the recently deleted notes).
  constructor(deps) {
    this.d = deps;
    // How long the status bar offers to undo a move.
    this.undoMs = UNDO_MOVE_MS;
  }

  async run(action, row) {
    try {
      await this[action]?.(row);
    } catch (e) {
      this.d.flash(failureText(e));
    }
  }

  async newNote(row) {
    const folder = targetFolder(row);
    const name = await this.d.prompt('新建笔记的名称', NEW_NOTE_NAME);
    if (name == null) return;
    const path = await this.d.host.createNote(folder, name);
    await this.d.tree.relist(folder);
    this.d.tree.setCursor(path);
    await this.d.openFile(path);
    this.d.flash('已新建笔记');
  }

  async newFolder(row) {
    const folder = targetFolder(row);
    const name = await this.d.prompt('新建文件夹的名称', NEW_FOLDER_NAME);
    if (name == null) return;
    const path = await this.d.host.createFolder(folder, name);
    await this.d.tree.relist(folder);
    this.d.tree.setCursor(path);
    this.d.flash('已新建文件夹');
  }

  async rename(row) {
    const old = lastSegment(row.path);
    const name = await this.d.prompt('新的名称', old);
    if (name == null || name.trim() === old) return;
    const to = await this.d.host.renameEntry(row.path, name);
    this.d.onMoved(row.path, to);
    await this.d.tree.applyMove(row.path, to);
    this.d.flash('已重命名');
  }

  // Moves the entry at `path` into `folder` (a drop in the tree) and offers to undo it for a
  // few seconds. A failure, such as a name already taken there, is said and changes nothing.
  async moveInto(path, folder) {
    try {
      const to = await this.moveAndFollow(path, folder);
      if (to === path) return;
      const name = lastSegment(folder);
      const notice = this.d.notice?.();
      if (!notice) {
        this.d.flash(`已移动到「${name}」`);
        return;
      }
      const owner = { move: to };
      notice.show(`已移动到「${name}」`, [{ label: '撤销', run: () => this.undoMoveOf(path, to) }], owner);
      setTimeout(() => notice.clear(owner), this.undoMs);
    } catch (e) {
      this.d.flash(failureText(e));
    }
  }

  async undoMoveOf(from, to) {
    const back = undoMove(from, to);
    try {
      await this.moveAndFollow(back.path, back.folder);
      this.d.flash('已撤销移动');
    } catch (e) {
      this.d.flash(`无法撤销：${failureText(e)}`);
    }
  }

  async moveAndFollow(path, folder) {
    const to = await this.d.host.moveEntry(path, folder);
    if (to === path || parentOf(to) === parentOf(path)) return to;
    this.d.onMoved(path, to);
    await this.d.tree.applyMove(path, to);
    return to;
  }

  async trash(row) {
    const name = lastSegment(row.path);
    const kind = row.kind === 'folder' ? '文件夹' : '笔记';
    if (!(await this.d.confirm(`将${kind}「${name}」移到回收站？`, '移到回收站'))) return;
    await this.d.host.trashEntry(row.path);
    await this.d.tree.applyRemoval(row.path);
    this.d.flash('已移到回收站');
  }

  async reveal(row) {
    try {
      await this.d.host.revealItem(row.path);
    } catch (e) {
      this.d.flash(`无法在文件管理器中显示：${failureText(e)}`);
    }
  }

  // The notes of the open folder that were deleted or moved away (the history's list).
  async deletedNotes() {
    await this.d.showDeleted?.();
  }

  async copyPath(row) {
    try {
      await this.d.host.writeClipboard(row.path);
      this.d.flash('已复制路径');
    } catch {
      this.d.flash('复制失败');
    }
  }
}
