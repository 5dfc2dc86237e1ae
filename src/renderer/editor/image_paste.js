// Images into a note: an image pasted from the clipboard (a screenshot) is saved as a PNG in the
// "assets" folder beside the note and linked at the cursor; an image file dropped onto the editor
// is linked where it was dropped, copied into "assets" first when it lies outside the note's
// folder. Each insertion is one editor transaction. A note that was never saved has no folder
// for its images: the user is asked to save it first.
//
// app/app.js use:
//   installImagePaste({ view, docs, bridge, flash: flashStatus, isReadOnly: () => ..., test: window.__test });
import { failureText } from '../common/status_text.js';
import {
  baseNameOf,
  folderOf,
  imageMarkdown,
  isImageFileName,
  joinPath,
  linkAddress,
  pastedImageName,
  pathInside,
} from '../markdown/local_image_paths.js';
import { inHost, readClipboardImage, readImageFile, writeNewFile } from '../host/image_host.js';

export const ASSETS_FOLDER = 'assets';
export const PASTE_FAILED = '粘贴图片失败：';
export const DROP_FAILED = '插入图片失败：';
export const SAVE_FIRST = '插入图片前需要先保存笔记：图片会放在笔记旁边的 assets 文件夹里。现在保存吗？';
export const SAVE_FIRST_TITLE = '保存笔记';
export const NOT_INSERTED = '图片已保存，但笔记已切换，未插入链接：';

export class ImagePaste {
  constructor({ view, docs, bridge, flash, isReadOnly = () => false, now = () => new Date(), host = null }) {
    this.view = view;
    this.docs = docs;
    this.bridge = bridge;
    this.flash = flash;
    this.isReadOnly = isReadOnly;
    this.now = now;
    this.host = host ?? { readClipboardImage, readImageFile, writeNewFile };
    // The last paste or drop in progress (tests wait on it).
    this.busy = Promise.resolve();
  }

  // Listens on the editor (before the editor's own paste handling) and to the shell's drops.
  attach() {
    const dom = this.view.dom;
    dom.addEventListener('paste', (event) => this.onPaste(event), true);
    this.bridge.onDragDrop((event) => this.onShellDrop(event));
    return this;
  }

  onPaste(event) {
    // Only the text itself: the editor's search field keeps its own pastes.
    if (!inHost() || this.isReadOnly() || !this.view.contentDOM.contains(event.target)) return;
    const text = event.clipboardData?.getData('text/plain') ?? '';
    // A text paste is the editor's; without text the clipboard may hold an image.
    if (text !== '') return;
    event.preventDefault();
    event.stopPropagation();
    this.busy = this.pasteImage();
  }

  onShellDrop(event) {
    if (event?.type !== 'drop' || !event.position || this.isReadOnly()) return;
    const images = (event.paths ?? []).filter(isImageFileName);
    if (images.length === 0) return;
    const ratio = window.devicePixelRatio || 1;
    const x = event.position.x / ratio;
    const y = event.position.y / ratio;
    const target = document.elementFromPoint(x, y);
    if (!target || !this.view.dom.contains(target)) return;
    this.busy = this.dropImages(images, this.view.posAtCoords({ x, y }));
  }

  // The path of the active note, asking to save it first when it has none; null when there is
  // still none.
  async notePath(tab) {
    if (tab.path) return tab.path;
    const ok = await this.bridge.confirm(SAVE_FIRST, SAVE_FIRST_TITLE, { ok: '保存', cancel: '取消' });
    if (!ok || this.docs.activeTab() !== tab) return null;
    await this.docs.saveActive(false);
    return tab.path || null;
  }

  async pasteImage() {
    const tab = this.docs.activeTab();
    if (!tab || tab.epub) return null;
    try {
      const image = await this.host.readClipboardImage();
      if (!image?.data) return null;
      const notePath = await this.notePath(tab);
      if (!notePath) return null;
      const folder = folderOf(notePath);
      const target = joinPath(folder, `${ASSETS_FOLDER}/${pastedImageName(this.now())}`);
      const written = await this.host.writeNewFile(target, image.data);
      this.insert(tab, [this.linkFor(folder, written)], null);
      return written;
    } catch (err) {
      console.error('image paste failed:', err);
      this.flash(PASTE_FAILED + failureText(err));
      return null;
    }
  }

  // Links the dropped image files at `pos` (or the cursor); files outside the note's folder are
  // copied into its assets folder first.
  async dropImages(paths, pos) {
    const tab = this.docs.activeTab();
    if (!tab || tab.epub) return [];
    const doc = this.view.state.doc;
    const links = [];
    try {
      const notePath = await this.notePath(tab);
      if (!notePath) return [];
      const folder = folderOf(notePath);
      for (const path of paths) {
        if (pathInside(folder, path) !== null) {
          links.push(this.linkFor(folder, path));
          continue;
        }
        const image = await this.host.readImageFile(path, '');
        const written = await this.host.writeNewFile(joinPath(folder, `${ASSETS_FOLDER}/${baseNameOf(path)}`), image.data);
        links.push(this.linkFor(folder, written));
      }
    } catch (err) {
      console.error('image drop failed:', err);
      this.flash(DROP_FAILED + failureText(err));
    }
    // The drop point stands only while the text is the one it was taken in.
    this.insert(tab, links, this.view.state.doc === doc ? pos : null);
    return links;
  }

  linkFor(folder, path) {
    return imageMarkdown(linkAddress(pathInside(folder, path) ?? path));
  }

  // One transaction: the links (one per line) at `pos`, or in place of the selection.
  insert(tab, links, pos) {
    if (links.length === 0) return;
    if (this.docs.activeTab() !== tab) {
      this.flash(NOT_INSERTED + links.join(' '));
      return;
    }
    const text = links.join('\n');
    const { state } = this.view;
    if (pos == null) {
      this.view.dispatch({ ...state.replaceSelection(text), scrollIntoView: true, userEvent: 'input.paste' });
    } else {
      const at = Math.min(pos, state.doc.length);
      this.view.dispatch({
        changes: { from: at, insert: text },
        selection: { anchor: at + text.length },
        scrollIntoView: true,
        userEvent: 'input.drop',
      });
    }
    this.view.focus();
  }
}

// The editor's image pastes and drops, and their test member `imagePasteSettled()`.
export function installImagePaste({ view, docs, bridge, flash, isReadOnly, test = null }) {
  const paste = new ImagePaste({ view, docs, bridge, flash, isReadOnly }).attach();
  if (test) test.imagePasteSettled = () => paste.busy;
  return paste;
}
