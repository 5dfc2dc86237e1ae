// Files handed to the program from outside (the command line, the desktop's "open with", a second
// start of the program) open as tabs in the order given. Files that can't be read are named in a
// lasting notice, with the host's reason, until the user dismisses it; the others still open.
// New notes asked for by a later start ("新建笔记" in the desktop's menu) open after the files as
// fresh untitled tabs, the last one shown.
import { failureText } from '../common/status_text.js';

const baseName = (path) => String(path).split('/').filter(Boolean).pop() || String(path);

// The notice for the files that could not be opened ([{path, reason}]), or null for none.
export function openFailureText(failures) {
  if (failures.length === 0) return null;
  const named = failures.map(({ path, reason }) => `「${baseName(path)}」（${reason}）`);
  if (failures.length === 1) return `无法打开${named[0]}`;
  return `${failures.length} 个文件无法打开：${named.join('、')}`;
}

export async function openPaths(paths, { bridge, docs }) {
  const failures = [];
  // Each file is read once: a large note is not read again to open it.
  for (const path of paths) {
    try {
      docs.openReadNote(path, await bridge.readFile(path));
    } catch (e) {
      failures.push({ path, reason: failureText(e) });
    }
  }
  return failures;
}

// `notify(text)` shows a message that stays until the user has seen it.
export function wireOpenRequests({ bridge, docs, notify }) {
  let queue = Promise.resolve();
  // Requests arriving while earlier ones still open wait their turn.
  return bridge.onOpenFiles((paths, { newNotes = 0 } = {}) => {
    queue = queue
      .then(async () => {
        const text = openFailureText(await openPaths(paths, { bridge, docs }));
        for (let i = 0; i < newNotes; i++) docs.newFile();
        if (text) notify(text);
      })
      .catch((e) => console.error('open files failed', e));
  });
}
