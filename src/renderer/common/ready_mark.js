// Marks the moment the page is ready for keys: the end of the first frame painted after the
// editor took the focus. The start-up benchmark reads the mark ("scrivlet-ready", and the wall
// clock time in `window.__scrivletReadyAt`) to time the way from the program's start to it;
// `stage` marks earlier steps of the start-up for the same benchmark's breakdown.
export function stage(name) {
  try {
    performance.mark(`scrivlet-${name}`);
  } catch {
    /* no user timing: nothing to mark */
  }
}

// Answers a promise that settles at that moment.
export function markReadyAfterNextFrame(win = window) {
  return new Promise((resolve) =>
    win.requestAnimationFrame(() =>
      win.setTimeout(() => {
        stage('ready');
        win.__scrivletReadyAt = Date.now();
        resolve();
      }, 0),
    ),
  );
}
