// The texts of a web clip: the address as sent, the new tab's text and name, and the status
// line's messages.
import { failureText } from '../common/status_text.js';

export const CLIP_RUNNING = '正在抓取…';
export const CLIP_EMPTY = '未提取到正文';
export const CLIP_DONE = '剪藏完成';
export const CLIP_FAILED_PREFIX = '抓取失败：';

// The field's text without surrounding white space; empty means "do nothing".
export function clipAddress(fieldText) {
  return String(fieldText ?? '').trim();
}

// The article's Markdown without its first heading when that heading only repeats the title the
// note already starts with (and without the blank lines after it).
export function withoutRepeatedTitle(markdown, title) {
  const want = String(title ?? '').trim();
  if (!want) return markdown;
  const m = /^\s*#{1,6}[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*(?:\r?\n|$)/.exec(markdown);
  if (!m || m[1].trim() !== want) return markdown;
  const rest = markdown.slice(m[0].length).replace(/^(?:[ \t]*\r?\n)+/, '');
  return rest === '' ? markdown : rest;
}

// The new tab for an article record, or null when the record has no body.
export function clipDocument(record, address) {
  if (!record || typeof record.markdown !== 'string' || record.markdown === '') return null;
  const title = typeof record.title === 'string' ? record.title : '';
  const body = withoutRepeatedTitle(record.markdown, title || '未命名');
  const text = `# ${title || '未命名'}\n\n> 来源：${address}\n\n${body}\n`;
  return { text, name: `${title || '剪藏'}.md` };
}

export function clipFailure(err) {
  return CLIP_FAILED_PREFIX + failureText(err);
}
