// The page's blocking prompt becomes the shell's native text question. It no longer blocks: it
// answers a Promise of the text entered, or of null when the question is cancelled. A failing
// dialog is written to the console and counts as cancelled.
(() => {
  const host = window.scrivletHost;
  if (!host || !window.scrivletShell) return;
  const text = (v) => (v === undefined || v === null ? '' : String(v));
  Object.defineProperty(window, 'prompt', {
    value: (message, value) =>
      host
        .invoke('dialog.prompt', { message: text(message), title: '松窗手账', default_value: text(value) })
        .then(
          (answer) => (typeof answer === 'string' ? answer : null),
          (e) => {
            console.error('prompt failed', e);
            return null;
          },
        ),
    configurable: true,
    writable: true,
  });
})();
