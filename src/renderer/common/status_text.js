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

// The Chinese reasons for the failures a user meets most, by the texts the host, the network
// library and the zip reader give for them (their English texts and error numbers).
const FAILURE_REASONS = [
  [/No such file or directory|\bENOENT\b|os error 2\)/i, '文件或文件夹不存在'],
  [/Permission denied|Operation not permitted|\bEACCES\b|\bEPERM\b|os error (?:13|1)\)/i, '没有权限'],
  [/Is a directory|\bEISDIR\b|os error 21\)/i, '这是一个文件夹，不是文件'],
  [/Not a directory|\bENOTDIR\b|os error 20\)/i, '路径中的某一级不是文件夹'],
  [/No space left on device|Disk quota exceeded|\bENOSPC\b|os error (?:28|122)\)/i, '磁盘空间已满'],
  [/File name too long|\bENAMETOOLONG\b|os error 36\)/i, '文件名太长'],
  [/Read-only file system|\bEROFS\b|os error 30\)/i, '文件系统是只读的'],
  [/certificate|\bSSL\b|\bTLS\b/i, '证书有问题，无法建立安全连接'],
  [/Could not resolve|Couldn't resolve|Name or service not known|name resolution|\bENOTFOUND\b/i, '无法解析服务器地址'],
  [/Connection refused|Couldn't connect|Failed to connect|\bECONNREFUSED\b/i, '无法连接到服务器（连接被拒绝）'],
  [/timed out|Timeout was reached|\btimeout\b|\bETIMEDOUT\b/i, '连接超时'],
  [/end of central directory|is this a zip file|Corrupted zip|not a (?:valid )?zip|Invalid (?:zip|EPUB)/i, '不是有效的 ZIP 或 EPUB 文件'],
  [/relative URL without a base|Invalid URL/i, '网址无效'],
];

// The Chinese reason for a failure text, or null when it is none of the common ones.
export function failureReason(text) {
  const found = FAILURE_REASONS.find(([pattern]) => pattern.test(text));
  return found ? found[1] : null;
}

// A failure's own text: its message when it has one, else the failure value itself.
export function failureOriginal(err) {
  if (err && typeof err === 'object' && typeof err.message === 'string') return err.message;
  return String(err);
}

// The shown texts of recent failures and the texts they stand for, newest last, so that the
// status bar can offer the original as its tooltip.
const recentFailures = new Map();
const RECENT_FAILURES = 32;

// What a caller shows for a failure: its text with the host's leading words (the part before the
// first colon, when that part holds no Latin letter: "写入失败: ") kept and the rest told as a
// Chinese reason where one is known; otherwise the text as it is. The original goes to the log.
export function failureText(err) {
  const original = failureOriginal(err);
  const reason = failureReason(original);
  if (!reason) return original;
  const lead = /^[^A-Za-z:：]*[:：]\s*/.exec(original)?.[0] ?? '';
  const shown = lead + reason;
  recentFailures.delete(shown);
  recentFailures.set(shown, original);
  if (recentFailures.size > RECENT_FAILURES) recentFailures.delete(recentFailures.keys().next().value);
  console.warn(`${shown} ← ${original}`);
  return shown;
}

// The text `message` (a status text holding a failure shown by failureText) with the failure's
// original text in its place, or null when it holds none.
export function failureDetail(message) {
  const text = String(message);
  for (const [shown, original] of [...recentFailures].reverse()) {
    if (text.includes(shown)) return text.replace(shown, original);
  }
  return null;
}
