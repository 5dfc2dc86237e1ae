// The page's blocking alert and confirm become the shell's native message dialog. Neither blocks
// any more: alert answers a Promise that resolves once the dialog is closed, and confirm one that
// resolves to true only when the user chose OK. A failing dialog is written to the console and
// counts as dismissed (alert) or not confirmed (confirm).
(() => {
  const shell = window.scrivletShell;
  if (!shell) return;
  const title = '松窗手账';
  const text = (message) => (message === undefined ? '' : String(message));
  const replace = (name, fn) =>
    Object.defineProperty(window, name, { value: fn, configurable: true, writable: true });

  replace('alert', (message) =>
    shell.dialog.message(text(message), { title, kind: 'info' }).then(
      () => undefined,
      (e) => console.error('alert failed', e),
    ),
  );
  replace('confirm', (message) =>
    shell.dialog.ask(text(message), { title, kind: 'warning' }).then(
      (answer) => answer === true,
      (e) => {
        console.error('confirm failed', e);
        return false;
      },
    ),
  );
})();
