// Texts of the status bar, the page title and the quit question, computed from plain values.

export const APP_NAME = '松窗手账';

// 0 for the empty text; otherwise the pieces between line feeds (a final line feed adds a line).
export function countLines(text) {
  return text === '' ? 0 : text.split('\n').length;
}

// Characters that are not white space, in UTF-16 units (an astral character counts as two).
export function countChars(text) {
  return text.replace(/\s+/g, '').length;
}

// The labels for a count of lines and of characters (see countLines and countChars).
export function linesLabel(lines) {
  return `${lines} 行`;
}

export function charsLabel(chars) {
  return `${chars} 字`;
}

// Title of the page for the active tab, or the bare application name without one.
export function pageTitle(tab) {
  if (!tab) return APP_NAME;
  return `${tab.dirty ? '● ' : ''}${tab.name} - ${APP_NAME}`;
}

// "行 {line}, 列 {column}" for a document position (UTF-16 offset) in a text.
export function cursorLabel(line, column) {
  return `行 ${line}, 列 ${column}`;
}

// The quit question for the dirty tabs (in tab order), or null when nothing is unsaved.
export function quitMessage(dirtyNames) {
  if (dirtyNames.length === 0) return null;
  const names = dirtyNames.slice(0, 3).join('、');
  const more = dirtyNames.length > 3 ? ` 等 ${dirtyNames.length} 个文档` : '';
  return `「${names}」${more}尚未保存，退出后修改将丢失。\n确定要退出${APP_NAME}吗？`;
}

// The shown name of a path: its last segment. Paths here are split at "/" only, where "\" is an
// ordinary character of a name; a path without any "/" (the browser preview's drive paths) is
// split at "\".
export function baseName(path) {
  const text = String(path);
  const sep = text.includes('/') ? '/' : '\\';
  return text.slice(text.lastIndexOf(sep) + 1);
}

// A caller shows the failure's message when it has one, else the failure value itself.
export function failureText(err) {
  if (err && typeof err === 'object' && typeof err.message === 'string') return err.message;
  return String(err);
}
