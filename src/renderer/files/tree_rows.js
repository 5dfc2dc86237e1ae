// Markup of the file tree's rows and empty states, built as text so that a folder of thousands
// of notes is drawn with one replacement of the panel's content.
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

export function rootRow(path, name) {
  return `<div class="tree-row tree-root" data-dir="${escapeHtml(path)}" data-depth="0"><span class="tree-caret open">▶</span><span class="tree-icon">📂</span><span class="tree-name">${escapeHtml(name)}</span></div>`;
}

// A folder's block; `inner` is its listing when it is open, empty otherwise.
export function folderBlock(entry, depth, open, inner) {
  const path = escapeHtml(entry.path);
  return `<div class="tree-node" data-dir="${path}"><div class="tree-row" data-dir="${path}" data-depth="${depth}"><span class="tree-caret${open ? ' open' : ''}">▶</span><span class="tree-icon">${open ? '📂' : '📁'}</span><span class="tree-name">${escapeHtml(entry.name)}</span></div>${open ? inner : ''}</div>`;
}

export function noteRow(entry, depth) {
  const path = escapeHtml(entry.path);
  return `<div class="tree-row" data-path="${path}" data-name="${escapeHtml(entry.name)}" data-file="1" data-depth="${depth}" title="${path}" draggable="true"><span class="tree-caret"></span><span class="tree-icon">📝</span><span class="tree-name">${escapeHtml(entry.name)}</span>${ASSIGN}</div>`;
}

export function resultRow(hit, query, current) {
  const path = escapeHtml(hit.path);
  return `<div class="tree-row match${current ? ' current' : ''}" data-path="${path}" data-name="${escapeHtml(hit.name)}" data-file="1" title="${path}" draggable="true"><span class="tree-caret"></span><span class="tree-icon">📝</span><span class="tree-name">${highlightName(hit.name, query)} — <span class="tree-where">${escapeHtml(hit.folder)}</span></span>${ASSIGN}</div>`;
}

export const emptyState = {
  noRoot: () => '<div class="tree-empty">尚未打开文件夹<br>点击上方「打开文件夹」开始</div>',
  noMatch: (query) => `<div class="tree-empty">未找到匹配「${escapeHtml(query)}」的文件</div>`,
  emptyFolder: () => '<div class="tree-empty tree-empty-dir">空目录</div>',
  // A listing that failed shows the host's text (told in Chinese, the original as its tooltip), so an unreadable folder is not mistaken for
  // an empty one.
  unreadable: (text, detail = text) =>
    `<div class="tree-empty tree-empty-dir tree-error" title="${escapeHtml(detail)}">${escapeHtml(text)}</div>`,
};
