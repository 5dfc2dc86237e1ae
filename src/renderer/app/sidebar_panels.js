// Builds the sidebar's notes panels and wires their controls: the file tree with its search box,
// the virtual folders with their picker and drop target, and the outline.
import { FileTree } from '../files/file_tree.js';
import { FileNameSearch } from '../files/tree_search.js';
import { TreeCommands } from '../files/tree_commands.js';
import { TreeMenu } from '../files/tree_menu.js';
import { movedPath } from '../files/tree_actions.js';
import { baseName } from '../common/status_text.js';
import { VFolderStore } from '../vfolders/vfolder_store.js';
import { VFolderTree } from '../vfolders/vfolders.js';
import { VFolderPicker } from '../vfolders/vfolder_picker.js';
import { OutlinePanel } from '../outline/outline_panel.js';
import { installFullTextSearch } from '../text-search/text_search_setup.js';
import { failureText } from '../common/status_text.js';

const NEW_NOTE_NAME = '未命名.md';
const NEW_NOTE_TEXT = '# 新建文档\n\n';
const STORE_UNREADABLE = '分类文件夹数据无法读取，原内容已备份，现从空白开始';

function localStore() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// deps: bridge, docs, view, panels (the application's panel references), flashStatus(msg),
// notice() (the status bar's lasting notice, once made), testTarget (the page's test object,
// optional).
export function installSidebarPanels({ bridge, docs, view, panels, flashStatus, notice, testTarget }) {
  const $ = (id) => document.getElementById(id);

  const tree = new FileTree($('filetree'), (path) => docs.openFileByPath(path), {
    listDir: (path) => bridge.listDir(path),
    searchFiles: (root, query, limit) => bridge.searchFiles(root, query, limit),
    countEl: $('search-count'),
  });
  panels.tree = tree;
  const search = new FileNameSearch({ input: $('tree-search'), prev: $('search-prev'), next: $('search-next') }, tree);
  panels.treeSearch = search;
  panels.fullText = installFullTextSearch({ bridge, docs, view, tree, nameSearch: search, flashStatus, testTarget });

  // "打开文件夹": the button here, and the command of the same name.
  const openFolder = async () => {
    let folder;
    try {
      folder = await bridge.pickFolder();
    } catch (e) {
      console.error('pick folder failed', e);
      return;
    }
    if (folder) await tree.setRoot(folder);
  };
  panels.openFolder = openFolder;
  $('btn-open-folder').addEventListener('click', openFolder);

  const store = new VFolderStore({ storage: localStore() });
  // Said once start-up has drawn the status bar, which would otherwise write over it.
  if (store.loadProblem) {
    console.warn(STORE_UNREADABLE);
    setTimeout(() => flashStatus(STORE_UNREADABLE), 0);
  }
  const vfolders = new VFolderTree($('vfold-tree'), store, {
    toast: flashStatus,
    openFile: (path) => docs.openFileByPath(path),
    confirm: (message, title) => bridge.confirm(message, title),
    newFile: async (folderId) => {
      let path;
      try {
        path = await bridge.saveAs(NEW_NOTE_NAME, NEW_NOTE_TEXT);
      } catch (e) {
        flashStatus(`保存失败：${failureText(e)}`);
        return;
      }
      if (!path) return;
      store.moveFileToFolder(path, folderId);
      vfolders.render();
      await docs.openFileByPath(path);
      flashStatus('已新建并归入文件夹');
    },
  });
  panels.vfolders = vfolders;
  vfolders.render();

  // The tree's menu and keys: changes on disk, followed by the open tabs and the references.
  const followMove = (from, to) => {
    for (const tab of docs.tabs) {
      const moved = movedPath(tab.path, from, to);
      if (moved == null) continue;
      tab.path = moved;
      tab.name = baseName(moved);
    }
    docs.renderTabs();
    if (store.renamePaths((p) => movedPath(p, from, to))) vfolders.render();
  };
  const treeCommands = new TreeCommands({
    tree,
    host: {
      createNote: (folder, name) => bridge.createNote(folder, name),
      createFolder: (folder, name) => bridge.createFolder(folder, name),
      renameEntry: (path, name) => bridge.renameEntry(path, name),
      moveEntry: (path, folder) => bridge.moveEntry(path, folder),
      trashEntry: (path) => bridge.trashEntry(path),
      revealItem: (path) => bridge.revealItem(path),
      writeClipboard: (text) => bridge.writeClipboard(text),
    },
    prompt: (message, value) => window.prompt(message, value),
    confirm: (message, title) => bridge.confirm(message, title),
    flash: flashStatus,
    openFile: (path) => docs.openFileByPath(path),
    onMoved: followMove,
    notice,
    showDeleted: () => panels.history?.deleted.open(),
  });
  const treeMenu = new TreeMenu(document, (action, row) => treeCommands.run(action, row));
  tree.d.onMenu = (row, at) => treeMenu.open(row, at);
  tree.d.onAction = (action, row) => treeCommands.run(action, row);
  tree.d.onDropMove = (path, folder) => treeCommands.moveInto(path, folder);
  panels.treeCommands = treeCommands;
  $('btn-new-vfolder').addEventListener('click', () => vfolders.startEdit(null, 1));
  new VFolderPicker($('filetree'), store, vfolders, flashStatus);
  bridge.onDragDrop((event) => vfolders.onShellDrag(event));

  const outline = new OutlinePanel($('outline-list'), {
    view,
    activeTab: () => docs.activeTab(),
    countEl: $('outline-count'),
  });
  panels.outline = outline;
  outline.update('');
  $('btn-outline-refresh').addEventListener('click', () => outline.updateNow());

  if (testTarget) {
    testTarget.getOutline = () => outline.currentItems().map(({ level, text, line }) => ({ level, text, line }));
    // How long a move in the tree may be undone (a test sets it, so that a busy machine cannot
    // close the offer before the test reads it).
    testTarget.setUndoMoveMs = (ms) => {
      treeCommands.undoMs = Number(ms);
    };
  }

  const first = bridge.inHost ? tree.render() : tree.setRoot(bridge.mockRoot);
  return first;
}
