// Markup of the file tree's rows and empty states, built as text: the rows in view are drawn with
// one replacement of the view's content.
import { escapeHtml } from '../common/html_escape.js';

// The first case-insensitive occurrence of `query` in `name` in bold; everything escaped.
export function highlightName(name, query) {
  const text = String(name);
  const q = String(query ?? '');
  const at = q ? text.toLowerCase().indexOf(q.toLowerCase()) : -1;
  // Lower-casing can change a text's length (rare letters); then the name is only escaped.
  if (at < 0 || text.toLowerCase().length !== text.length) return escapeHtml(text);
  return `${escapeHtml(text.slice(0, at))}<b>${escapeHtml(text.slice(at, at + q.length))}</b>${escapeHtml(text.slice(at + q.length))}`;
}

const ASSIGN = '<button class="tree-assign" type="button" title="归入虚拟文件夹">📁</button>';

// Left padding of a row at `depth`: 10 px for the root's entries and 14 px more per level, at
// any depth.
export const indentOf = (depth) => 10 + Math.max(0, depth - 1) * 14;

const indent = (depth) => `style="padding-left:${indentOf(depth)}px"`;

export function rootRow(path, name) {
  return `<div class="tree-row tree-root" data-dir="${escapeHtml(path)}" data-depth="0"><span class="tree-caret open">▶</span><span class="tree-icon">📂</span><span class="tree-name">${escapeHtml(name)}</span></div>`;
}

// A folder's block. The tree draws its listing as the rows that follow it, not inside it, so
// that rows can be drawn a screenful at a time; `inner` is kept for callers that nest.
export function folderBlock(entry, depth, open, inner = '') {
  const path = escapeHtml(entry.path);
  return `<div class="tree-node" data-dir="${path}"><div class="tree-row" data-dir="${path}" data-depth="${depth}" ${indent(depth)} draggable="true"><span class="tree-caret${open ? ' open' : ''}">▶</span><span class="tree-icon">${open ? '📂' : '📁'}</span><span class="tree-name">${escapeHtml(entry.name)}</span></div>${open ? inner : ''}</div>`;
}

// A note whose file name is not valid text on disk cannot be named to the host exactly; it is
// listed, dimmed, and says why it does not open.
export const UNOPENABLE_TIP = '文件名不是有效的 UTF-8 文本，无法打开';

// `mark`: { role: 'note' | 'copy', tip } for a note with sync-conflict copies and for a copy
// (see noteMark in file_tree.js), or null.
const conflictMark = (mark) =>
  mark ? `<span class="tree-conflict tree-conflict-${mark.role === 'copy' ? 'copy' : 'note'}" title="${escapeHtml(mark.tip)}">${mark.role === 'copy' ? '⇄' : '⚠'}</span>` : '';

export function noteRow(entry, depth, mark = null) {
  const path = escapeHtml(entry.path);
  if (entry.name_lossy) {
    return `<div class="tree-row tree-unopenable" data-path="${path}" data-file="0" data-depth="${depth}" ${indent(depth)} title="${UNOPENABLE_TIP}：${path}"><span class="tree-caret"></span><span class="tree-icon">📝</span><span class="tree-name">${escapeHtml(entry.name)}</span></div>`;
  }
  return `<div class="tree-row" data-path="${path}" data-name="${escapeHtml(entry.name)}" data-file="1" data-depth="${depth}" ${indent(depth)} title="${path}" draggable="true"><span class="tree-caret"></span><span class="tree-icon">📝</span><span class="tree-name">${escapeHtml(entry.name)}</span>${conflictMark(mark)}${ASSIGN}</div>`;
}

export function resultRow(hit, query, current) {
  const path = escapeHtml(hit.path);
  return `<div class="tree-row match${current ? ' current' : ''}" data-path="${path}" data-name="${escapeHtml(hit.name)}" data-file="1" title="${path}" draggable="true"><span class="tree-caret"></span><span class="tree-icon">📝</span><span class="tree-name">${highlightName(hit.name, query)} — <span class="tree-where">${escapeHtml(hit.folder)}</span></span>${ASSIGN}</div>`;
}

export const emptyState = {
  noRoot: () => '<div class="tree-empty">尚未打开文件夹<br>点击上方「打开文件夹」开始</div>',
  noMatch: (query) => `<div class="tree-empty">未找到匹配「${escapeHtml(query)}」的文件</div>`,
  emptyFolder: (depth = 1) => `<div class="tree-empty tree-empty-dir" data-depth="${depth}">空目录</div>`,
  // A listing that failed shows the host's text (told in Chinese, the original as its tooltip), so
  // an unreadable folder is not mistaken for an empty one.
  unreadable: (text, depth = 1, detail = text) =>
    `<div class="tree-empty tree-empty-dir tree-error" data-depth="${depth}" title="${escapeHtml(detail)}">${escapeHtml(text)}</div>`,
  // The search found more names than it shows.
  moreMatches: (shown) => `<div class="tree-more">只显示前 ${shown} 个匹配，还有更多；请输入更多字缩小范围</div>`,
};
