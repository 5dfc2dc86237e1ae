// The dialog members of the page's test object `window.__test`.
//
// app/app.js use, after installTestApi:
//   installDialogTestHooks(window.__test, { openPrintPanel });
export function installDialogTestHooks(target, { openPrintPanel }) {
  target.openPrintPanel = () => openPrintPanel();
  return target;
}
