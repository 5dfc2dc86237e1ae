// The print preview: the document on a white sheet in the styled or the plain look, printed with
// the web view's own printing, or handed to the system's browser as a print version.
//
// app/app.js use (through wireExportAndPrint in export_actions.js):
//   const panel = new PrintPanel(document.getElementById('print-panel'), {
//     bodyHtml: () => Promise<string>,   // the active document, rendered fresh
//     show: () => layout.showDialog('print-panel'),
//     printToBrowser: (plain) => ...,     // export the print version and open it
//     print: () => window.print(),
//   });
//   panel.open();

export const PRINT_MODES = ['styled', 'plain'];
export const PRINT_DELAY_MS = 50;

// The sheet's class list and content for one mode ("plain", anything else is styled).
export function fillPrintSheet(sheet, bodyHtml, mode) {
  sheet.className = `print-sheet ${mode === 'plain' ? 'plain' : 'styled'}`;
  sheet.innerHTML = bodyHtml;
}

export class PrintPanel {
  constructor(root, deps) {
    this.root = root;
    this.d = deps;
    this.mode = 'styled';
    this.sheet = root.querySelector('#print-sheet');
    this.modeButtons = [...root.querySelectorAll('#print-mode-seg [data-pmode]')];
    // Each fill carries a number; a slower earlier render never paints over a later one.
    this.generation = 0;
    for (const b of this.modeButtons) b.addEventListener('click', () => this.setMode(b.dataset.pmode));
    root.querySelector('#btn-do-print')?.addEventListener('click', () => {
      setTimeout(() => this.doPrint(), PRINT_DELAY_MS);
    });
    root.querySelector('#btn-print-browser')?.addEventListener('click', () => this.d.printToBrowser(this.mode === 'plain'));
  }

  markMode() {
    for (const b of this.modeButtons) b.classList.toggle('active', b.dataset.pmode === this.mode);
  }

  // Fills the sheet with the active document in the current mode. Answers whether this fill is
  // the one that stayed.
  async refill() {
    const generation = ++this.generation;
    const html = await this.d.bodyHtml();
    if (generation !== this.generation) return false;
    fillPrintSheet(this.sheet, html, this.mode);
    return true;
  }

  async open() {
    this.markMode();
    this.d.show();
    await this.refill();
  }

  async setMode(mode) {
    this.mode = PRINT_MODES.includes(mode) ? mode : 'styled';
    this.markMode();
    await this.refill();
  }

  isOpen() {
    return !this.root.hidden;
  }

  // Starts the web view's printing; false when that could not start.
  doPrint() {
    try {
      this.d.print();
      return true;
    } catch (err) {
      console.error('print failed:', err);
      return false;
    }
  }
}
