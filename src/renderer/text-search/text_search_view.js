// Markup of the full-text search results: one group per note with its matching lines, the matches
// marked. Built as text so that a batch of notes is added with one insertion; everything escaped.
import { escapeHtml } from '../common/html_escape.js';
import { describeHit } from '../files/tree_paths.js';

// The line's text with its matches in <mark>. `ranges` are [begin, end) UTF-16 offsets in the
// whole line and `textStart` is where `text` begins in it (long lines come cut).
export function markedLine(text, textStart, ranges) {
  const s = String(text);
  const start = Number(textStart) || 0;
  let out = '';
  let at = 0;
  for (const [b, e] of Array.isArray(ranges) ? ranges : []) {
    const from = Math.max(at, Math.min(s.length, b - start));
    const to = Math.max(from, Math.min(s.length, e - start));
    if (to <= from) continue;
    out += `${escapeHtml(s.slice(at, from))}<mark>${escapeHtml(s.slice(from, to))}</mark>`;
    at = to;
  }
  return out + escapeHtml(s.slice(at));
}

function lineRow(path, line) {
  const [from, to] = Array.isArray(line.ranges) && line.ranges[0] ? line.ranges[0] : [0, 0];
  const cut = line.text_start > 0 ? '…' : '';
  return `<div class="ft-line" role="button" tabindex="0" data-path="${escapeHtml(path)}" data-line="${Number(line.line)}" data-from="${Number(from)}" data-to="${Number(to)}"><span class="ft-line-no">${Number(line.line)}</span><span class="ft-line-text">${cut}${markedLine(line.text, line.text_start, line.ranges)}</span></div>`;
}

// One note's group: its name and folder, how many lines match, then the lines.
export function noteGroup(note, rootPath) {
  const path = String(note.path);
  const { name, folder } = describeHit({ path }, rootPath);
  const lines = Array.isArray(note.lines) ? note.lines : [];
  const more = Number(note.line_count) > lines.length ? `<div class="ft-more">另有 ${Number(note.line_count) - lines.length} 行未列出</div>` : '';
  return `<div class="ft-note" data-path="${escapeHtml(path)}"><div class="ft-note-head" title="${escapeHtml(path)}"><span class="tree-icon">📝</span><span class="ft-note-name">${escapeHtml(name)}</span><span class="tree-where">${escapeHtml(folder)}</span><span class="ft-note-count">${Number(note.line_count)}</span></div>${lines.map((l) => lineRow(path, l)).join('')}${more}</div>`;
}

// The line above the results once the search is done.
export function summaryText(totals) {
  const t = totals || {};
  const parts = [];
  if (Number(t.notes_matched) > 0) parts.push(`${t.notes_matched} 篇笔记中找到 ${t.matches} 处`);
  else parts.push('无结果');
  if (t.truncated) parts.push('仅列出前面的匹配行');
  if (Number(t.skipped_not_utf8) > 0) parts.push(`已跳过 ${t.skipped_not_utf8} 个非 UTF-8 文件`);
  if (Number(t.skipped_too_large) > 0) parts.push(`已跳过 ${t.skipped_too_large} 个过大的文件`);
  if (Number(t.unreadable) > 0) parts.push(`${t.unreadable} 个文件无法读取`);
  return parts.join('，');
}

export const fullTextEmpty = {
  noRoot: () => '<div class="tree-empty">尚未打开文件夹<br>点击上方「打开文件夹」开始</div>',
  noMatch: (query) => `<div class="tree-empty">未找到包含「${escapeHtml(query)}」的笔记</div>`,
  failed: (text) => `<div class="tree-empty tree-empty-dir tree-error">${escapeHtml(text)}</div>`,
};
