// Proposed file names for exports, derived from a tab's name. Pure: no DOM.

export const UNTITLED_BASE = '未命名';

// Characters that a file name cannot hold on some system, or that would steer a save dialog
// into another folder: / \ : * ? " < > | and the control characters.
// eslint-disable-next-line no-control-regex
const UNSAFE = /[/\\:*?"<>|\u0000-\u001f\u007f]/g;
const NOTE_EXTENSION = /\.(md|markdown|txt)$/i;

// The base of an export's file name: the title without unsafe characters and without a final
// note extension; the untitled base when nothing usable is left.
export function exportBaseName(title) {
  const cleaned = String(title ?? '').replace(UNSAFE, '').trim();
  const base = cleaned.replace(NOTE_EXTENSION, '').trim();
  // Dots alone ("..", ".") name no file of their own.
  if (base === '' || /^\.+$/.test(base)) return UNTITLED_BASE;
  return base;
}

// "周记.md" -> "周记.html": the proposal of the HTML export.
export function htmlExportName(title) {
  return `${exportBaseName(title)}.html`;
}

// "周记.md" -> "周记-print.html": the proposal of the print version for the browser.
export function printExportName(title) {
  return `${exportBaseName(title)}-print.html`;
}
