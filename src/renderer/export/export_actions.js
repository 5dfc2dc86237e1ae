// HTML export and printing wired to the page: the export buttons, the print panel and the actions
// that the keyboard map, the edit bar and the command palette call by name.
//
// app/app.js use:
//   const exports = wireExportAndPrint({ view, docs, previewElement: $('preview'), bridge,
//     layout, flash: flashStatus, actions });
//   // adds actions.exportHtml, actions.exportPrintHtml, actions.print
import { loadRenderLibraries, renderMarkdown, renderMermaid } from '../markdown/markdown.js';
import { failureText } from '../common/status_text.js';
import { cleanExportHtml, freshBodyHtml } from './export_body.js';
import { exportForPdf, exportHtmlFile } from './exporter.js';
import { UNTITLED_BASE } from './file_names.js';
import { PrintPanel } from './print_panel.js';
import { embedLocalImages } from '../preview/local_images.js';

export const EXPORT_FAILED = '导出失败：';
export const OPEN_FAILED = '打开失败：';
const SHELL_MISSING = '窗口服务不可用';

// The save dialog and the writer of an export, straight from the shell and the host.
function hostFileDeps() {
  return {
    save(options) {
      const shell = window.scrivletShell;
      if (!shell) return Promise.reject(SHELL_MISSING);
      return shell.dialog.save(options);
    },
    write(path, content) {
      const host = window.scrivletHost;
      if (!host) return Promise.reject(SHELL_MISSING);
      return host.invoke('write_text', { path, content });
    },
  };
}

// The web view's own printing: through the shell inside the host (its print dialog, or a file
// under automation), the browser's print otherwise.
function printPage() {
  const webview = window.scrivletShell?.webview;
  if (!webview) {
    window.print();
    return;
  }
  webview.print().catch((err) => console.error('print failed:', err));
}

export function wireExportAndPrint({ view, docs, previewElement, bridge, layout, flash, actions, fileDeps = hostFileDeps() }) {
  const title = () => docs.activeTab()?.name || UNTITLED_BASE;

  // The active document as it is now: a note from the editor's current text, rendered fresh;
  // a book's current chapter as the preview shows it. Either way sanitised.
  async function bodyHtml() {
    const tab = docs.activeTab();
    if (tab?.epub) return cleanExportHtml(previewElement.innerHTML, window);
    await loadRenderLibraries();
    const html = await freshBodyHtml(view.state.doc.toString(), { renderMarkdown, renderMermaid, win: window });
    // Images beside the note travel inside the file, so that it stands alone.
    return embedLocalImages(html, { notePath: tab?.path ?? null, win: window });
  }

  // Runs one export step; a failure reaches the status bar with the host's text.
  async function attempt(run) {
    try {
      return await run();
    } catch (err) {
      console.error('export failed:', err);
      flash(EXPORT_FAILED + failureText(err));
      return null;
    }
  }

  async function exportHtml() {
    const path = await attempt(async () => exportHtmlFile(await bodyHtml(), title(), fileDeps));
    if (path) flash('已导出 HTML');
    return path;
  }

  async function exportPrintHtml(plain) {
    const path = await attempt(async () => exportForPdf(await bodyHtml(), title(), !!plain, fileDeps));
    if (!path) return null;
    try {
      await bridge.openExternal(path);
      flash('已用浏览器打开，请 Ctrl+P 打印');
    } catch (err) {
      console.error('open failed:', err);
      flash(OPEN_FAILED + failureText(err));
    }
    return path;
  }

  const panel = new PrintPanel(document.getElementById('print-panel'), {
    bodyHtml,
    show: () => layout.showDialog('print-panel'),
    printToBrowser: (plain) => exportPrintHtml(plain),
    print: printPage,
  });

  const openPrintPanel = () => panel.open();

  document.getElementById('btn-export')?.addEventListener('click', () => exportHtml());
  document.getElementById('btn-print')?.addEventListener('click', () => openPrintPanel());

  actions.exportHtml = () => exportHtml();
  actions.exportPrintHtml = () => exportPrintHtml(panel.mode === 'plain');
  actions.print = () => openPrintPanel();

  return { panel, bodyHtml, exportHtml, exportPrintHtml, openPrintPanel };
}
