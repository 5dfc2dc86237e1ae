// The page's single way to the host: host commands over the command object, and the window
// shell's dialogs, opener and window services. In an ordinary browser (no command object) it
// answers from an in-memory notes folder so that the interface can be clicked through.
import { createMockFolder } from './mock_notes.js';
import { fetchTicket, textFromAnswer } from './ticket_reads.js';

const hostObject = typeof window !== 'undefined' ? window.scrivletHost : undefined;
const inHost = !!(hostObject && typeof hostObject.invoke === 'function');

const MARKDOWN_OPEN_FILTER = { name: 'Markdown', extensions: ['md', 'markdown', 'txt', 'text'] };
const MARKDOWN_SAVE_FILTER = { name: 'Markdown', extensions: ['md', 'markdown', 'txt'] };
const EPUB_FILTER = { name: 'EPUB', extensions: ['epub'] };
const SHELL_MISSING = '窗口服务不可用';

let cachedShell = null;
// The shell's services, looked up on first use and kept for the life of the page.
function shell() {
  if (!cachedShell && typeof window !== 'undefined' && window.scrivletShell) cachedShell = window.scrivletShell;
  if (!cachedShell) throw SHELL_MISSING;
  return cachedShell;
}

const invoke = (name, args) => hostObject.invoke(name, args);
// The page's own origin as written in addresses ("scrivlet://localhost").
const ticketOptions = () => ({ origin: `${window.location.protocol}//${window.location.host}` });

// Window operations never fail towards their caller; failures go to the console.
async function windowCall(label, run) {
  try {
    await run(shell().window);
  } catch (e) {
    console.error(label, e);
  }
}

// Decodes standard base64 into bytes, one byte per decoded character.
export function base64ToBytes(b64) {
  // The built-in decoder, where the web view has it, is many times faster for a large book.
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(b64);
  const bin = atob(b64);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes;
}

// A shell event listener by group and method, when this shell has it; answers an unlisten.
async function listenShell(group, method, handler) {
  try {
    const listen = shell()[group]?.[method];
    if (typeof listen !== 'function') return () => {};
    const unlisten = await listen((event) => handler(event && event.payload !== undefined ? event.payload : event));
    return typeof unlisten === 'function' ? unlisten : () => {};
  } catch (e) {
    console.error(`${group}.${method} failed`, e);
    return () => {};
  }
}

function hostBridge() {
  return {
    inHost: true,
    listDir: (path) => invoke('list_dir', { path }),
    searchFiles: (root, query, limit = 300) => invoke('search_files', { root, query, limit }),
    searchText: (root, query, options, id) => invoke('search_text', { root, query, options, id }),
    async onTextSearch(handler) {
      try {
        return await shell().fs.onTextSearch((event) => handler(event && event.payload));
      } catch (e) {
        console.error('onTextSearch failed', e);
        return () => {};
      }
    },
    // A note as `read_text` answers it; a large one crosses as bytes through a one-time address.
    readFile: async (path) => textFromAnswer(await invoke('read_text_url', { path }), ticketOptions()),
    readBinary: async (path) => fetchTicket((await invoke('read_file_url', { path })).url, ticketOptions()),
    writeFile: (path, content) => invoke('write_text', { path, content }),
    pickFile: () => shell().dialog.open({ multiple: false, directory: false, filters: [MARKDOWN_OPEN_FILTER] }),
    pickFolder: () => shell().dialog.open({ multiple: false, directory: true }),
    pickEpub: () => shell().dialog.open({ multiple: false, directory: false, filters: [EPUB_FILTER] }),
    async saveAs(defaultName, content) {
      const path = await shell().dialog.save({ defaultPath: defaultName, filters: [MARKDOWN_SAVE_FILTER] });
      if (path == null) return null;
      await invoke('write_text', { path, content });
      return path;
    },
    async openExternal(path) {
      const opener = shell().opener;
      if (/^(https?|mailto|tel):/i.test(path)) return opener.openUrl(path);
      return opener.openPath(path);
    },
    fetchArticle: (url) => invoke('fetch_article', { url }),
    // The file tree's operations on the notes folder; none replaces an entry.
    createNote: (folder, name) => invoke('create_note', { folder, name }),
    createFolder: (folder, name) => invoke('create_folder', { folder, name }),
    renameEntry: (path, name) => invoke('rename_entry', { path, name }),
    moveEntry: (path, folder) => invoke('move_entry', { path, folder }),
    trashEntry: (path) => invoke('trash_entry', { path }),
    // Local history of the notes: `name` is "list", "read", "record", "deleted",
    // "restore_deleted" or "set_budget" (failures start with "版本历史失败: ").
    history: (name, args) => invoke(`history_${name}`, args),
    onHistoryFailed: (handler) => listenShell('fs', 'onHistoryFailed', handler),
    revealItem: (path) => shell().opener.revealItemInDir(path),
    addRecent: (path) => shell().recent.add(path),
    // {text, secret} (text null when there is none or it is secret), or null when unreadable.
    readClipboard: () => shell().clipboard.read(),
    writeClipboard: (text) => shell().clipboard.writeText(String(text)),
    async confirm(message, title = '松窗手账', labels) {
      try {
        const options = { title, kind: 'warning' };
        if (labels && labels.ok) options.okLabel = labels.ok;
        if (labels && labels.cancel) options.cancelLabel = labels.cancel;
        return (await shell().dialog.ask(message, options)) === true;
      } catch (e) {
        console.error('native confirm failed', e);
        return (await window.confirm(message)) === true;
      }
    },
    async onCloseRequested(handler) {
      try {
        const unlisten = await shell().window.onCloseRequested(async (event) => {
          let keepOpen;
          try {
            keepOpen = await handler();
          } catch (e) {
            // A broken handler must never make the window impossible to close.
            console.error('close handler failed', e);
            return;
          }
          if (keepOpen === true) event.preventDefault();
        });
        return typeof unlisten === 'function' ? unlisten : () => {};
      } catch (e) {
        console.error('failed to register close-requested listener', e);
        return () => {};
      }
    },
    setDecorations: (on) => windowCall('set_decorations failed', (w) => w.setDecorations(!!on)),
    windowMinimize: () => windowCall('minimize failed', (w) => w.minimize()),
    windowToggleMaximize: () => windowCall('toggle_maximize failed', (w) => w.toggleMaximize()),
    windowClose: () => windowCall('close failed', (w) => w.close()),
    // Files the program is asked to open (command line, desktop, a second start).
    async onOpenFiles(handler) {
      try {
        const unlisten = await shell().app.onOpenFiles((paths, asked) =>
          handler(Array.isArray(paths) ? paths : [], { newNotes: Number(asked?.newNotes) || 0 }),
        );
        return typeof unlisten === 'function' ? unlisten : () => {};
      } catch (e) {
        console.error('onOpenFiles failed', e);
        return () => {};
      }
    },
    async onDragDrop(handler) {
      try {
        const unlisten = await shell().window.onDragDropEvent((event) => {
          const p = (event && event.payload) || {};
          handler({
            type: p.type,
            position: p.position ? { x: p.position.x, y: p.position.y } : null,
            paths: Array.isArray(p.paths) ? p.paths : [],
          });
        });
        return typeof unlisten === 'function' ? unlisten : () => {};
      } catch (e) {
        console.error('onDragDrop failed', e);
        return () => {};
      }
    },
  };
}

function previewBridge() {
  const mock = createMockFolder();
  const fileEntries = () => [...mock.dirs.values()].flat().filter((e) => !e.is_dir);
  return {
    inHost: false,
    mockRoot: mock.root,
    listDir: async (path) => (mock.dirs.get(path) || []).map((e) => ({ ...e })),
    async searchFiles(root, query) {
      const q = String(query).toLowerCase();
      return fileEntries()
        .filter((e) => e.name.toLowerCase().includes(q))
        .map((e) => ({ path: e.path, name: e.name }));
    },
    searchText: async () => {
      throw new Error('浏览器预览模式不支持全文搜索');
    },
    onTextSearch: async () => () => {},
    readFile: async (path) => mock.files.get(path) ?? '',
    readBinary: async () => {
      throw new Error('浏览器预览模式不支持读取二进制文件');
    },
    async writeFile(path, content) {
      mock.files.set(path, String(content));
      return true;
    },
    pickFile: async () => mock.join(mock.root, '欢迎.md'),
    pickFolder: async () => mock.root,
    pickEpub: async () => null,
    async saveAs(defaultName, content) {
      const path = mock.join(mock.root, defaultName);
      mock.files.set(path, String(content));
      return path;
    },
    openExternal: async (path) => {
      window.open(path, '_blank', 'noopener');
    },
    history: async () => {
      throw new Error('浏览器预览模式没有版本历史');
    },
    onHistoryFailed: async () => () => {},
    // The browser has no recent-files list.
    addRecent: async () => null,
    fetchArticle: async () => {
      throw new Error('浏览器预览模式不支持抓取');
    },
    ...Object.fromEntries(
      ['createNote', 'createFolder', 'renameEntry', 'moveEntry', 'trashEntry', 'revealItem'].map((name) => [
        name,
        async () => {
          throw new Error('浏览器预览模式不支持文件操作');
        },
      ]),
    ),
    // The browser's own clipboard, which knows of no secret marks.
    async readClipboard() {
      try {
        return { text: await navigator.clipboard.readText(), secret: false };
      } catch {
        return null;
      }
    },
    writeClipboard: (text) => navigator.clipboard.writeText(String(text)),
    confirm: async (message) => window.confirm(message),
    // The browser cannot wait for a later answer before leaving: only an immediate true counts,
    // and it asks the browser for its own leave-page prompt.
    async onCloseRequested(handler) {
      const listener = (event) => {
        let answer;
        try {
          answer = handler();
        } catch (e) {
          console.error('close handler failed', e);
          return;
        }
        if (answer === true) {
          event.preventDefault();
          event.returnValue = '';
        }
      };
      window.addEventListener('beforeunload', listener);
      return () => window.removeEventListener('beforeunload', listener);
    },
    setDecorations: async () => {},
    windowMinimize: async () => {},
    windowToggleMaximize: async () => {},
    windowClose: async () => {},
    onDragDrop: async () => () => {},
    onOpenFiles: async () => () => {},
  };
}

export const bridge = inHost ? hostBridge() : previewBridge();
