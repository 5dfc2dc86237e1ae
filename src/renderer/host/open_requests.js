// Files handed to the program from outside (the command line, the desktop's "open with", a second
// start of the program) open as tabs in the order given. A file that can't be read reports the
// host's read failure in the status bar; the others still open.
import { failureText } from '../common/status_text.js';

// The failure is flashed once every file has opened, so that opening the later tabs doesn't
// replace it in the status bar at once.
export async function openPaths(paths, { bridge, docs, flash }) {
  let failure = null;
  for (const path of paths) {
    try {
      await bridge.readFile(path);
    } catch (e) {
      failure ??= failureText(e);
      continue;
    }
    await docs.openFileByPath(path);
  }
  if (failure) flash(failure);
}

export function wireOpenRequests({ bridge, docs, flash }) {
  let queue = Promise.resolve();
  // Requests arriving while earlier ones still open wait their turn.
  return bridge.onOpenFiles((paths) => {
    queue = queue.then(() => openPaths(paths, { bridge, docs, flash })).catch((e) => console.error('open files failed', e));
  });
}
