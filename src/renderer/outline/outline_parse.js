// The headings of a Markdown text for the outline: ATX ("# 标题") and setext (a line underlined
// with "=" or "-") headings outside fenced code, with inline marks removed from their text.

const FENCE = /^\s*(`{3,}|~{3,})/;
// The opening "#" run must be followed by a space or a tab, as the preview requires; an
// ideographic space does not count.
const ATX = /^ {0,3}(#{1,6})[ \t]+(.*)$/;
const SETEXT_1 = /^ {0,3}=+[ \t]*$/;
const SETEXT_2 = /^ {0,3}-{2,}[ \t]*$/;

// Each step replaces every occurrence; a pair spans the shortest text without its marker.
const CLEANING = [
  [/`([^`]+)`/g, '$1'],
  [/\*\*([^*]+)\*\*/g, '$1'],
  [/__([^_]+)__/g, '$1'],
  [/\*([^*]+)\*/g, '$1'],
  [/_([^_]+)_/g, '$1'],
  [/~~([^~]+)~~/g, '$1'],
  [/==([^=]+)==/g, '$1'],
  [/\+\+([^+]+)\+\+/g, '$1'],
  [/!\[([^\]]*)\]\([^)]*\)/g, '$1'],
  [/\[([^\]]*)\]\([^)]*\)/g, '$1'],
  [/<[^>]*>/g, ''],
  [/\$([^$]+)\$/g, '$1'],
];

export function cleanHeading(text) {
  let out = String(text);
  for (const [pattern, replacement] of CLEANING) out = out.replace(pattern, replacement);
  return out.trim();
}

// The text of an ATX heading line, or null. A closing "#" run counts only after a space or a
// tab, so "# Learn C#" is the heading "Learn C#".
function atxHeading(line) {
  const m = ATX.exec(line);
  if (!m) return null;
  let body = m[2].replace(/[ \t]+$/, '');
  if (/^#+$/.test(body)) body = '';
  else body = body.replace(/[ \t]+#+$/, '');
  body = body.trim();
  return body ? { level: m[1].length, text: body } : null;
}

export function parseOutline(text) {
  const lines = String(text ?? '').split('\n');
  const items = [];
  let fence = null; // { char, length } while inside a fenced block
  let start = 0;
  const starts = lines.map((l) => {
    const at = start;
    start += l.length + 1;
    return at;
  });
  for (let i = 0; i < lines.length; i++) {
    // A line break written as CR LF leaves its CR on the line; it is not part of the text.
    const line = lines[i].endsWith('\r') ? lines[i].slice(0, -1) : lines[i];
    const f = FENCE.exec(line);
    if (f) {
      const char = f[1][0];
      if (!fence) fence = { char, length: f[1].length };
      else if (char === fence.char && f[1].length >= fence.length) fence = null;
      continue;
    }
    if (fence) continue;
    const atx = atxHeading(line);
    if (atx) {
      const cleaned = cleanHeading(atx.text);
      items.push({ level: atx.level, text: cleaned, line: i, pos: starts[i] });
      continue;
    }
    if (line.trim() === '' || i + 1 >= lines.length) continue;
    const next = lines[i + 1].endsWith('\r') ? lines[i + 1].slice(0, -1) : lines[i + 1];
    const level = SETEXT_1.test(next) ? 1 : SETEXT_2.test(next) ? 2 : 0;
    if (level) {
      items.push({ level, text: cleanHeading(line), line: i, pos: starts[i] });
      i += 1; // the underline is consumed
    }
  }
  return items;
}

// The item whose section holds `line`: the last heading at or above it; -1 above the first.
export function sectionIndex(items, line) {
  let found = -1;
  for (let i = 0; i < items.length; i++) {
    if (items[i].line > line) break;
    found = i;
  }
  return found;
}
